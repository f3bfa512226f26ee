/*
 * Builds the customise hub: a title, a list of banner rows that each lead to another scene, and a
 * footer that leads home. A list item is just an index into kHubRows, so one table gives a row its
 * look, its target scene and its badge. The list is built once in createScene and made active
 * again whenever the scene shows. Between enterScene and exitScene a per-frame subscription works
 * the badges out anew, so a sale or an unlock that changes while the hub is open shows without a
 * rebuild.
 */
#include "customize/scene_customizetop.h"

#include "customize/screenparts.h"
#include "lib/hud.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/tutorialsteps.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

namespace customize {

namespace {

using nlohmann::json;

constexpr double kRowW = 640, kRowH = 247;

class SceneCustomizeTop final : public lib::SceneEx {
public:
    explicit SceneCustomizeTop(lib::GameGlobal& gg) : SceneEx(gg) {}

    void createScene(const platform::SceneEvent&) override {
        pane::NewFooter_1(gg, *this, "scene_home");
        title_ =
            lib::newTitleLabel(gg, gg.Localizer.localize("Customize"), lib::InfoAction{"customization_top"});
        // Placed before the list is made, because the title's shown lower edge becomes the list's
        // top.
        title_->group->setY(pane::headerBottom(gg));
        json data = json::array();
        for (std::size_t i = 0; i < kHubRows.size(); ++i)
            data.push_back(i);
        list_ = lib::tableView::newList(
            gg,
            {.data = std::move(data),
             .callback = [this](const json& item, lib::ListView&) { return makeRow(kHubRows.at(item)); },
             .onRelease =
                 [this](const platform::TouchEvent&, const json& item) {
                     gg.audio.Play("menu");
                     gg.engine.scenes().gotoScene(kHubRows.at(item).scene,
                                                  platform::SceneOptions{.effect = "slideLeft", .time = 100});
                     return true;
                 },
             .top = lib::shownBox(*title_->group).yMax,
             .bottom = 0});
        // Insertion order is draw order: the title goes in after the list, so rows scrolled
        // upwards pass beneath it, and the footer is raised above both.
        view().insert(list_->group);
        view().insert(title_->group);
        if (footer) footer->group()->toFront();
    }

    void willEnterScene(const platform::SceneEvent&) override {
        showGym(gg, view(), "leftHalf");
        if (list_) list_->activate();
    }

    void enterScene(const platform::SceneEvent&) override {
        enterSubScreen(gg, *footer, list_.get());
        askEntrySteps(gg, lifetime_, "CustomizeScreenLocked", "1stCustomizeScreen");
        frames_ = gg.engine.onEnterFrame([this](double) { refreshBadges(); });
    }

    void exitScene(const platform::SceneEvent&) override {
        frames_.cancel();
        exitSubScreen(gg, *footer, view());
    }

private:
    std::optional<lib::RowContent> makeRow(const HubRow& row) {
        auto& d = gg.engine.display();
        auto group = d.newGroup();
        group->insert(newBox(gg, kRowW, kRowH, "data/ui/color_box/UI_dialogue_box_blue.png"));
        if (auto banner = d.newImage(group.get(), std::string("data/image/business/") + row.banner))
            banner->setPosition(kRowW / 2, kRowH / 2);
        const platform::TextOptions caption{
            .text = gg.Localizer.localize(row.name), .font = platform::kSystemFontBold, .fontSize = 64};
        // The shadow is the same caption drawn first, 6 units right and down: it sits at (422,
        // 129.5) and the caption proper at (416, 123.5).
        auto shadow = d.newText(group.get(), caption);
        shadow->setTextColor({0, 0, 0, 200});
        shadow->setPosition(kRowW * 0.65 + 6, kRowH / 2 + 6);
        d.newText(group.get(), caption)->setPosition(kRowW * 0.65, kRowH / 2);
        // Uses the caption key, not the localised text, so the name is the same in each language,
        // such as "customize.hub.Equipment".
        group->setName(std::string("customize.hub.") + row.name);
        auto over = newHighlight(gg, *group, kRowW, kRowH);
        return lib::RowContent{.object = group, .over = over};
    }

    void refreshBadges() {
        if (!list_) return;
        const auto& rows = list_->rows();
        // Row i is taken to show kHubRows[i], which holds because createScene fills the data in
        // table order; the loop stops at the shorter of the two.
        for (std::size_t i = 0; i < rows.size() && i < kHubRows.size(); ++i) {
            const auto& row = kHubRows[i];
            // A missing SaleChecker counts as no sale, and rows not flagged as limited never ask
            // it.
            const bool limited = row.limited && gg.SaleChecker && gg.SaleChecker->check();
            // The unlock step is asked only when no sale decides the badge.
            const bool unlocked = !limited && gg.Tutorial && gg.Tutorial->isPositive(row.unlock);
            rows[i]->putNotice(hubNotice(limited, unlocked));
        }
    }

    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<lib::ListView> list_;
    platform::Subscription frames_;
    lib::Lifetime lifetime_;
};

} // namespace

std::optional<std::string> hubNotice(bool limitedNow, bool unlocked) {
    if (limitedNow) return "LIMITEDTIME";
    if (unlocked) return "UNLOCKED";
    return std::nullopt;
}

// The factory keeps a reference to gg, so gg must outlive the registration.
void registerSceneCustomizeTop(lib::GameGlobal& gg) {
    gg.engine.scenes().registerScene(kSceneCustomizeTop,
                                     [&gg] { return std::make_unique<SceneCustomizeTop>(gg); });
}

} // namespace customize
