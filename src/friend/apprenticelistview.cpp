/*
 * Draws apprentices as rows, and shows them in a dialog from which a pressed row opens its card.
 * The game's list is sorted and numbered from 1, and each numbered copy becomes an ApprenticeRow
 * whose size and shade depend on the RowForm. The state of an open dialog lives in a Shown object,
 * held by last_ and by the dialog's onClosed. While the dialog is open, an
 * "onApprenticeListUpdated" event closes the list opened last; the touch target pushed at the
 * start is popped again in onClosed.
 */
#include "friend/apprenticelistview.h"

#include "game/appearance.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/markuptext.h"
#include "lib/tableView2.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "platform/platform.h"
#include "profile/charactericon.h"

#include <algorithm>

namespace friends {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

struct Look {
    double width, height, nameSize, textSize, icon;
};

Look lookOf(lib::GameGlobal& gg, RowForm form) {
    auto& d = gg.engine.display();
    if (form == RowForm::Screen) return {d.actualContentWidth(), 150, 30, 24, 32};
    // The 0.8 matches the width that ApprenticeListView::content gives the dialog, so the two must
    // change together.
    return {d.contentWidth() * 0.8, 116, 24, 19, 24};
}

double numberOf(const json& j, const char* key) {
    return jf::numberOr(j, key, 0);
}

const json& firstTeamEntry(const json& copy) {
    // Static because the function returns a reference: the null value has to outlive the call. The
    // caller tests for it with is_null.
    static const json none;
    const json* team = jf::find(copy, "team");
    return team && team->is_array() && !team->empty() ? team->front() : none;
}

} // namespace

// Highest upkeep first, with the selling price breaking ties: (50, 10), (80, 5), (50, 30) become
// (80, 5), (50, 30), (50, 10). Full ties keep their given order, a missing number counts as 0, and
// anything but an array gives an empty result.
std::vector<json> SortApprentices(const json& list) {
    std::vector<json> out;
    if (list.is_array()) out.assign(list.begin(), list.end());
    std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
        if (numberOf(a, "upkeep") != numberOf(b, "upkeep"))
            return numberOf(a, "upkeep") > numberOf(b, "upkeep");
        return numberOf(a, "sellingPrice") > numberOf(b, "sellingPrice");
    });
    return out;
}

// Pairs by position: glove k goes to apprentice k, so with two gloves and three apprentices the
// third is undressed. An apprentice skipped for lack of a usable team entry still uses up its
// position.
void DressInSpareGloves(std::vector<json>& apprentices, const std::vector<json>& gloves, const Equip& equip,
                        const Undress& undress) {
    for (std::size_t k = 0; k < apprentices.size(); ++k) {
        auto& a = apprentices[k];
        // For a non-object the end iterator is only a filler; the condition below tests is_object
        // first and so never compares it.
        auto it = a.is_object() ? a.find("team") : a.end();
        if (!a.is_object() || it == a.end() || !it->is_array() || it->empty() || !(*it)[0].is_object())
            continue;
        json* team = &*it;
        json& entry = (*team)[0];
        const std::string id = jf::text(entry, "id").value_or("");
        std::vector<json> equipped;
        if (const json* e = jf::find(entry, "equippedAccessories"); e && e->is_array())
            equipped.assign(e->begin(), e->end());
        entry["equippedAccessories"] =
            k < gloves.size() ? equip(id, equipped, gloves[k]) : undress(id, equipped);
    }
}

platform::Color RowShade(RowForm form, int k, std::optional<std::int64_t> candidateFPI,
                         std::int64_t apprenticeFPI) {
    const bool odd = k % 2 == 1;
    if (form == RowForm::Screen)
        return odd ? platform::Color{40, 44, 52, 220} : platform::Color{62, 66, 76, 220};
    // Strictly below: a candidate's 40 against the apprentice's 55 gives red, while 55 against 55,
    // or no candidate, gives blue.
    const bool stronger = candidateFPI && *candidateFPI < apprenticeFPI;
    if (stronger) return odd ? platform::Color{120, 36, 36, 230} : platform::Color{150, 56, 50, 230};
    return odd ? platform::Color{36, 52, 120, 230} : platform::Color{54, 74, 150, 230};
}

std::shared_ptr<ApprenticeRow> ApprenticeRow::New(lib::GameGlobal& gg, game::Game& game, json copy, int k,
                                                  RowForm form, std::optional<std::int64_t> candidateFPI,
                                                  OpenCard openCard) {
    // chrInfo must be complete before build runs, since build reads it throughout and passes it to
    // the game for the FPI and the skill values. The copy is taken by value, so the added mark
    // stays out of the caller's data.
    auto row = std::make_shared<ApprenticeRow>(gg, game);
    copy["bApprentice"] = true;
    row->chrInfo = std::move(copy);
    row->openCard_ = std::move(openCard);
    row->build(k, form, candidateFPI);
    return row;
}

// Works downwards with y as the running edge: title, skills, then upkeep. Picture and overlay are
// placed from the row's size alone, so they do not depend on how far y has come.
void ApprenticeRow::build(int k, RowForm form, std::optional<std::int64_t> candidateFPI) {
    auto& d = gg_.engine.display();
    auto& L = gg_.Localizer;
    const Look look = lookOf(gg_, form);
    group = d.newGroup();
    background = d.newRect(group.get(), 0, 0, look.width, look.height);
    background->setFillColor(RowShade(form, k, candidateFPI, game_.Apprentice_GetFPI(chrInfo)));
    const double pad = 16;
    double y = 10;
    std::string name = chrInfo.value("name", std::string());
    if (const auto level = jf::integer(chrInfo, "_level"))
        name = L.localize("Lv.") + std::to_string(*level) + " " + name;
    auto title =
        d.newText(group.get(), {.text = name, .font = platform::kSystemFontBold, .fontSize = look.nameSize});
    lib::placeBox(*title, ReferencePoint::TopLeft, pad, y);
    y = lib::shownBox(*title).yMax + 8;
    // The skills, each its icon and its value in red.
    const auto values = game_.Apprentice_GetEffectiveValue(chrInfo);
    double x = pad;
    for (auto skill : game::FightingSkills) {
        auto icon = d.newImageRect(group.get(), gg_.UiInfo.icon(skill).value_or(""), look.icon, look.icon);
        lib::placeBox(*icon, ReferencePoint::TopLeft, x, y);
        const auto it = values.find(std::string(skill));
        auto value = d.newText(group.get(), {.text = std::to_string(it == values.end() ? 0 : it->second),
                                             .fontSize = look.textSize,
                                             .color = {255, 90, 80, 255}});
        lib::placeBox(*value, ReferencePoint::CenterLeft, x + look.icon + 4, y + look.icon / 2);
        // Advances by the value's shown width, so a longer number pushes the next icon along
        // instead of running into it.
        x = lib::shownBox(*value).xMax + 14;
    }
    y += look.icon + 8;
    // A missing, zero or negative upkeep leaves no line, and upkeepLine stays null.
    if (const auto upkeep = jf::integer(chrInfo, "upkeep"); upkeep && *upkeep > 0) {
        upkeepLine = d.newGroup(group.get());
        auto label =
            d.newText(upkeepLine.get(), {.text = L.localize("Upkeep") + ":", .fontSize = look.textSize});
        auto icon =
            d.newImageRect(upkeepLine.get(), gg_.UiInfo.icon("Money").value_or(""), look.icon, look.icon);
        auto amount = d.newText(upkeepLine.get(),
                                {.text = lib::FormatNumberWithCommaForMoney(L, static_cast<double>(*upkeep)),
                                 .fontSize = look.textSize});
        double px = 0;
        // Children come in creation order, so the pieces read label, icon, amount. They are
        // centred on y = 0, which lets the line be placed by its middle.
        for (const auto& piece : upkeepLine->children()) {
            lib::placeBox(*piece, ReferencePoint::CenterLeft, px, 0);
            px = lib::shownBox(*piece).xMax + 6;
        }
        (void)label, (void)icon, (void)amount;
        upkeepLine->setPosition(pad, y + look.icon / 2);
    }
    // Row number kPictureRows still gets a picture; for later rows the pointer stays null.
    if (k <= kPictureRows) {
        const json& entry = firstTeamEntry(chrInfo);
        picture = d.newGroup(group.get());
        const double side = look.height - 20;
        picture->insert(lib::newGraphicFrame(gg_, side, side, "data/ui/UI_template/bottom_red_box.png", 168,
                                             130, 30, 30));
        if (!entry.is_null())
            if (auto icon =
                    profile::FighterIcon::New(gg_, picture.get(), game::AppearanceData::fromJson(entry))) {
                const auto b = lib::shownBox(*icon->group);
                // Only ever shrinks: in a dialog row side is 116 - 20 = 96, so an icon 168 high
                // gets 84 / 168 = 0.5, while one of 60 keeps its size. The inner limit of 1 avoids
                // dividing by zero for an empty box.
                const double scale =
                    std::min(1.0, (side - 12) / std::max(1.0, std::max(b.width(), b.height())));
                icon->group->setScale(scale, scale);
                lib::placeBox(*icon->group, ReferencePoint::Center, side / 2, side / 2);
            }
        picture->setPosition(look.width - side - 12, 10);
    }
    // Added last so that it darkens the whole row while the apprentice is not active. The first
    // state comes from the copy's own flag; update() later asks the game by uid.
    overlay = d.newRect(group.get(), 0, 0, look.width, look.height);
    overlay->setFillColor({0, 0, 0, 150});
    overlay->setVisible(!chrInfo.value("active", false));
    // Screen rows span the actual content width and so start at the screen's edge; dialog rows
    // stay at the origin of their cell.
    if (form == RowForm::Screen) group->setX(d.screenOriginX());
}

void ApprenticeRow::update() {
    overlay->setVisible(!game_.Player_isApprenticeActive(jf::member(chrInfo, "uid")));
}

void ApprenticeRow::onRelease() {
    // A copy without a team, or a row made without a callback, ignores the press.
    if (!jf::find(chrInfo, "team") || !openCard_) return;
    openCard_(chrInfo, lib::shownBox(*group).center());
}

std::shared_ptr<platform::Rect> pressHighlight(lib::GameGlobal& gg, platform::Group& row) {
    // Takes the row's bounds as they are now, so the row must be fully built before this is
    // called.
    const auto b = row.localBox();
    auto over = gg.engine.display().newRect(&row, b.xMin, b.yMin, b.width(), b.height());
    over->setFillColor({255, 255, 255, 70});
    over->setVisible(false);
    return over;
}

namespace {

constexpr double kListHeight = 620; // the content's fixed height, title included
constexpr double kRowGap = 6;

} // namespace

// The box is held weakly because the dialog's onClosed holds this object; a strong pointer back
// would keep both alive in a circle.
struct ApprenticeListView::Shown {
    std::weak_ptr<lib::ModalDialogBox> box;
    std::vector<std::shared_ptr<ApprenticeRow>> rows;
    platform::Subscription listening;
};

std::shared_ptr<lib::ModalDialogBox> ApprenticeListView::box() const {
    return last_ ? last_->box.lock() : nullptr;
}

std::vector<std::shared_ptr<ApprenticeRow>> ApprenticeListView::rows() const {
    return last_ ? last_->rows : std::vector<std::shared_ptr<ApprenticeRow>>{};
}

std::shared_ptr<platform::Group> ApprenticeListView::content(const std::shared_ptr<Shown>& shown,
                                                             std::int64_t candidateFPI) {
    auto& d = gg_.engine.display();
    const double width = d.contentWidth() * 0.8;
    auto g = d.newGroup();
    // A clear rectangle gives the group its full size however few rows there are.
    d.newRect(g.get(), 0, 0, width, kListHeight)->setFillColor({0, 0, 0, 0});
    // Stays 0 when no title can be made, and the list then gets the full height. A title ending at
    // 48 gives top = 60 and a window of 560.
    double top = 0;
    if (auto title = lib::MarkupText::New(gg_, gg_.Localizer.localize("Remove Apprentice"),
                                          {.width = width, .fontSize = kTitleFontSize})) {
        g->insert(title->group);
        lib::placeBox(*title->group, ReferencePoint::TopCenter, width / 2, 0);
        top = lib::shownBox(*title->group).yMax + 12;
    }
    json data = json::array();
    int k = 0;
    for (auto& a : SortApprentices(game_.Player_GetPlayerApprenticeList()))
        data.push_back({{"k", ++k}, {"copy", std::move(a)}});
    const double window = kListHeight - top;
    // Weak, so that the list's row callback does not keep alive the object that stores its rows.
    // The callback also captures this, so the view must outlive the dialog.
    std::weak_ptr<Shown> weakShown = shown;
    auto makeRow = [this, weakShown, candidateFPI](const json& item,
                                                   lib::ListView&) -> std::optional<lib::RowContent> {
        auto shown = weakShown.lock();
        if (!shown) return std::nullopt;
        auto row = ApprenticeRow::New(gg_, game_, item.at("copy"), item.at("k").get<int>(), RowForm::Dialog,
                                      candidateFPI, openCard_);
        // The cell takes only the row's group, so this entry is what keeps the row object alive.
        // The release handler holds it weakly and does nothing once the row is gone.
        shown->rows.push_back(row);
        // A gap below each row keeps the shades apart.
        auto cell = gg_.engine.display().newGroup();
        cell->insert(row->group);
        gg_.engine.display()
            .newRect(cell.get(), 0, lib::shownBox(*row->group).yMax, 1, kRowGap)
            ->setFillColor({0, 0, 0, 0});
        std::weak_ptr<ApprenticeRow> weak = row;
        return lib::RowContent{.object = cell,
                               .onRelease =
                                   [weak](const platform::TouchEvent&, const json&) {
                                       if (auto r = weak.lock()) r->onRelease();
                                       return true;
                                   },
                               .over = pressHighlight(gg_, *row->group)};
    };
    auto list =
        lib::tableView2::newList(gg_, {.data = std::move(data), .callback = makeRow, .bottom = window});
    auto frame = d.newGroup(g.get());
    frame->setY(top);
    d.newRect(frame.get(), 0, 0, width, window)->setFillColor({0, 0, 0, 0});
    frame->insert(list->group);
    if (frame->setMask("data/ui/shop_mask.png"))
        if (const auto info = d.images().info("data/ui/shop_mask.png", platform::BaseDirectory::Resource);
            info && info->width > 0 && info->height > 0) {
            // Stretches the mask to 32 units wider and 40 taller than the window: a picture 512
            // wide over a width of 512 is scaled by 544 / 512 = 1.0625. The size test above keeps
            // zero out of the divisions.
            frame->setMaskScale((width + 32) / info->width, (window + 40) / info->height);
            frame->setMaskPosition(width / 2, window / 2);
        }
    return g;
}

void ApprenticeListView::createApprenticeListView(std::int64_t candidateFPI, std::function<void()> onClosed) {
    auto shown = std::make_shared<Shown>();
    last_ = shown;
    // The list over a screen's own list takes the touches until it closes.
    lib::tableView2::push_currentTarget2(gg_);
    lib::ModalDialogBoxOptions o;
    o.colorType = "blue";
    o.fixedHeight = kListHeight + 64;
    // From the end of the opening on: a dismissal made from the list closes the card, then the list that
    // was opened last.
    std::weak_ptr<Shown> weak = shown;
    o.onOpened = [this, weak] {
        auto s = weak.lock();
        if (!s) return;
        s->listening = gg_.engine.events().subscribe("onApprenticeListUpdated", [this](const json&) {
            gg_.engine.events().dispatch("bribedCharacter");
            // The flag keeps a further update, arriving while the dialog is already closing, from
            // closing it twice.
            if (auto b = box(); b && !b->isAlreadyBeingClosed) b->closeSelf();
        });
    };
    // Holding shown strongly keeps this list's state alive until it closes, even if last_ has
    // moved on to a newer one. The listener is dropped first and onClosed runs last, so an update
    // sent from onClosed no longer reaches this list, and the touch target is already restored.
    o.onClosed = [this, shown, onClosed = std::move(onClosed)] {
        shown->listening = {};
        shown->rows.clear();
        lib::tableView2::pop_currentTarget2(gg_);
        if (onClosed) onClosed();
    };
    auto made = lib::newModalDialogBox(gg_, content(shown, candidateFPI), std::move(o));
    made->group->setName("friends.removallist");
    // Known only once the dialog exists; until then box() returns null.
    shown->box = made;
}

} // namespace friends
