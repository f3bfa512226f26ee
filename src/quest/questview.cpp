/*
 * Turns the quest model's JSON into what the quest screens show: an area's quest list, the list of
 * areas, the log button and the round indicator. Plain functions such as questRowData, pathLook
 * and shownAreas decide from the data alone what is visible, and the builders draw that decision.
 * For a quest list, newQuestListView takes the rows, adds the tournament when all quests are done
 * and reverses them; the list's callback builds each row through makeRow and files it under its
 * quest id. A press hands the row's RowButton to the caller's onPress.
 */
#include "quest/questview.h"

#include "game/jsonfields.h"
#include "lib/composetext.h"
#include "lib/markuptext.h"
#include "lib/util.h"
#include "pane/shortcutmenu.h"
#include "profile/charactericon.h"
#include "quest/questlog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace quest {

namespace {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

constexpr double kRowWidth = 600;
constexpr double kBannerHeight = 200;
constexpr double kPortrait = 110;
constexpr double kIcon = 32;
// portrait picks an index from 0 to 4 into this table, so adding or removing a picture means
// changing that bound as well.
constexpr const char* kPortraitBackgrounds[] = {"electric.jpg", "flame.jpg", "typhoon.jpg", "explosion.jpg",
                                                "fireworks.jpg"};
constexpr const char* kBoss = "data/ui/quest_boss.png";
const char* const kYellow = "<textcolor={255, 214, 40}>";

std::string text(const json& j, const char* key) {
    return jf::text(j, key).value_or("");
}

std::int64_t timesDone(const json& stats, const std::string& quest) {
    return jf::integerOr(stats, quest, 0);
}

// A line of an icon and a text to its right, its origin at the left end of its middle.
std::shared_ptr<platform::Group> iconLine(lib::GameGlobal& gg, const std::string& iconName,
                                          const std::string& words, double size = 24) {
    // Without an icon the text starts at 0; with one it starts at 36, the picture's 32 plus a gap
    // of 4. A caller stacking lines has to allow for half an icon's height above the origin.
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    double x = 0;
    if (auto path = gg.UiInfo.icon(iconName)) {
        auto icon = d.newImageRect(g.get(), *path, kIcon, kIcon);
        if (icon) {
            lib::placeBox(*icon, ReferencePoint::CenterLeft, 0, 0);
            x = kIcon + 4;
        }
    }
    if (!words.empty()) {
        auto t = d.newText(g.get(), {.text = words, .fontSize = size});
        lib::placeBox(*t, ReferencePoint::CenterLeft, x, 0);
    }
    return g;
}

std::shared_ptr<platform::Group> titleMarkup(lib::GameGlobal& gg, const std::string& key, double width) {
    auto m = lib::MarkupText::New(gg, kYellow + gg.Localizer.localize(key),
                                  {.width = width, .font = platform::kSystemFontBold, .fontSize = 30});
    return m ? m->group : nullptr;
}

std::shared_ptr<platform::Group> composed(lib::GameGlobal& gg, const std::string& key, double width,
                                          double size = 22) {
    auto c = lib::ComposedText::New(gg, gg.Localizer.localize(key),
                                    {.width = width, .fontSize = size, .anchor = ReferencePoint::TopCenter});
    return c ? c->group : nullptr;
}

// Stacks the object under the group's shown content, centred on x, and answers its bottom.
double putBelow(platform::Group& g, const std::shared_ptr<platform::DisplayObject>& o, double y,
                double x = 0) {
    // A null object leaves y as it was, so optional parts such as a portrait or a reward strip can
    // be passed in unchecked. Callers still add their gap: with y = 50 and no strip, putBelow(...)
    // + 8 gives 58.
    if (!o) return y;
    g.insert(o);
    lib::placeBox(*o, ReferencePoint::TopCenter, x, y);
    return lib::shownBox(*o).yMax;
}

std::string money(lib::GameGlobal& gg, double v) {
    return lib::FormatNumberWithCommaForMoney(gg.Localizer, v);
}

// A fighter's portrait: a random backdrop, the small picture on its bottom edge, the frame behind both.
std::shared_ptr<platform::Group> portrait(lib::GameGlobal& gg, const json& appearance) {
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    auto frame = lib::newGraphicFrame(gg, kPortrait + 12, kPortrait + 12,
                                      "data/ui/UI_template/bottom_red_box.png", 168, 130, 32, 32);
    g->insert(frame);
    frame->setPosition(-6, -6);
    const auto pick = static_cast<std::size_t>(lib::RandInt(gg.random, 0, 4));
    if (auto bg =
            d.newImageRect(g.get(), std::string("data/image/background/icon/") + kPortraitBackgrounds[pick],
                           kPortrait, kPortrait))
        lib::placeBox(*bg, ReferencePoint::TopLeft, 0, 0);
    auto icon = profile::FighterIcon::New(gg, g.get(), game::AppearanceData::fromJson(appearance));
    // Without a fighter picture the half-built group is taken off the stage, where newGroup
    // without a parent has put it, and null tells the caller to leave the portrait out.
    if (!icon) {
        g->removeSelf();
        return nullptr;
    }
    const auto b = lib::shownBox(*icon->group);
    // The smaller ratio fits the picture into the square without distortion: 150 wide and 220 high
    // gives min(110 / 220, 110 / 150) = 0.5, so it is drawn 75 by 110. The check avoids dividing
    // by a zero height.
    if (b.height() > 0) icon->group->setScale(std::min(kPortrait / b.height(), kPortrait / b.width()));
    lib::placeBox(*icon->group, ReferencePoint::BottomCenter, kPortrait / 2, kPortrait);
    return g;
}

// The answer is a reference, either into fighter, which the caller has to keep alive while using
// it, or to the static null value when team is missing, not an array or empty.
const json& firstMember(const json& fighter) {
    static const json kNone;
    const json& team = jf::member(fighter, "team");
    return team.is_array() && !team.empty() ? team[0] : kNone;
}

// carried must have its ids and its boss or tournament data before the call, because the press
// handler copies it here. The copy is made before carried.button is set, so the handler does not
// keep its own button alive; each press adds the button to a fresh copy. The cost is shown only if
// its icon is known.
std::shared_ptr<lib::GameButton> rowButton(lib::GameGlobal& gg, const std::string& label,
                                           const std::string& costIcon, double price, RowButton& carried,
                                           RowPress onPress) {
    lib::GameButtonOptions o{.width = 200};
    if (auto icon = gg.UiInfo.icon(costIcon)) o.cost = lib::CostList{{*icon, price}};
    // The press hands over what the button carries, and the button itself as its target.
    auto b = lib::newGameButton(
        gg, label,
        [carried, onPress](lib::GameButton& pressed) {
            auto target = carried;
            target.button = std::static_pointer_cast<lib::GameButton>(pressed.shared_from_this());
            if (onPress) onPress(target);
        },
        o);
    carried.button = b;
    return b;
}

// The rounded dark panel a row's view lies on, sized to the view.
std::shared_ptr<platform::Group> onPanel(lib::GameGlobal& gg, const std::shared_ptr<platform::Group>& view) {
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    // The panel is made before the view is inserted, so it lies behind it. It reaches 12 above and
    // below the view: one from 0 to 200 gets a panel from -12 to 212.
    const auto b = lib::shownBox(*view);
    auto panel = d.newRoundedRect(g.get(), -kRowWidth / 2, b.yMin - 12, kRowWidth, b.height() + 24, 16);
    panel->setFillColor({0, 0, 0, 170});
    g->insert(view);
    return g;
}

// An ordinary quest: title and description on top, then two columns that both start at columnTop,
// pay and possible drops on the left, the progress bar and action button on the right. The bar is
// kept so that updateProgress can move it without building the row again.
class QuestItem final : public QuestRow {
public:
    QuestItem(lib::GameGlobal& gg, const json& datum, const json& q, RowPress onPress) : gg_(gg) {
        auto& d = gg.engine.display();
        group = d.newGroup();
        auto& g = *group;
        double y = putBelow(g, titleMarkup(gg, text(q, "name"), kRowWidth - 40), 0);
        y = putBelow(g, composed(gg, text(q, "description"), kRowWidth - 40), y + 4) + 12;
        const double columnTop = y;
        // The left column: what a step pays and may drop.
        auto range = [&](const char* low, const char* high, auto format) {
            // The upper end is shown only when it is larger than the lower: 10 and 15 give " +10 ~
            // 15", while 10 and 10, or a missing maximum that reads as 0, give " +10".
            const double a = jf::numberOr(q, low, 0), b = jf::numberOr(q, high, 0);
            return " +" + format(a) + (a < b ? " ~ " + format(b) : "");
        };
        auto plain = [](double v) { return std::to_string(static_cast<std::int64_t>(v)); };
        auto left = d.newGroup(group.get());
        // Lines are placed by their middle, so the first sits at 16, half of kIcon, to have its
        // icon's top at columnTop. The second follows at 56 and the chance line at 96.
        double ly = 16;
        for (auto line : {iconLine(gg, "Money",
                                   range("dollar_min", "dollar_max", [&](double v) { return money(gg, v); })),
                          iconLine(gg, "Exp", range("exp_min", "exp_max", plain))}) {
            left->insert(line);
            line->setPosition(0, ly);
            ly += kIcon + 8;
        }
        // The drink names in the data and those of the icons differ: energyDrink is drawn as
        // StaminaDrink and staminaDrink as HPDrink. rewardStrip and TournamentItem use the same
        // pairing, so a change here concerns them too.
        static constexpr const char* kDrops[][2] = {{"BattleTicket", "bt_ratio"},
                                                    {"StaminaDrink", "energyDrink_ratio"},
                                                    {"SpiritDrink", "spiritDrink_ratio"},
                                                    {"HPDrink", "staminaDrink_ratio"},
                                                    {"RageDrink", "rageDrink_ratio"}};
        std::vector<const char*> drops;
        for (const auto& [icon, ratio] : kDrops)
            if (jf::numberOr(q, ratio, 0) > 0) drops.push_back(icon);
        if (!drops.empty()) {
            auto chance = iconLine(gg, "", gg.Localizer.localize("Chance to get"), 20);
            double x = lib::shownBox(*chance).xMax + 6;
            for (const char* icon : drops)
                if (auto path = gg.UiInfo.icon(icon)) {
                    auto img = d.newImageRect(chance.get(), *path, 28, 28);
                    lib::placeBox(*img, ReferencePoint::CenterLeft, x, 0);
                    x += 30;
                }
            left->insert(chance);
            chance->setPosition(0, ly);
        }
        left->setPosition(-kRowWidth / 2 + 24, columnTop);
        // The right column: the bar and the action button.
        auto right = d.newGroup(group.get());
        bar_ = std::make_unique<ProgressBar>(gg, *right,
                                             static_cast<double>(jf::integerOr(q, "num_to_finish", 1)));
        button = RowButton{.area_id = text(datum, "area_id"), .quest_id = text(datum, "quest_id")};
        auto b = rowButton(gg, gg.Localizer.localize(text(q, "action text")), "Energy",
                           jf::numberOr(q, "stamina", 0), button, std::move(onPress));
        right->insert(b->group);
        lib::placeBox(*b->group, ReferencePoint::TopCenter, 0, lib::shownBox(*bar_->group).yMax + 14);
        right->setPosition(kRowWidth / 4 + 20, columnTop);
        button.button->group->setName("quest.perform");
    }

    void updateProgress(double value, bool immediate) override { bar_->Set(value, immediate); }
    void putArrowOnPerform() override {
        if (gg_.Tutorial) gg_.Tutorial->putArrow(*button.button->group);
    }

private:
    lib::GameGlobal& gg_;
    std::unique_ptr<ProgressBar> bar_;
};

// Lays out the amounts above zero from left to right, in the table's order and not the data's,
// each 16 after the end of the one before. With nothing to show it gives null, which putBelow
// skips.
std::shared_ptr<platform::Group> rewardStrip(lib::GameGlobal& gg, const json& reward) {
    auto& d = gg.engine.display();
    static constexpr const char* kItems[][2] = {{"dollar", "Money"},
                                                {"expForPlayer", "Exp"},
                                                {"energyDrink", "StaminaDrink"},
                                                {"spiritDrink", "SpiritDrink"},
                                                {"staminaDrink", "HPDrink"},
                                                {"rageDrink", "RageDrink"}};
    auto strip = d.newGroup();
    double x = 0;
    for (const auto& [key, icon] : kItems) {
        const double v = jf::numberOr(reward, key, 0);
        if (v <= 0) continue;
        const std::string amount =
            std::string(key) == "dollar" ? money(gg, v) : lib::FormatNumberWithComma(gg.Localizer, v);
        auto line = iconLine(gg, icon, " +" + amount);
        strip->insert(line);
        line->setPosition(x, 0);
        x = lib::shownBox(*line).xMax + 16;
    }
    if (strip->numChildren()) return strip;
    strip->removeSelf(); // made on the stage: an empty one would stay there
    return nullptr;
}

// A quest that is a single boss fight, its parts stacked from top to bottom by putBelow. The fight
// data comes from the middleboss object in q; the middleboss field of datum holds only an id and
// serves makeRow to choose this class. The whole boss object travels in the button, so onPress
// receives it.
class MiniBossItem final : public QuestRow {
public:
    MiniBossItem(lib::GameGlobal& gg, const json& datum, const json& q, RowPress onPress) : gg_(gg) {
        group = gg.engine.display().newGroup();
        auto& g = *group;
        const json& boss = jf::member(q, "middleboss");
        double y = putBelow(g, titleMarkup(gg, text(q, "name"), kRowWidth - 40), 0);
        y = putBelow(g, composed(gg, text(q, "description"), kRowWidth - 40), y + 4) + 8;
        y = putBelow(g, portrait(gg, firstMember(boss)), y) + 8;
        y = putBelow(g, rewardStrip(gg, jf::member(boss, "reward")), y) + 8;
        button = RowButton{.area_id = text(datum, "area_id"),
                           .quest_id = text(datum, "quest_id"),
                           .middleBoss = boss,
                           .location = text(q, "miniBossBackground")};
        auto b =
            rowButton(gg, gg.Localizer.localize("Fight_Button"), "BattlePoint",
                      jf::numberOr(jf::member(boss, "cost"), "battlePoint", 0), button, std::move(onPress));
        putBelow(g, b->group, y + 4);
        b->group->setName("quest.miniboss");
    }
    void updateProgress(double, bool) override {}
    void putArrowOnPerform() override {
        if (gg_.Tutorial) gg_.Tutorial->putArrow(*button.button->group);
    }

private:
    lib::GameGlobal& gg_;
};

// The row that closes a finished area: opponents' faces, prizes, a finished marker and the fight
// button. Title and description come from datum itself, which newQuestListView fills from the area
// info, and the rest from the tournament object inside it.
class TournamentItem final : public QuestRow {
public:
    TournamentItem(lib::GameGlobal& gg, game::Game& game, const json& datum, RowPress onPress) {
        auto& d = gg.engine.display();
        group = d.newGroup();
        auto& g = *group;
        const json& t = jf::member(datum, "tournament");
        double y = putBelow(g, titleMarkup(gg, text(datum, "tournament_name"), kRowWidth - 40), 0);
        y = putBelow(g, composed(gg, text(datum, "tournament_description"), kRowWidth - 40), y + 4) + 8;
        auto faces = d.newGroup();
        double x = 0;
        // The array check comes before t[...] because indexing a const JSON object by a key it
        // lacks is undefined. Opponents the game does not know, or whose portrait cannot be made,
        // are skipped without leaving a gap.
        for (const auto& id : jf::member(t, "a_opponents").is_array() ? t["a_opponents"] : json::array()) {
            const auto npc = game.Quest_GetNpcInfo(jf::idText(id));
            auto p = npc ? portrait(gg, firstMember(*npc)) : nullptr;
            if (!p) continue;
            faces->insert(p);
            p->setPosition(x, 0);
            x += kPortrait + 16;
        }
        if (faces->numChildren())
            y = putBelow(g, faces, y) + 8;
        else
            faces->removeSelf(); // made on the stage: an empty one would stay there
        static constexpr const char* kBonus[][2] = {{"gold", "Gold"},
                                                    {"dollar", "Money"},
                                                    {"EXP", "Exp"},
                                                    {"energyDrink", "StaminaDrink"},
                                                    {"spiritDrink", "SpiritDrink"},
                                                    {"staminaDrink", "HPDrink"},
                                                    {"rageDrink", "RageDrink"}};
        const json& bonus = jf::member(t, "a_comp_bonus");
        for (const auto& entry : bonus.is_array() ? bonus : json::array()) {
            if (!entry.is_object()) continue;
            for (const auto& [key, value] : entry.items())
                for (const auto& [name, icon] : kBonus) {
                    if (key != name || !value.is_number()) continue;
                    const double v = value.get<double>();
                    const bool isMoney = key == "dollar" || key == "EXP";
                    const auto amount = isMoney ? money(gg, v) : lib::FormatNumberWithComma(gg.Localizer, v);
                    y = putBelow(g, iconLine(gg, icon, " +" + amount), y) + 4;
                }
        }
        marker_ = std::make_unique<FinishedMarker>(gg, g);
        lib::placeBox(*marker_->text, ReferencePoint::TopCenter, 0, y + 4);
        y = lib::shownBox(*marker_->text).yMax + 8;
        const std::string area = text(datum, "area_id");
        // A tournament belongs to the area, so the area id stands in as quest id. newQuestListView
        // sets the same in datum, which makes it this row's key in the row map.
        button = RowButton{
            .area_id = area, .quest_id = area, .isTournament = true, .tournament_id = jf::member(t, "id")};
        auto b = rowButton(gg, gg.Localizer.localize("Fight_Button"), "BattlePoint", jf::numberOr(t, "bp", 0),
                           button, std::move(onPress));
        putBelow(g, b->group, y);
        b->group->setName("quest.tournament");
    }
    void updateProgress(double value, bool) override { marker_->Set(value); }

private:
    std::unique_ptr<FinishedMarker> marker_;
};

// The tournament is checked first because its datum carries an area id as quest id, which is not
// one to look a quest up by. A quest the game does not know gives null, and the list callback then
// returns no content for it.
std::shared_ptr<QuestRow> makeRow(lib::GameGlobal& gg, game::Game& game, const json& datum,
                                  const RowPress& onPress) {
    if (datum.contains("tournament")) return newQuestListItemTournament(gg, game, datum, onPress);
    const auto q = game.Quest_GetQuestInfo(text(datum, "area_id"), text(datum, "quest_id"));
    if (!q) return nullptr;
    if (datum.contains("middleboss")) return std::make_shared<MiniBossItem>(gg, datum, *q, onPress);
    return std::make_shared<QuestItem>(gg, datum, *q, onPress);
}

// The area picture, framed with its name for the area list, or plain across the width for a quest list.
std::shared_ptr<platform::Group> areaBanner(lib::GameGlobal& gg, const json& area, bool framed) {
    // The origin is the top middle of the picture. Framed, the picture is 576 by 170 and the frame
    // reaches 12 beyond it on every side, so the caller has to leave room above.
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    const double w = framed ? kRowWidth - 24 : d.contentWidth();
    const double h = framed ? 170 : kBannerHeight;
    if (framed) {
        auto frame = lib::newGraphicFrame(gg, kRowWidth, h + 24,
                                          "data/ui/color_box/UI_dialogue_box_white.png", 128, 128, 40, 40);
        lib::setFillColor(*frame, {90, 140, 255, 255});
        g->insert(frame);
        frame->setPosition(-kRowWidth / 2, -12);
    }
    auto pic = d.newImageRect(g.get(), gg.folders.questImageBaseDir + text(area, "area_pic0"), w, h);
    if (pic) lib::placeBox(*pic, ReferencePoint::TopCenter, 0, 0);
    if (framed) {
        const auto name = gg.Localizer.localize(text(area, "area_name"));
        // The dark copy is drawn first, 3 to the right and 3 down, so that the white one lies over
        // it and it reads as a shadow.
        for (auto [dx, colour] : {std::pair{3.0, platform::Color{0, 0, 0, 220}},
                                  std::pair{0.0, platform::Color{255, 255, 255, 255}}}) {
            auto t = d.newText(
                g.get(), {.text = name, .font = platform::kSystemFontBold, .fontSize = 40, .color = colour});
            lib::placeBox(*t, ReferencePoint::BottomRight, w / 2 - 16 + dx, h - 12 + dx);
        }
    }
    return g;
}

} // namespace

// ---- what the views show ----

json Array_ReverseOrder(const json& list) {
    json out = json::array();
    if (!list.is_array()) return out;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        out.push_back(*it);
    return out;
}

std::string percentText(double fraction) {
    char buf[16];
    // The cast cuts off, so 2 of 3 shows 66%. The small addend makes up for binary rounding: 0.29
    // * 100 comes out slightly under 29 and would otherwise show as 28%. A single digit is padded
    // with a space, as in " 5%".
    std::snprintf(buf, sizeof buf, "%2d%%", static_cast<int>(fraction * 100 + 1e-9));
    return buf;
}

double progressFraction(double value, double maximum) {
    if (value <= 0 || maximum <= 0) return 0;
    return std::min(value, maximum) / maximum;
}

// Takes quests in order up to and including the first unfinished one, so later quests stay hidden
// until it is done. With five quests of which the first two are done, it answers three rows, done
// = 2 and allDone = false. An empty array leaves allDone true, and newQuestListView then shows
// only the tournament.
QuestRowData questRowData(const std::string& areaId, const json& questList, const json& areaQuestStats) {
    QuestRowData out;
    if (!questList.is_array()) return out;
    out.allDone = true;
    for (const auto& q : questList) {
        const std::string id = text(q, "id");
        json datum = {{"area_id", areaId}, {"quest_id", id}};
        if (auto boss = jf::text(q, "miniBossID")) datum["middleboss"] = *boss;
        out.rows.push_back(std::move(datum));
        if (timesDone(areaQuestStats, id) < jf::integerOr(q, "num_to_finish", 1)) {
            out.allDone = false;
            break;
        }
        ++out.done;
    }
    return out;
}

// n is the number of quests, d how many are done. With n = 3 and d = 1 the dots are done, open,
// open, only the first of three segments is light, and dot 2 pulses. The last segment, to the
// boss, lights up at d = 3. The boss pulses only at d == n, so passing n + 1 gives a fully lit
// path where nothing pulses.
PathLook pathLook(int n, int d) {
    PathLook look;
    for (int i = 1; i <= n; ++i) {
        look.doneDots.push_back(i <= d);
        if (i < n) look.lightSegments.push_back(i <= d);
    }
    look.lightSegments.push_back(d >= n);
    if (d + 1 <= n) look.pulsingDot = d + 1;
    look.pulsingBoss = d == n;
    return look;
}

json shownAreas(const json& areas, const json& questStats) {
    json out = json::array();
    if (!areas.is_array()) return out;
    // The first area is shown whatever its stats. After it, an area without a stats object ends
    // the list, while one with stats but no areaProgress of 0 or more is only left out. With
    // progress 0 for B, stats without progress for C and none for D, the areas A to D give A and
    // B.
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const json& stats = jf::member(questStats, text(areas[i], "id"));
        if (i == 0) {
            out.push_back(areas[i]);
            continue;
        }
        if (!stats.is_object()) break;
        if (jf::integerOr(stats, "areaProgress", -1) >= 0) out.push_back(areas[i]);
    }
    return out;
}

// Up to four rounds show one icon each; from five on there are three stacked icons and the number,
// so 7 gives ":7". A negative count gives no icons.
RoundLook roundLook(int count) {
    if (count > 4) return {.icons = 3, .stacked = true, .countText = ":" + std::to_string(count)};
    return {.icons = std::max(0, count)};
}

// ---- the progress bar and the Finished marker ----

ProgressBar::ProgressBar(lib::GameGlobal& gg, platform::Group& parent, double maximum)
    : gg_(gg), max_(maximum) {
    auto& d = gg.engine.display();
    width_ = d.contentWidth() / 3;
    group = d.newGroup(&parent);
    auto grey = d.newRect(group.get(), -width_ / 2, 0, width_, 30);
    grey->setFillColor({90, 90, 90, 255});
    green = d.newRect(group.get(), -width_ / 2, 0, width_, 30);
    green->setFillColor({60, 200, 60, 255});
    // Scaling works from the reference point, so with it at the left end the green part grows to
    // the right as show changes its x scale.
    green->setReferencePoint(ReferencePoint::CenterLeft);
    green->setPosition(-width_ / 2, 15);
    auto frame = d.newRect(group.get(), -width_ / 2, 0, width_, 30);
    frame->setFillColor({0, 0, 0, 0});
    frame->setStrokeColor({255, 255, 255, 255});
    frame->setStrokeWidth(2);
    text = d.newText(group.get(), {.text = "0%", .y = 15, .font = platform::kSystemFontBold, .fontSize = 22});
    show(0);
}

void ProgressBar::show(double fraction) {
    green->setVisible(fraction > 0);
    green->setXScale(std::max(fraction, 0.001));
    text->setText(fraction > 0 ? percentText(fraction) : "0%");
}

// shown_ holds the target of the latest call, not what is on screen during a glide, so the answer
// says whether the target changed. Zero is shown at once even when immediate is false. Repeating
// the current target lets a running glide go on, unless immediate is set, which cuts it short at
// the end value.
bool ProgressBar::Set(double value, bool immediate) {
    const double f = progressFraction(value, max_);
    const bool differs = f != shown_;
    if (f <= 0) {
        glide_.cancel();
        shown_ = 0;
        show(0);
        return differs;
    }
    if (immediate) {
        glide_.cancel();
        shown_ = f;
        show(f);
        return differs;
    }
    if (!differs) return false;
    glide_.cancel();
    // A new glide starts from the previous target: if the bar is still on its way from 0.2 to 0.4
    // when 0.6 arrives, it jumps to 0.4 and glides on from there.
    show(shown_);
    const double from = shown_;
    shown_ = f;
    glide_ = gg_.engine.tweens().value(from, f, [this](double v) { show(v); },
                                       {.time = kGlideMs, .onComplete = [this, f] { show(f); }});
    return true;
}

FinishedMarker::FinishedMarker(lib::GameGlobal& gg, platform::Group& parent) : gg_(gg) {
    text = gg.engine.display().newText(
        &parent,
        {.text = gg.Localizer.localize("Not Finished"), .font = platform::kSystemFontBold, .fontSize = 28});
}

void FinishedMarker::Set(double value) {
    if (current_ == value) return;
    current_ = value;
    text->setText(gg_.Localizer.localize(value > 0 ? "Finished" : "Not Finished"));
}

// ---- the quest list ----

void QuestListView::pause() {
    // Ends the per-frame callback that progressPath set up, which would otherwise go on scaling
    // the dot or the boss.
    pulse.cancel();
}

void QuestListView::cleanUp() {
    // There is no table when the view was made without a quest list, hence the check here and in
    // activate.
    if (tableView) tableView->cleanUp();
}

void QuestListView::activate() {
    if (tableView) tableView->activate();
}

namespace {

// The dots on a zigzag across the header's bottom, joined by segments, the boss icon at the right end.
std::shared_ptr<platform::Group> progressPath(lib::GameGlobal& gg, QuestListView& view, int n, int d) {
    auto& disp = gg.engine.display();
    auto g = disp.newGroup();
    const auto look = pathLook(n, d);
    // On a screen 640 wide with 5 quests, right is 570 and step 106, so the dots stand at x = 40,
    // 146, 252, 358 and 464 and the boss at 590. Odd dots lie 20 below the middle, even ones 20
    // above. max(1, n) avoids dividing by zero for an empty list.
    const double left = 40, right = disp.contentWidth() - 70, step = (right - left) / std::max(1, n);
    auto point = [&](int i) { return platform::Point{left + step * (i - 1), i % 2 ? 20.0 : -20.0}; };
    const platform::Point boss{right + 20, 0};
    std::vector<std::shared_ptr<platform::DisplayObject>> pulsing;
    for (int i = 1; i <= n; ++i) {
        const auto to = i < n ? point(i + 1) : boss;
        auto seg = disp.newLine(g.get(), point(i), to);
        const bool light = look.lightSegments[static_cast<std::size_t>(i - 1)];
        seg->setStrokeColor(light ? platform::Color{255, 230, 120, 255} : platform::Color{60, 60, 60, 255});
        seg->setStrokeWidth(6);
    }
    for (int i = 1; i <= n; ++i) {
        auto dot =
            disp.newImage(g.get(), look.doneDots[static_cast<std::size_t>(i - 1)] ? "data/ui/quest_done.png"
                                                                                  : "data/ui/quest_dot.png");
        if (!dot) continue;
        dot->setPosition(point(i).x, point(i).y);
        dot->setName(look.doneDots[static_cast<std::size_t>(i - 1)] ? "quest.dot.done" : "quest.dot.open");
        if (look.pulsingDot == i) pulsing.push_back(dot);
    }
    if (auto b = disp.newImage(g.get(), kBoss)) {
        b->setPosition(boss.x, boss.y);
        b->setName("quest.dot.boss");
        if (look.pulsingBoss) pulsing.push_back(b);
    }
    if (!pulsing.empty()) {
        // The scale swings between 1.0 and 1.2, with 1.2 at t = 250 and 1.0 at t = 750. The
        // callback shares ownership of the pulsing objects through its copy of the vector, so they
        // stay valid until the pulse is cancelled.
        view.pulse = gg.engine.onEnterFrame([pulsing](double now) {
            const double t = std::fmod(now, 1000.0);
            const double s = 1.1 + 0.1 * std::sin(2 * std::numbers::pi * t / 1000.0);
            for (const auto& o : pulsing)
                o->setScale(s);
        });
    }
    return g;
}

} // namespace

QuestListMade newQuestListView(lib::GameGlobal& gg, game::Game& game, double top, const std::string& areaId,
                               const std::optional<json>& questList,
                               const std::optional<json>& areaQuestStats, const std::optional<json>& areaInfo,
                               RowPress onPress) {
    auto& d = gg.engine.display();
    QuestListMade made;
    made.view = std::make_shared<QuestListView>();
    auto& view = *made.view;
    view.group = d.newGroup();
    auto header = areaBanner(gg, areaInfo.value_or(json::object()), false);
    header->setPosition(d.contentCenterX(), top);
    header->addTouchListener([](const platform::TouchEvent&) { return true; });
    // Without a quest list only the picture is made; rows and tableView stay unset, so the caller
    // can tell this from an empty list, which gets both.
    if (!questList) {
        view.group->insert(header);
        return made;
    }
    auto rows = questRowData(areaId, *questList, areaQuestStats.value_or(json::object()));
    int done = rows.done;
    // The tournament is added last and so comes out on top once the rows are reversed. Its datum
    // starts from the area info, where TournamentItem finds the name and description. The
    // tournament field is set even when the game has none, to an empty object, because makeRow
    // goes by its presence.
    if (rows.allDone) {
        json datum = areaInfo.value_or(json::object());
        datum["area_id"] = areaId;
        datum["quest_id"] = areaId;
        datum["tournament"] = game.Quest_GetTournamentInfo(areaId).value_or(json::object());
        rows.rows.push_back(std::move(datum));
        if (gg.Tutorial) gg.Tutorial->is("1stTournament");
        // Raises done to one more than the number of quests, the case in which pathLook stops the
        // boss from pulsing: with 5 quests, 5 makes it pulse and 6 does not.
        if (game.Player_GetAreaStats(areaId).value_or(0) > 1) ++done;
    }
    view.questProgressView = progressPath(gg, view, static_cast<int>(questList->size()), done);
    view.questProgressView->setPosition(0, top + kBannerHeight - 30);
    made.rows = RowMap{};
    auto& map = *made.rows;
    const double listTop = top + kBannerHeight;
    view.tableView = lib::tableView::newList(
        gg, {.data = Array_ReverseOrder(rows.rows),
             .callback = [&gg, &game, &map, onPress](const json& datum,
                                                     lib::ListView&) -> std::optional<lib::RowContent> {
                 auto row = makeRow(gg, game, datum, onPress);
                 if (!row) return std::nullopt;
                 map[text(datum, "quest_id")] = row;
                 auto holder = gg.engine.display().newGroup();
                 auto panel = onPanel(gg, row->group);
                 holder->insert(panel);
                 const auto b = lib::shownBox(*panel);
                 // Moves the row down so that its panel starts 8 below the holder's top: a panel
                 // whose box begins at -12 is set to y = 20.
                 panel->setPosition(gg.engine.display().contentCenterX(), -b.yMin + 8);
                 return lib::RowContent{.object = holder};
             },
             .top = listTop,
             .bottom = 0});
    // Later insertions are drawn on top: the header covers rows that scroll up behind it, and the
    // path lies over the header.
    view.group->insert(view.tableView->group);
    view.group->insert(header);
    view.group->insert(view.questProgressView);
    return made;
}

std::shared_ptr<QuestRow> newQuestListItemTournament(lib::GameGlobal& gg, game::Game& game, const json& datum,
                                                     RowPress onPress) {
    return std::make_shared<TournamentItem>(gg, game, datum, std::move(onPress));
}

// ---- the log button ----

std::shared_ptr<platform::Group> newShowLogButton(lib::GameGlobal& gg, game::Game& game,
                                                  const std::string& areaId) {
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    auto book = d.newImageRect(g.get(), "data/ui/book.png", 78, 54);
    g->setName("quest.log");
    // Kept between calls of the listener: true from a press until the finger leaves the button or
    // lifts. Moving back onto the button does not set it again, so such a touch opens nothing.
    auto focused = std::make_shared<bool>(false);
    auto look = [book](bool dark) {
        if (book)
            book->setFillColor(dark ? platform::Color{128, 128, 128, 255}
                                    : platform::Color{255, 255, 255, 255});
    };
    // The group owns its listener, so the listener holds it weakly; a strong pointer would make
    // the group keep itself alive.
    std::weak_ptr<platform::Group> weak = g;
    g->addTouchListener([&gg, &game, areaId, focused, look, weak](const platform::TouchEvent& e) {
        auto self = weak.lock();
        if (!self) return true;
        const auto b = self->contentBounds();
        const bool inside = e.x >= b.xMin && e.x <= b.xMax && e.y >= b.yMin && e.y <= b.yMax;
        switch (e.phase) {
        case platform::TouchPhase::Began:
            *focused = true;
            look(true);
            break;
        case platform::TouchPhase::Moved:
            if (!inside && *focused) {
                *focused = false;
                look(false);
            }
            break;
        case platform::TouchPhase::Ended:
            if (*focused && inside) {
                gg.audio.Play("decide");
                questlog::open(gg, game, areaId, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
            }
            [[fallthrough]];
        default: *focused = false; look(false);
        }
        return true;
    });
    return g;
}

// ---- the area list ----

void QuestAreaListView::activate() {
    if (tableView) tableView->activate();
}

std::shared_ptr<QuestAreaListView> newQuestAreaListView(lib::GameGlobal& gg, const json& areas,
                                                        const json& questStats,
                                                        std::function<void(const json&)> onRelease) {
    auto& d = gg.engine.display();
    auto view = std::make_shared<QuestAreaListView>();
    view->group = d.newGroup();
    auto title = lib::newTitleLabel(gg, gg.Localizer.localize("Quest"), lib::InfoAction{"scene_quest"});
    const double top = pane::headerBottom(gg);
    title->group->setY(top);
    view->tableView = lib::tableView::newList(
        gg, {.data = Array_ReverseOrder(shownAreas(areas, questStats)),
             .callback = [&gg](const json& area, lib::ListView&) -> std::optional<lib::RowContent> {
                 auto holder = gg.engine.display().newGroup();
                 auto banner = areaBanner(gg, area, true);
                 holder->insert(banner);
                 banner->setPosition(gg.engine.display().contentCenterX(), 20);
                 banner->setName("quest.area." + text(area, "id"));
                 // Measured after the banner has its place, so that the overlay covers it; the
                 // overlay starts hidden and goes to the list as the row's over object.
                 const auto b = lib::shownBox(*banner);
                 auto over = gg.engine.display().newRect(holder.get(), b.xMin, b.yMin, b.width(), b.height());
                 over->setFillColor({255, 255, 255, 70});
                 over->setVisible(false);
                 return lib::RowContent{.object = holder, .over = over};
             },
             .onRelease =
                 [onRelease](const platform::TouchEvent&, const json& area) {
                     if (onRelease) onRelease(area);
                     return true;
                 },
             .top = top + lib::shownBox(*title->group).height(),
             .bottom = 0});
    view->group->insert(view->tableView->group);
    view->group->insert(title->group);
    return view;
}

// ---- the round indicator ----

QuestRoundInfo::QuestRoundInfo(lib::GameGlobal& gg) : gg_(gg) {
    group = gg.engine.display().newGroup();
}

void QuestRoundInfo::update(int count) {
    // Each update removes the old icons and text and draws the new count from the start, while
    // group stays the same, so a caller's placement of it holds.
    if (content_) content_->removeSelf();
    auto& d = gg_.engine.display();
    content_ = d.newGroup(group.get());
    const auto look = roundLook(count);
    constexpr double kSide = 56;
    if (look.stacked) {
        // Back to front: each one further back is smaller and higher.
        for (int i = 2; i >= 0; --i) {
            auto icon = d.newImageRect(content_.get(), kBoss, kSide, kSide);
            // i = 2 gives scale 0.7 at (28, -20), i = 1 gives 0.85 at (14, -10), and i = 0 is full
            // size at the origin, drawn last and so in front.
            icon->setScale(1 - 0.15 * i);
            lib::placeBox(*icon, ReferencePoint::BottomLeft, i * 14.0, -i * 10.0);
            icon->setName("quest.round.icon");
        }
        auto t = d.newText(content_.get(),
                           {.text = look.countText, .font = platform::kSystemFontBold, .fontSize = 36});
        lib::placeBox(*t, ReferencePoint::BottomLeft, kSide + 36, 0);
        return;
    }
    for (int i = 0; i < look.icons; ++i) {
        auto icon = d.newImageRect(content_.get(), kBoss, kSide, kSide);
        // A step of 0.6 * 56 = 33.6 makes neighbours overlap: four icons start at 0, 33.6, 67.2
        // and 100.8.
        lib::placeBox(*icon, ReferencePoint::BottomLeft, i * kSide * 0.6, 0);
        icon->setName("quest.round.icon");
    }
}

} // namespace quest
