/*
 * Shows the list of businesses under a money-flow bar and runs the purchase from button to result.
 * createScene makes the title and bar, willEnterScene builds the list and its rows, and enterScene
 * starts the per-frame refresh that exitScene stops. A press in a row goes through onInvest to
 * openDialog and, on OK, to purchase, with the tutorial able to step in before the dialog and
 * after the buy. Each of these steps asks the game for the business again instead of passing on an
 * earlier answer.
 */
#include "business/scene_business.h"

#include "business/income_bar.h"
#include "business/tableviewitem.h"
#include "lib/formattext.h"
#include "lib/markuptext.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

namespace business {

namespace {

using nlohmann::json;
using platform::ReferencePoint;

// Rows and list live from willEnterScene to exitScene, while title and bar are made once in
// createScene. Callbacks that the tutorial, the dialog's closing or the shop may run later are
// wrapped by lifetime_, since they use this scene.
class SceneBusiness final : public lib::SceneEx {
public:
    SceneBusiness(lib::GameGlobal& gg, game::Game& game) : SceneEx(gg), game_(game) {}

    void createScene(const platform::SceneEvent&) override {
        auto& d = gg.engine.display();
        pane::NewFooter_1(gg, *this, "scene_home");
        if (auto bg = gg.assets.background("scene_business")) lib::newFullScreenBGImage(gg, &view(), *bg);
        title_ = lib::newTitleLabel(gg, gg.Localizer.localize("Business"), lib::InfoAction{"scene_business"});
        view().insert(title_->group);
        title_->group->setY(pane::headerBottom(gg));
        bar_ = IncomeBar::New(gg, game_, view());
        // The bar's top edge goes to the bottom edge of the title, so the title has to be in its
        // final place first.
        bar_->group->setPosition(d.contentCenterX(), title_->group->contentBounds().yMax);
    }

    void willEnterScene(const platform::SceneEvent&) override {
        // The list callback appends to rows_, so rows from an earlier visit must be gone before a
        // new list is made.
        rows_.clear();
        list_ = lib::tableView::newList(
            gg, {.data = game_.displayTable("businessClient"),
                 .callback = [this](const json& entry, lib::ListView&) -> std::optional<lib::RowContent> {
                     auto row = TableViewItem::New(gg, game_, entry, [this](const json& e) { onInvest(e); });
                     rows_.push_back(row);
                     // The list lays rows out by their top edge; the row is centred on its origin.
                     auto holder = gg.engine.display().newGroup();
                     holder->insert(row->group);
                     const auto b = lib::shownBox(*row->group);
                     // With a yMin of -140 the row is moved to y = 144, which puts its top edge 4
                     // below the holder's.
                     row->group->setPosition(gg.engine.display().contentCenterX(), -b.yMin + 4);
                     return lib::RowContent{.object = holder};
                 },
                 .top = lib::shownBox(*bar_->group).yMax,
                 .bottom = 0});
        // The list is inserted last and would cover the rest, so bar, title and footer are raised
        // again and scrolled rows pass behind them.
        view().insert(list_->group);
        bar_->group->toFront();
        title_->group->toFront();
        if (footer) footer->group()->toFront();
    }

    void enterScene(const platform::SceneEvent&) override {
        footer->enableButtons({"BACK", "HOME"});
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        // The second tutorial step is asked for only when the first one does not apply.
        if (gg.Tutorial && !gg.Tutorial->is("BusinessScreenLocked",
                                            lifetime_.guard([this] { pane::virtualPushBackButton(gg); })))
            gg.Tutorial->is("1stBusinessScreen");
        frames_ = gg.engine.onEnterFrame([this](double) { refresh(); });
    }

    void exitScene(const platform::SceneEvent&) override {
        footer->disableButtons({"BACK", "HOME"});
        // Updates stop before the list and its rows are let go.
        frames_.cancel();
        lib::tableView::dropList(list_);
        rows_.clear();
    }

private:
    void refresh() {
        bar_->update();
        for (const auto& row : rows_)
            row->update();
    }

    void updateRows() {
        for (const auto& row : rows_)
            row->update();
    }

    // Handles both Start and Invest: owning at least one unit makes it an investment, owning none
    // a first purchase. Without a next level there is nothing to buy and no dialog. The dialog
    // opens here unless the tutorial accepts the step, in which case it has been given open.
    void onInvest(const json& entry) {
        const auto id = entry.value("id", std::string());
        const auto info = game_.Player_GetBusinessInfo(id);
        if (!info || !info->next) return;
        const bool investment = info->own > 0;
        auto open = lifetime_.guard([this, entry, investment] { openDialog(entry, investment); });
        const char* step = investment ? "1stUpgradeBusiness" : "1stBuyBusiness";
        if (!gg.Tutorial || !gg.Tutorial->is(step, open)) open();
    }

    void openDialog(const json& entry, bool investment) {
        // Read again, because the tutorial may have held the callback for a while since onInvest
        // looked.
        const auto info = game_.Player_GetBusinessInfo(entry.value("id", std::string()));
        if (!info || !info->next) return;
        gg.audio.Play("menu");
        auto& d = gg.engine.display();
        auto& L = gg.Localizer;
        const double side = d.contentWidth() * 0.8;
        auto content = d.newGroup();
        // The invisible rectangle gives the content a fixed size whatever the texts measure: a
        // content width of 640 makes it 512 by 384.
        auto square = d.newRect(content.get(), -side / 2, 0, side, side * 0.75);
        square->setFillColor({0, 0, 0, 0});
        auto title = lib::newTextWithUnderbar(
            gg, content.get(), L.localize(investment ? "Invest Business" : "Start Business"), 36);
        lib::placeBox(*title, ReferencePoint::TopCenter, 0, 10);
        auto name = d.newText(content.get(), {.text = L.localize(entry.value("name", std::string())),
                                              .font = platform::kSystemFontBold,
                                              .fontSize = 34});
        lib::placeBox(*name, ReferencePoint::TopCenter, 0, lib::shownBox(*title).yMax + 20);
        auto line = d.newGroup(content.get());
        d.newText(line.get(), {.text = L.localize("Income"), .fontSize = 28});
        d.newImageRect(line.get(), gg.UiInfo.icon("Money").value_or(""), 36, 36);
        const auto money = [&](std::int64_t v) {
            return lib::FormatNumberWithCommaForMoney(L, static_cast<double>(v));
        };
        if (investment) {
            const auto text =
                lib::format(L.localize("A to B"), {money(info->income), money(info->next->income)}) + " / " +
                L.localize("hour");
            if (auto m = lib::MarkupText::New(gg, text, {.fontSize = 28})) line->insert(m->group);
        } else {
            d.newText(line.get(), {.text = std::to_string(info->next->income) + " / " + L.localize("Hour"),
                                   .fontSize = 28});
        }
        // Pieces widths of 100, 36 and 200 with gaps of 8 bring x to 108, 152 and 360, so the line
        // starts at -180 to stand in the middle.
        double x = 0;
        for (const auto& piece : line->children()) {
            lib::placeBox(*piece, ReferencePoint::CenterLeft, x, 0);
            x = lib::shownBox(*piece).xMax + 8;
        }
        line->setPosition(-x / 2, lib::shownBox(*name).yMax + 40);
        // The OK handler needs the box, which is made only after the button, so it captures this
        // link and the last line fills it in.
        lib::BoxLink link;
        auto ok = lib::newGameButton(gg, L.localize("OK"),
                                     [this, link, entry](lib::GameButton& b) {
                                         // Disabled first, so that a second press cannot buy twice
                                         // while the dialog closes. The purchase is handed to the
                                         // close call instead of being run here.
                                         b.disable();
                                         gg.audio.Play("decide");
                                         link.close(lifetime_.guard([this, entry] { purchase(entry); }));
                                     },
                                     {.width = 260,
                                      .cost = lib::CostList{{gg.UiInfo.icon("Money").value_or(""),
                                                             static_cast<double>(info->next->price)}}});
        content->insert(ok->group);
        ok->group->setName("business.ok");
        lib::placeBox(*ok->group, ReferencePoint::BottomCenter, 0, side * 0.75);
        lib::ModalDialogBoxOptions o;
        // Covers the ways of closing that do not go through OK: the button stops working as soon
        // as closing starts.
        o.onStartClosing = [ok] { ok->disable(); };
        o.onClosed = [ok]() mutable { ok.reset(); };
        link.set(lib::newModalDialogBox(gg, content, std::move(o), {}));
    }

    void purchase(const json& entry) {
        const auto id = entry.value("id", std::string());
        const auto info = game_.Player_GetBusinessInfo(id);
        // Taken before the buy call, since afterwards the count could no longer tell a first
        // purchase from an upgrade.
        const bool investment = info && info->own > 0;
        const auto result = game_.Player_BuyBusiness(id);
        if (result.ok()) {
            auto update = lifetime_.guard([this] { updateRows(); });
            const char* step = investment ? "1stUpgradedBusiness" : "1stBoughtBusiness";
            if (!gg.Tutorial || !gg.Tutorial->is(step, update)) update();
        } else if (result.status == "No enough dollar" && gg.shop) {
            gg.shop->Open_MoneyShop(result.amount.value_or(0),
                                    lifetime_.guard([this, entry] { purchase(entry); }), {});
        }
    }

    game::Game& game_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<IncomeBar> bar_;
    std::shared_ptr<lib::ListView> list_;
    std::vector<std::shared_ptr<TableViewItem>> rows_;
    platform::Subscription frames_;
    // Declared last, so it is destroyed before the other members.
    lib::Lifetime lifetime_;
};

} // namespace

void registerSceneBusiness(lib::GameGlobal& gg, game::Game& game) {
    // The factory keeps references, so gg and game must outlive the registration.
    gg.engine.scenes().registerScene(kScene,
                                     [&gg, &game] { return std::make_unique<SceneBusiness>(gg, game); });
}

} // namespace business
