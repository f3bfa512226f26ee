#pragma once

// The receipts screen "setting.scene_receipt": the player's gold history, newest first, in pages of 50,
// with a page bar ("<", the page indicator, ">", the balance of bought and free gold) over the table.

#include "setting/gold_receipt.h"
#include "setting/sidescreen.h"

#include <cstddef>
#include <memory>

namespace setting {

class SceneReceipt final : public SideScreen {
public:
    static constexpr std::size_t kPageSize = 50;

    explicit SceneReceipt(const Context& c) : SideScreen(c) {}

    void createScene(const platform::SceneEvent&) override;
    void willEnterScene(const platform::SceneEvent&) override;
    void enterScene(const platform::SceneEvent&) override;
    void exitScene(const platform::SceneEvent&) override;
    void destroyScene(const platform::SceneEvent&) override;

    // ---- for tests ----
    std::size_t page() const { return page_; }
    std::size_t pageCount() const;
    void showPage(std::size_t page);
    lib::GameButton& previous() { return *previous_; }
    lib::GameButton& next() { return *next_; }
    const platform::Text& indicator() const { return *indicator_; }
    const platform::Text& balance() const { return *balance_; }
    const gold_receipt::Table& table() const { return table_; }

private:
    void makePageBar(double top);
    void removeTable();

    std::size_t page_ = 0;
    double tableTop_ = 0;
    std::shared_ptr<platform::Group> pageBar_;
    std::shared_ptr<lib::GameButton> previous_, next_;
    std::shared_ptr<platform::Text> indicator_, balance_;
    gold_receipt::Table table_;
};

void registerSceneReceipt(const Context& c);

} // namespace setting
