/*
 * Lists the nationalities the game offers and lets the player choose one or take it off. The list
 * and its rows are built before each entry, with the list's callback filling rows_, and both are
 * dropped on exit. A tap changes the value in the game, and then all rows are tinted again from
 * what the game reports.
 */
#include "customize/nationality/scene_nationality.h"

#include "customize/nationality/tableviewitem.h"
#include "customize/screenparts.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"

namespace customize::nationality {

namespace {

using nlohmann::json;

class SceneNationality final : public lib::SceneEx {
public:
    SceneNationality(lib::GameGlobal& gg, game::Game& game) : SceneEx(gg), game_(game) {}

    void createScene(const platform::SceneEvent&) override {
        pane::NewFooter_1(gg, *this, kHubScene);
        title_ = lib::newTitleLabel(gg, gg.Localizer.localize("Nationality"),
                                    lib::InfoAction{"scene_nationality"});
        title_->group->setY(pane::headerBottom(gg));
        view().insert(title_->group);
    }

    void willEnterScene(const platform::SceneEvent&) override {
        showGym(gg, view(), "rightHalf");
        // Cleared before the list is built, because the callback below appends to it.
        rows_.clear();
        list_ = lib::tableView::newList(
            gg, {.data = game_.GetNationalityList(),
                 .callback = [this](const json& code, lib::ListView&) -> std::optional<lib::RowContent> {
                     // A code that is not a string, or whose row cannot be made, gets no line.
                     // rows_ can therefore be shorter than the list's data and must not be indexed
                     // by position in it.
                     auto row = code.is_string() ? TableViewItem::New(gg, code.get<std::string>()) : nullptr;
                     if (!row) return std::nullopt;
                     rows_.push_back(row);
                     return lib::RowContent{.object = row->group, .over = row->over};
                 },
                 .onRelease =
                     [this](const platform::TouchEvent&, const json& code) {
                         onTap(code);
                         return true;
                     },
                 .top = lib::shownBox(*title_->group).yMax,
                 .bottom = 0});
        view().insert(list_->group);
        // Has to follow newList, since tint reaches only the rows already in rows_.
        tint(game_.Player_GetNationality());
        title_->group->toFront();
        if (footer) footer->group()->toFront();
    }

    void enterScene(const platform::SceneEvent&) override {
        enterSubScreen(gg, *footer, list_.get());
        askEntrySteps(gg, lifetime_, "NationalityScreenLocked", "1stNationalityScreen");
    }

    void exitScene(const platform::SceneEvent&) override {
        exitSubScreen(gg, *footer, view());
        // As the list shows the groups of these rows, it is dropped before they are.
        lib::tableView::dropList(list_);
        rows_.clear();
    }

private:
    void onTap(const json& code) {
        gg.audio.Play("menu");
        // A second tap on the fighter's own flag takes it off.
        game_.Player_SetNationality(game_.Player_GetNationality() == code ? json() : code);
        // Read back from the game instead of using the tapped code, so that the tints follow the
        // stored value, also after it was cleared.
        tint(game_.Player_GetPlayerStats("nationality"));
    }

    // Goes through every row, so that the flag chosen before loses its tint as the new one gains
    // it.
    void tint(const json& current) {
        for (const auto& row : rows_)
            row->update(current);
    }

    game::Game& game_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<lib::ListView> list_;
    std::vector<std::shared_ptr<TableViewItem>> rows_;
    lib::Lifetime lifetime_;
};

} // namespace

void registerSceneNationality(lib::GameGlobal& gg, game::Game& game) {
    // Each call of the factory makes a new scene. It holds gg and game by reference, so both must
    // outlive the registration.
    gg.engine.scenes().registerScene(kScene,
                                     [&gg, &game] { return std::make_unique<SceneNationality>(gg, game); });
}

} // namespace customize::nationality
