/*
 * Builds a championship's dialog from its JSON record and keeps its countdown going. showInfo()
 * turns the record into a flat list of display groups (title, then for each prize kind a heading
 * and its sorted prizes), and itemWindow() stacks them as rows of a masked scrolling list. Time is
 * held as seconds to the end of the championship, so the start is the moment when that number has
 * fallen to 60 times the duration in minutes. The InfoDialog holds that number, the countdown text
 * and the buttons, which a one-second timer updates through tick() until closing() stops it.
 */
#include "matchmaking/championship.h"

#include "game/appearance.h"
#include "game/gtimer.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/markuptext.h"
#include "lib/tableView2.h"
#include "lib/util.h"
#include "profile/accessory.h"
#include "profile/charactericon.h"
#include "profile/raregloves.h"

#include <algorithm>
#include <cstdio>

namespace matchmaking::championship {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;

namespace {

// The item column, the visible height of the list and the height the prize lines are laid out in.
// The lines place their icons and texts relative to kLineH / 2, so a change there moves them
// together, but not the texts set at fixed heights.
constexpr double kWidth = 448, kWindowH = 560, kLineH = 64;
// The texts' distance from the sides of the black panel.
constexpr double kInset = 12;
constexpr lib::Color kRed{255, 60, 60, 255};
constexpr lib::Color kBacking{0, 0, 0, 255};

// An empty gap row. The transparent rectangle gives the group a height; without it itemWindow()
// would drop the group as an item of no height.
std::shared_ptr<Group> spacer(lib::GameGlobal& gg, double h) {
    auto g = gg.engine.display().newGroup();
    gg.engine.display().newRect(g.get(), 0, 0, 1, h)->setFillColor({0, 0, 0, 0});
    return g;
}

// A text of the size, its left edge at x and its centre at y.
std::shared_ptr<platform::Text> textAt(lib::GameGlobal& gg, Group& parent, const std::string& text, double x,
                                       double y, double size, lib::Color color = {255, 255, 255, 255}) {
    auto t = gg.engine.display().newText(&parent, {.text = text, .fontSize = size, .color = color});
    lib::placeBox(*t, ReferencePoint::CenterLeft, x, y);
    return t;
}

// A picture fit into side x side, its centre at (x, y); none when it cannot be loaded.
std::shared_ptr<platform::Image> iconAt(lib::GameGlobal& gg, Group& parent, const std::string& path, double x,
                                        double y, double side) {
    auto image = gg.engine.display().newImage(&parent, path);
    if (!image) return nullptr;
    const auto n = image->naturalSize();
    // One factor for both axes keeps the proportions, and the max with 1 avoids a division by
    // zero. A 128 x 64 picture with side 64 gets 0.5 and shows as 64 x 32; a smaller picture is
    // enlarged.
    const double s = side / std::max(1, std::max(n.width, n.height));
    image->setScale(s, s);
    image->setPosition(x, y);
    return image;
}

// Like textAt(), but the text is parsed as markup and given a width. Text that comes from a record
// must go through markupSafe() first, or its angle brackets would be read as tags. Returns null
// when no markup object is made.
std::shared_ptr<Group> markupAt(lib::GameGlobal& gg, Group& parent, const std::string& text, double x,
                                double y, double width, double size) {
    auto m = lib::MarkupText::New(gg, text, {.width = width, .fontSize = size});
    if (!m) return nullptr;
    parent.insert(m->group);
    lib::placeBox(*m->group, ReferencePoint::CenterLeft, x, y);
    return m->group;
}

std::string thousands(lib::GameGlobal& gg, double amount) {
    return lib::FormatNumberWithCommaForMoney(gg.Localizer, amount);
}

// Also hands the countdown text back through the reference, so that InfoDialog::tick() can rewrite
// it in place while the rest of the title stays as built.
std::shared_ptr<Group> titleBlock(lib::GameGlobal& gg, const json& info, std::int64_t secLeft,
                                  std::shared_ptr<platform::Text>& countdown) {
    auto& loc = gg.Localizer;
    auto g = gg.engine.display().newGroup();
    auto name = textAt(gg, *g, jf::text(info, "name").value_or(""), kInset, 24, 36);
    // A name too long for the panel is squeezed in width only and keeps its height: with 424
    // available, a name 530 wide gets an x scale of 0.8.
    if (name->width() > kWidth - 2 * kInset) name->setXScale((kWidth - 2 * kInset) / name->width());
    g->insert(rule(gg, kWidth));
    // Moves the rule just inserted, found as the last child, so nothing may be added to the group
    // between these two lines.
    g->children().back()->setY(52);
    const std::int64_t duration = jf::integerOr(info, "duration", 0);
    // The duration is in minutes and formatDHMS() takes seconds: 1500 minutes become 90000
    // seconds, shown as 1:01:00:00. The x of 0 is provisional, since placeBox() then aligns the
    // text by its right edge.
    auto length = textAt(gg, *g, loc.localize("Duration") + " " + formatDHMS(60 * duration), 0, 80, 24);
    lib::placeBox(*length, ReferencePoint::CenterRight, kWidth - kInset, 80);
    countdown = textAt(gg, *g, countdownLine(loc, secLeft, duration), 0, 112, 24);
    lib::placeBox(*countdown, ReferencePoint::CenterRight, kWidth - kInset, 112);
    return g;
}

// An id without a file in the display table still gives a line, in red with the id, so the prize
// stays visible in the list instead of vanishing.
std::shared_ptr<Group> rankItemLine(lib::GameGlobal& gg, game::Game& game, const std::string& id) {
    auto g = gg.engine.display().newGroup();
    const json& table = game.displayTable("rankitemClient");
    const auto file = jf::text(jf::member(table, id), "file");
    if (!file) {
        textAt(gg, *g, "MISSING:" + id, kInset, kLineH / 2, 26, kRed);
        return g;
    }
    g->insert(rule(gg, kWidth));
    // The centre lies 6 below the middle of the line, so a square icon reaches from 6 to 70 and
    // clears the rule, which is 2 high.
    iconAt(gg, *g, "data/image/rankitem/" + *file + ".png", 40, kLineH / 2 + 6, 64);
    textAt(gg, *g, gg.Localizer.localize(id), 88, 22, 26);
    textAt(gg, *g, "+" + std::to_string(game.Player_GetRankItemPoint(id).value_or(0)), 88, 52, 24);
    return g;
}

// The glove is made from the prize's spec first, because gloveLine() works on a glove and not on a
// spec. Null when none can be made; prizeBlock() then adds no row.
std::shared_ptr<Group> prizeGloveLine(lib::GameGlobal& gg, game::Game& game, const json& spec) {
    const auto glove = game.createGloveForChampionship(spec);
    if (!glove) return nullptr;
    auto g = gloveLine(gg, game, *glove, kWidth);
    // y is the centre of a bonus line. Lines are 32 apart, so the first centre is half of that
    // below whatever the glove line really covers, even if its name takes more room than usual.
    double y = lib::shownBox(*g).yMax + 16;
    const json& bonus = jf::member(spec, "base_bonus");
    if (bonus.is_object())
        for (const auto& [stat, value] : bonus.items()) {
            // Bonuses that are not numbers, or not above zero, take no line: y moves on only for
            // those shown, so no gaps appear.
            if (!value.is_number() || value.get<double>() <= 0) continue;
            if (auto icon = gg.UiInfo.icon(stat)) iconAt(gg, *g, *icon, 104, y, 28);
            textAt(gg, *g,
                   ":" + lib::FormatNumberWithComma(gg.Localizer, value.get<double>()) + "+ " +
                       gg.Localizer.localize("guaranteed"),
                   124, y, 22);
            y += 32;
        }
    return g;
}

// One prize as separate rows: its head, then the apprentice, rank item, glove and amounts, each
// only if the record has it. The amounts follow the order of kPrizeAmounts, not that of the
// record.
std::vector<std::shared_ptr<Group>> prizeBlock(lib::GameGlobal& gg, game::Game& game, const json& prize,
                                               bool byRank) {
    std::vector<std::shared_ptr<Group>> items;
    auto head = gg.engine.display().newGroup();
    textAt(gg, *head, prizeHead(gg.Localizer, prize, byRank), kInset, 20, 28, {255, 220, 0, 255});
    items.push_back(head);
    if (const json* a = jf::find(prize, "apprentice"); a && a->is_object()) {
        items.push_back(rule(gg, kWidth));
        auto view = apprenticeView(gg, game, *a);
        // The view is centred on its own x = 0, while rows run from 0 to kWidth, so it moves to
        // the middle at 224.
        view->setX(kWidth / 2);
        items.push_back(view);
    }
    if (const auto id = jf::text(prize, "rankItem")) items.push_back(rankItemLine(gg, game, *id));
    if (const json* spec = jf::find(prize, "glove"))
        if (auto line = prizeGloveLine(gg, game, *spec)) items.push_back(line);
    // The key is copied into a std::string because a string_view does not promise a terminating
    // zero. The temporary lives until the end of the call, long enough for the lookup.
    for (const auto& row : kPrizeAmounts)
        if (const auto amount = jf::number(prize, std::string(row.key).c_str()))
            items.push_back(amountLine(gg, row, *amount, kWidth, false));
    return items;
}

std::shared_ptr<Group> heading(lib::GameGlobal& gg, const char* key) {
    auto g = gg.engine.display().newGroup();
    auto t = lib::newTextWithUnderbar(gg, g.get(), gg.Localizer.localize(key), 30);
    lib::placeBox(*t, ReferencePoint::TopCenter, kWidth / 2, 12);
    return g;
}

} // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed. Null for a key that the table lacks.
const PrizeAmount* prizeAmount(std::string_view key) {
    for (const auto& row : kPrizeAmounts)
        if (row.key == key) return &row;
    return nullptr;
}

// Negative times count as zero. The day is not padded, the other fields have two digits: 93784
// seconds give 1:02:03:04.
std::string formatDHMS(std::int64_t seconds) {
    const auto t = game::GetDHMSFromSec(std::max<std::int64_t>(0, seconds));
    char out[48];
    std::snprintf(out, sizeof out, "%lld:%02lld:%02lld:%02lld", static_cast<long long>(t.day),
                  static_cast<long long>(t.hour), static_cast<long long>(t.min),
                  static_cast<long long>(t.sec));
    return out;
}

// Drops just the two characters and keeps what stood between them: "<b>Al" becomes "bAl".
std::string markupSafe(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '<' && c != '>') out += c;
    return out;
}

// secLeft runs to the end, not to the start. With a duration of 60 minutes, 3601 is still before
// the start, 3600 is the first running second and 0 is over. tick() applies the same bounds, so
// change them together.
bool isRunning(std::int64_t secLeft, std::int64_t durationMin) {
    return secLeft > 0 && secLeft <= 60 * durationMin;
}

// With a duration of 60 minutes, 3700 seconds left means 100 to the start, "0:00:01:40"; at 3600
// the line switches to the remaining time and shows "0:01:00:00".
std::string countdownLine(lib::Localizer& loc, std::int64_t secLeft, std::int64_t durationMin) {
    if (secLeft > 60 * durationMin)
        return loc.localize("Starts in") + " " + formatDHMS(secLeft - 60 * durationMin);
    return loc.localize("Remaining") + " " + formatDHMS(secLeft);
}

// Sorts a copy and leaves the record as it is; a missing or non-array list gives an empty array.
// Prizes with equal keys keep their order in the record. A missing key counts as 0, which puts a
// rank prize first and a point prize last.
json sortedPrizes(const json& championship, bool byRank) {
    const json& rows = jf::member(jf::member(championship, "prize"), byRank ? "rank" : "point");
    json out = rows.is_array() ? rows : json::array();
    const char* key = byRank ? "rank_min" : "point";
    std::stable_sort(out.begin(), out.end(), [&](const json& a, const json& b) {
        const double x = jf::numberOr(a, key, 0), y = jf::numberOr(b, key, 0);
        return byRank ? x < y : x > y;
    });
    return out;
}

// A rank range whose two ends are equal is written as the single rank, without the dash.
std::string prizeHead(lib::Localizer& loc, const json& prize, bool byRank) {
    if (!byRank) return std::to_string(jf::integerOr(prize, "point", 0)) + "+:";
    const auto lo = jf::integerOr(prize, "rank_min", 0), hi = jf::integerOr(prize, "rank_max", 0);
    return loc.localize("RANK") + " " + std::to_string(lo) + (lo == hi ? "" : "-" + std::to_string(hi)) + ":";
}

std::shared_ptr<Group> itemWindow(lib::GameGlobal& gg, const std::vector<std::shared_ptr<Group>>& items,
                                  double width, double height) {
    auto& d = gg.engine.display();
    json data = json::array();
    // The list's data are indexes into items, since JSON cannot hold the groups themselves. Null
    // items and those without height are skipped here, so the callback can use each index
    // unchecked.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] && items[i]->contentHeight() > 0) data.push_back(i);
    // The callback holds its own copy of the vector, which keeps the groups alive after the
    // caller's vector is gone.
    auto list = lib::tableView2::newList(
        gg,
        {.data = data,
         .callback = [&gg, items, width](const json& i, lib::ListView&) -> std::optional<lib::RowContent> {
             const auto& item = items[i.get<std::size_t>()];
             auto g = gg.engine.display().newGroup();
             // The item is measured before it is moved, as it may reach above its own origin. A
             // box from -60 to 60 gets a backing 128 high and moves down by 64, so it covers 4 to
             // 124 with a margin of 4 on both sides.
             const auto box = lib::shownBox(*item);
             gg.engine.display()
                 .newRect(g.get(), 0, 0, width, box.yMax - std::min(0.0, box.yMin) + 8)
                 ->setFillColor(kBacking);
             g->insert(item);
             item->setY(item->y() - std::min(0.0, box.yMin) + 4);
             return lib::RowContent{.object = g};
         },
         .bottom = height});
    auto window = d.newGroup();
    // The transparent rectangle gives the window its full extent from (0, 0), however little the
    // list holds.
    d.newRect(window.get(), 0, 0, width, height)->setFillColor({0, 0, 0, 0});
    window->insert(list->group);
    // The mask no larger than the window: rows scrolled past its edge stay out of the buttons under it.
    if (window->setMask("data/ui/shop_mask.png")) {
        // The scale counts the mask as 128 on a side: a window of 448 x 560 needs 3.5 by 4.375.
        // The position then puts the mask's centre on the window's.
        window->setMaskScale(width / 128, height / 128);
        window->setMaskPosition(width / 2, height / 2);
    }
    return window;
}

std::shared_ptr<Group> rule(lib::GameGlobal& gg, double width) {
    auto g = gg.engine.display().newGroup();
    gg.engine.display().newRect(g.get(), 0, 0, width, 2)->setFillColor({160, 160, 160, 255});
    return g;
}

// Lays everything out from the icon at x = 0 towards the right, as the widths of the values are
// not known beforehand, and centres the whole at the end.
std::shared_ptr<Group> apprenticeView(lib::GameGlobal& gg, game::Game& game, const json& apprentice) {
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    auto box = d.newGroup(g.get());
    iconAt(gg, *box, "data/ui/UI_template/bottom_red_box.png", 0, 0, 120);
    const json& team = jf::member(apprentice, "team");
    std::shared_ptr<profile::FighterIcon> icon;
    // Only the first team member is drawn. Without one, or when no icon can be made, a grey square
    // fills the red box instead.
    if (team.is_array() && !team.empty())
        icon = profile::FighterIcon::New(gg, box.get(), game::AppearanceData::fromJson(team[0]));
    if (icon) {
        // Fits the longer side to 110, inside the box picture of 120; the floor of 1 guards
        // against an icon that has no size yet.
        const double s =
            110 / std::max(1.0, std::max(icon->group->contentWidth(), icon->group->contentHeight()));
        icon->group->setScale(s, s);
        lib::placeBox(*icon->group, ReferencePoint::Center, 0, 0);
    } else {
        d.newRect(box.get(), -50, -50, 100, 100)->setFillColor({90, 90, 90, 255});
    }
    const std::string name = markupSafe(jf::text(apprentice, "name").value_or(""));
    const double left = 70;
    markupAt(gg, *g, name, left, -36, kWidth / 2 + 20, 26);
    const auto values = game.Apprentice_GetEffectiveValue(apprentice);
    double x = left;
    for (const auto skill : game::FightingSkills) {
        const std::string s(skill);
        if (auto path = gg.UiInfo.icon(s)) iconAt(gg, *g, *path, x + 14, 12, 28);
        const auto it = values.find(s);
        // A skill missing from the effective values is shown as 0, so each fighting skill keeps
        // its place in the row.
        auto t = textAt(gg, *g, std::to_string(it == values.end() ? 0 : it->second), x + 30, 12, 22, kRed);
        // The next skill starts after the icon's 30, the number's real width and a gap of 10: a
        // number 24 wide moves x by 64.
        x += 30 + t->contentWidth() + 10;
    }
    // Centring is done by shifting g, so its position is now taken. A caller's setX() on g itself
    // would overwrite that shift, hence the extra group around it.
    lib::placeBox(*g, ReferencePoint::TopCenter, 0, 0);
    // The caller places the outer group; the view stays centred in it.
    auto outer = d.newGroup();
    outer->insert(g);
    return outer;
}

// Two layouts in one line height. Right-aligned, name and amount share one row under a rule;
// otherwise the name stands at 18 with the amount and its plus sign below it at 46.
std::shared_ptr<Group> amountLine(lib::GameGlobal& gg, const PrizeAmount& row, double amount, double width,
                                  bool rightAligned) {
    auto g = gg.engine.display().newGroup();
    if (rightAligned) g->insert(rule(gg, width));
    if (auto path = gg.UiInfo.icon(row.icon)) iconAt(gg, *g, *path, 28, kLineH / 2, 48);
    const std::string name = gg.Localizer.localize(std::string(row.name));
    const std::string value = thousands(gg, amount);
    if (rightAligned) {
        markupAt(gg, *g, name, 64, kLineH / 2, width / 2, 28);
        auto t = textAt(gg, *g, value, 0, kLineH / 2, 30);
        lib::placeBox(*t, ReferencePoint::CenterRight, width - 8, kLineH / 2);
    } else {
        markupAt(gg, *g, name, 64, 18, width - 64, 24);
        textAt(gg, *g, "+" + value, 64, 46, 24);
    }
    return g;
}

std::shared_ptr<Group> gloveLine(lib::GameGlobal& gg, game::Game& game, const json& glove, double width) {
    auto g = gg.engine.display().newGroup();
    g->insert(rule(gg, width));
    // Without a picture the name starts at the left edge and has the whole width; with one it
    // starts at 92, past the picture's 80 centred on 44.
    double x = 0;
    if (auto picture = profile::getPlayerSpecificGloves(gg, jf::text(glove, "rarity"))) {
        g->insert(picture->image);
        const auto n = picture->image->naturalSize();
        const double s = 80.0 / std::max(1, std::max(n.width, n.height));
        picture->image->setScale(s, s);
        picture->image->setPosition(44, kLineH / 2 + 8);
        x = 92;
    }
    // The accessory name is asked for with the id of the player's first team member. With an empty
    // or missing team the id is a JSON null.
    const json team = game.Player_GetPlayerStats("team");
    const json character = team.is_array() && !team.empty() ? jf::member(team[0], "id") : json();
    markupAt(gg, *g, markupSafe(profile::GetAccessoryName(gg, character, glove, {.skillname = false})), x,
             kLineH / 2 + 8, width - x, 26);
    return g;
}

// ---- the dialog ----

void InfoDialog::enableButtons(bool on) {
    for (auto& b : buttons)
        on ? b->enable() : b->disable();
}

// Counts down by itself, one second a call, and does not ask the clock again, so it relies on
// being called every kTickMs. The buttons are set anew on each call: with a duration of 60 minutes
// they come on as secLeft goes from 3601 to 3600, and go off at 0, where the count stays.
void InfoDialog::tick() {
    secLeft -= 1;
    if (secLeft <= 0) {
        secLeft = 0;
        enableButtons(false);
    } else {
        enableButtons(secLeft <= 60 * durationMin);
    }
    if (countdown) countdown->setText(countdownLine(gg_.Localizer, secLeft, durationMin));
}

// The timer must stop as well as the buttons: a later tick() during the run would enable them
// again while the box is closing.
void InfoDialog::closing() {
    timer_.cancel();
    enableButtons(false);
}

std::shared_ptr<InfoDialog> showInfo(lib::GameGlobal& gg, game::Game& game, const json& info,
                                     std::vector<InfoButton> buttons) {
    // "expire" is the end of the championship, so before the start this is larger than the
    // duration.
    const std::int64_t secLeft = gg.gtimer.GetDiffFromCurrentTime(jf::integer(info, "expire"));
    auto dialog = std::make_shared<InfoDialog>(gg, secLeft, jf::integerOr(info, "duration", 0));
    std::vector<std::shared_ptr<Group>> items{spacer(gg, 10)};
    // The dialog has to exist by now, because titleBlock() stores the countdown text straight into
    // it.
    items.push_back(titleBlock(gg, info, secLeft, dialog->countdown));
    for (const bool byRank : {true, false}) {
        // A prize kind whose list is missing gets no heading either; an empty list still gets its
        // heading.
        const json& rows = jf::member(jf::member(info, "prize"), byRank ? "rank" : "point");
        if (!rows.is_array()) continue;
        items.push_back(heading(gg, byRank ? "Prize for ranking" : "Prize for Championship Point"));
        for (const auto& prize : sortedPrizes(info, byRank))
            for (auto& item : prizeBlock(gg, game, prize, byRank))
                items.push_back(item);
    }
    items.push_back(spacer(gg, 10));

    auto& d = gg.engine.display();
    auto content = d.newGroup();
    auto window = itemWindow(gg, items, kWidth, kWindowH);
    content->insert(window);
    // Content is centred on (0, 0), so the window goes half its size up and left. With buttons it
    // moves 40 higher, from -320 to 240, to make room for their row.
    window->setPosition(-kWidth / 2, -kWindowH / 2 - (buttons.empty() ? 0 : 40));
    std::weak_ptr<InfoDialog> weak = dialog;
    // The buttons are made before the box that their handlers need. They share this link, which is
    // filled once the box exists; until then a press plays the sound but runs no handler.
    auto link = std::make_shared<lib::BoxLink>();
    double x = 0;
    for (auto& b : buttons) {
        auto button = lib::newGameButton(
            gg, gg.Localizer.localize(b.name),
            [&gg, link, onPressed = b.onPressed](lib::GameButton&) {
                if (auto box = link->get(); box && onPressed) onPressed(*box);
                gg.toolkit.sounds().Play("decide");
            },
            b.params);
        content->insert(button->group);
        x += button->buttonWidth() + 16;
        dialog->buttons.push_back(button);
    }
    // The sum has one gap of 16 too many, taken off here before halving. Two buttons 120 wide sum
    // to 272, so the row starts at -128 and their centres fall at -68 and 68.
    x = -(x - 16) / 2;
    for (auto& button : dialog->buttons) {
        button->group->setPosition(x + button->buttonWidth() / 2,
                                   kWindowH / 2 - 20 + button->buttonHeight() / 2);
        x += button->buttonWidth() + 16;
    }
    // Sets the state for the first second, as the timer's first tick() comes only after kTickMs.
    dialog->enableButtons(isRunning(secLeft, dialog->durationMin));
    lib::ModalDialogBoxOptions o;
    o.fixedHeight = kWindowH + (buttons.empty() ? 64 : 160);
    // The handler holds the dialog weakly; onClosed below has the owning reference. The dialog in
    // turn holds its box weakly, so the two do not keep each other alive.
    o.closing = [weak] {
        if (auto dlg = weak.lock()) dlg->closing();
    };
    // The box keeps the dialog alive as long as it is up.
    o.onClosed = [dialog] {};
    auto box = lib::newModalDialogBox(gg, content, std::move(o));
    dialog->box = box;
    link->set(box);
    // The count of 0 makes the timer repeat until closing() cancels it. Its weak reference keeps
    // the timer from prolonging the dialog's life, and a tick after the dialog is gone does
    // nothing.
    dialog->timer_ = gg.engine.timers().performWithDelay(
        InfoDialog::kTickMs,
        [weak] {
            if (auto dlg = weak.lock()) dlg->tick();
        },
        0);
    return dialog;
}

} // namespace matchmaking::championship
