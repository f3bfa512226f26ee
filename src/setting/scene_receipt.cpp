/*
 * Shows the gold receipts one page at a time under a page bar. createScene builds the title,
 * footer and bar and notes where the table starts; willEnterScene then loads page 0, so the
 * history is read afresh at each visit. Both arrows end in showPage, which replaces the table and
 * brings the indicator, arrows and balance in line with it. createScene has to run first, because
 * showPage writes to the widgets it makes.
 */
#include "setting/scene_receipt.h"

#include "game/game.h"
#include "platform/platform.h"

namespace setting {

namespace {
constexpr double kBarHeight = 84;
}

// Rounds up: 0 receipts give 0 pages, 50 give (50 + 49) / 50 = 1 and 51 give 2. The count is asked
// anew at each call.
std::size_t SceneReceipt::pageCount() const {
    const std::size_t n = ctx.game.CountReceiptsOfGold();
    return (n + kPageSize - 1) / kPageSize;
}

void SceneReceipt::createScene(const platform::SceneEvent&) {
    makeFooter("setting.scene_option");
    background("scene_statistics");
    makePageBar(titleBar("Receipts", "scene_receipt"));
}

void SceneReceipt::makePageBar(double top) {
    auto& d = display();
    pageBar_ = d.newGroup(&view());
    auto bar =
        d.newRoundedRect(pageBar_.get(), d.screenOriginX(), top, d.actualContentWidth(), kBarHeight, 16);
    bar->setFillColor({0, 0, 0, 190});
    // Returning true marks the touch as handled, so a tap on the bar does not reach table rows
    // scrolled beneath it.
    bar->addTouchListener([](const platform::TouchEvent&) { return true; });
    auto arrow = [this](const char* label, int step) {
        return lib::newGameButton(gg, label, [this, step](lib::GameButton&) {
            // The bounds are tested at press time. page_ is unsigned, so page_ - 1 on page 0 would
            // wrap to a huge number; the other test adds to page_ because pageCount() - 1 would
            // wrap with no receipts.
            if (step < 0 && page_ > 0) showPage(page_ - 1);
            if (step > 0 && page_ + 1 < pageCount()) showPage(page_ + 1);
        });
    };
    previous_ = arrow("<", -1);
    next_ = arrow(">", 1);
    pageBar_->insert(previous_->group);
    pageBar_->insert(next_->group);
    previous_->group->setName("previous page");
    next_->group->setName("next page");
    const double mid = top + kBarHeight / 2;
    lib::placeBox(*previous_->group, platform::ReferencePoint::CenterLeft, d.screenOriginX() + 12, mid);
    lib::placeBox(*next_->group, platform::ReferencePoint::CenterRight,
                  d.screenOriginX() + d.actualContentWidth() - 12, mid);
    indicator_ =
        d.newText(pageBar_.get(), {.text = "1/1", .x = d.contentCenterX(), .y = mid - 16, .fontSize = 30});
    balance_ =
        d.newText(pageBar_.get(), {.text = "", .x = d.contentCenterX(), .y = mid + 20, .fontSize = 22});
    tableTop_ = top + kBarHeight;
}

// Works with no table as well, as on the first showPage; the reset at the end makes a second call
// do nothing.
void SceneReceipt::removeTable() {
    if (table_.body) table_.body->cleanUp();
    if (table_.group) table_.group->removeSelf();
    table_ = {};
}

// Pages count from 0 here and from 1 in the indicator: page 2 skips 100 receipts, asks for up to
// 50 and reads "3/...". The page is not checked here; the arrows check it before they call.
void SceneReceipt::showPage(std::size_t page) {
    removeTable();
    page_ = page;
    table_ = gold_receipt::New(gg, tableTop_, ctx.game.GetReceiptsOfGold(page * kPageSize, kPageSize));
    view().insert(table_.group);
    // An empty history still reads as one page, with nowhere to turn.
    const std::size_t pages = std::max<std::size_t>(pageCount(), 1);
    indicator_->setText(std::to_string(page + 1) + "/" + std::to_string(pages));
    // Both arrows are enabled first so that no state from the last page lingers; a single page
    // then disables both.
    previous_->enable();
    next_->enable();
    if (page == 0) previous_->disable();
    if (page + 1 >= pages) next_->disable();
    const auto balance = ctx.game.GetGoldBalance();
    balance_->setText("Purchased:" + std::to_string(balance.real) + ", Free:" + std::to_string(balance.free));
    // The new table was inserted last and would otherwise cover the bar, the title and the footer.
    pageBar_->toFront();
    if (title_) title_->group->toFront();
    if (footer) footer->group()->toFront();
}

void SceneReceipt::willEnterScene(const platform::SceneEvent&) {
    showPage(0);
    if (footer) footer->group()->toFront();
}

void SceneReceipt::enterScene(const platform::SceneEvent&) {
    enableFooter(true);
}

void SceneReceipt::exitScene(const platform::SceneEvent&) {
    enableFooter(false);
}

void SceneReceipt::destroyScene(const platform::SceneEvent&) {
    removeTable();
}

void registerSceneReceipt(const Context& c) {
    c.gg.engine.scenes().registerScene("setting.scene_receipt",
                                       [c] { return std::make_unique<SceneReceipt>(c); });
}

} // namespace setting
