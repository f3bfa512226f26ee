#pragma once

// The shop screen "shop.scene_shop": three tabs of rows (resources, drinks, misc), each row opening its
// purchase dialog or screen, with the owned count kept up every frame and the limited-time badges of rows
// and tabs kept up every second. The scene parameter `tab` (1 to 3) picks the tab shown. The gold row also
// shows the gold of paid packs whose receipts wait for the server.

#include "game/game.h"
#include "game/store.h"
#include "lib/gameglobal.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "platform/handle.h"
#include "platform/timers.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shop {

// One row of the shop.
struct ShopItem {
    std::string name; // localisation keys
    std::string desc;
    std::string icon;
    std::function<void()> action;
    // The record field whose count the row shows, also the offer category of its badge.
    std::optional<std::string> own;
    std::string frame = "data/ui/color_box/UI_dialogue_box_blue.png";
};

class SceneShop final : public lib::SceneEx {
public:
    static constexpr double kBadgeMs = 1000;
    static constexpr int kTabs = 3;

    SceneShop(lib::GameGlobal& gg, game::Game& game, game::Store& store);

    void createScene(const platform::SceneEvent&) override;
    void willEnterScene(const platform::SceneEvent& e) override;
    void enterScene(const platform::SceneEvent&) override;
    void exitScene(const platform::SceneEvent&) override;
    void destroyScene(const platform::SceneEvent&) override;

    // ---- for tests ----
    int tab() const { return tab_; }
    lib::TabBar& tabBar() { return *tabs_; }
    lib::ListView& list() { return *list_; }
    const std::vector<ShopItem>& items() const { return items_; }

private:
    std::vector<ShopItem> rowsOf(int tab);
    void buildList(int tab);
    void refreshCounts();
    void badgePass();
    std::string countLine(const nlohmann::json& stats, const std::string& own);
    std::string pendingLine();
    void reactivate();

    game::Game& game_;
    game::Store& store_;
    int tab_ = 1;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<lib::TabBar> tabs_;
    std::shared_ptr<lib::ListView> list_;
    std::vector<ShopItem> items_;
    std::vector<std::shared_ptr<platform::Text>> counts_; // one per row with a count, in row order
    std::shared_ptr<platform::Text> pending_;             // the gold row's gold that waits for the server
    double listTop_ = 0;
    platform::Subscription frames_;
    platform::TimerHandle badges_;
};

void registerSceneShop(lib::GameGlobal& gg, game::Game& game, game::Store& store);

} // namespace shop
