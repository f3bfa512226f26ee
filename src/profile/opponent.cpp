/*
 * Builds the opponent card and opens it as a modal dialog. openOpponentDataDialog makes an empty
 * box link, build lays out the content and buttons with it, and the link is filled once the box
 * exists, so a tapped button can close its own card. Layout runs down from the name and up from
 * the buttons: addButtons must come before the percentages, gloves, graph and stats, which stand
 * on the top edge it leaves. last_ names the card that the bribedCharacter event closes, while
 * open_ pairs boxes with their contents for cardOf.
 */
#include "profile/opponent.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/formattext.h"
#include "lib/markuptext.h"
#include "lib/notificationdialog.h"
#include "lib/util.h"
#include "profile/accessory.h"
#include "profile/fpititle.h"
#include "profile/graphfightingskills.h"
#include "profile/large_character.h"
#include "profile/rareglovedetail.h"
#include "profile/raregloves.h"
#include "profile/rewards.h"
#include "profile/stats.h"
#include "profile/viewfit.h"

#include <cmath>

namespace profile::opponent {

using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

constexpr double kWidth = 512, kCentre = kWidth / 2, kButtonsBottom = 740, kButtonW = 280, kGap = 10;
constexpr double kLineSize = 30;

// Null when the mode carries the caller's own buttons instead of a code; isMode is then false for
// every name.
const std::string* modeName(const Mode& mode) {
    return std::get_if<std::string>(&mode);
}
bool isMode(const Mode& mode, const char* name) {
    const auto* m = modeName(mode);
    return m && *m == name;
}
// The look and the worn gloves are read from the first team member. A missing or empty team gives
// a null value, static so that the returned reference stays valid.
const json& member1(const json& fighter) {
    const json& team = jf::member(fighter, "team");
    static const json kNone;
    return team.is_array() && !team.empty() ? team[0] : kNone;
}

// "icon: amount", or a text in the icon's place.
std::shared_ptr<Group> rewardLine(lib::GameGlobal& gg, const std::optional<std::string>& icon,
                                  const std::string& amount,
                                  std::shared_ptr<platform::Text> label = nullptr) {
    auto& d = gg.engine.display();
    auto line = d.newGroup();
    double x = 0;
    // A label wins over an icon. With neither, x stays 0 and the line starts at the colon.
    if (label) {
        line->insert(label);
        lib::placeBox(*label, ReferencePoint::CenterLeft, 0, 0);
        x = label->width();
    } else if (auto image = icon ? d.newImage(line.get(), *icon) : nullptr) {
        fitInto(*image, 30, 30);
        lib::placeBox(*image, ReferencePoint::CenterLeft, 0, 0);
        x = lib::shownBox(*image).xMax;
    }
    auto text = d.newText(line.get(), {.text = ": " + amount, .fontSize = kLineSize});
    lib::placeBox(*text, ReferencePoint::CenterLeft, x, 0);
    return line;
}

} // namespace

lib::GameButton* Card::getButton(const std::string& name) const {
    const auto it = buttons.find(name);
    return it == buttons.end() ? nullptr : it->second.get();
}

std::shared_ptr<Group> rewardsBox(lib::GameGlobal& gg, game::Game& game, const json& rewards) {
    auto& d = gg.engine.display();
    auto& loc = gg.Localizer;
    const auto money = [&](double v) { return lib::FormatNumberWithCommaForMoney(loc, v); };
    std::vector<std::shared_ptr<Group>> lines;
    const std::pair<const char*, const char*> plain[] = {{"expForPlayer", "Exp"},
                                                         {"dollar", "Money"},
                                                         {"point", nullptr},
                                                         {"gold", "Gold"},
                                                         {"energyDrink", "StaminaDrink"},
                                                         {"spiritDrink", "SpiritDrink"},
                                                         {"staminaDrink", "HPDrink"},
                                                         {"rageDrink", "RageDrink"}};
    for (const auto& [key, icon] : plain) {
        // Missing, zero and negative amounts get no line; the negated comparison drops NaN as
        // well.
        const auto amount = jf::number(rewards, key);
        if (!amount || !(*amount > 0)) continue;
        std::shared_ptr<platform::Text> label;
        // Only "point" has no icon name, so a yellow text takes its place. The label is made
        // without a parent because rewardLine inserts it.
        if (!icon) {
            label = d.newText(nullptr, {.text = loc.localize("Pts."), .fontSize = kLineSize});
            label->setTextColor({255, 255, 0, 255});
        }
        lines.push_back(rewardLine(gg, icon ? gg.UiInfo.icon(icon) : std::nullopt, money(*amount), label));
    }
    if (const json* apprentice = jf::find(rewards, "apprentice"); apprentice && apprentice->is_object()) {
        const auto values = game.Apprentice_GetEffectiveValue(*apprentice);
        // Walks FightingSkills rather than the returned map, so the lines keep that list's order;
        // skills absent from the map or not above 0 are left out.
        for (const auto skill : game::FightingSkills) {
            const auto it = values.find(std::string(skill));
            if (it != values.end() && it->second > 0)
                lines.push_back(
                    rewardLine(gg, gg.UiInfo.icon(skill), money(static_cast<double>(it->second))));
        }
        // Upkeep is shown whenever the number is present, even at 0, under a heading that takes a
        // line of its own.
        if (const auto upkeep = jf::number(*apprentice, "upkeep")) {
            auto title = d.newGroup();
            d.newText(title.get(), {.text = loc.localize("Upkeep"), .fontSize = kLineSize});
            lines.push_back(title);
            lines.push_back(rewardLine(gg, gg.UiInfo.icon("Money"), money(*upkeep)));
        }
    }
    if (const json* boost = jf::find(rewards, "boost"); boost && boost->is_object())
        for (const auto value : game::PhysicalData) {
            // A missing base counts as 0 and a missing win as the base. Equal values print one
            // number: base 3 without a win gives 3, while base 3 with win 5 gives the translated
            // range from 3 to 5. Each physical value gets a line, zeros included.
            const double base = jf::numberOr(jf::member(*boost, "base"), value, 0);
            const double win = jf::numberOr(jf::member(*boost, "win"), value, base);
            const std::string amount =
                win == base ? money(base)
                            : lib::format(loc.localize("between A and B"), {money(base), money(win)});
            lines.push_back(rewardLine(gg, gg.UiInfo.icon(value), amount));
        }
    if (lines.empty()) return nullptr;

    auto box = d.newGroup();
    auto backdrop = d.newRect(box.get(), 0, 0, 1, 1);
    backdrop->setFillColor({0, 0, 0, 160});
    auto title = d.newText(box.get(), {.text = loc.localize("Rewards"), .fontSize = kLineSize});
    title->setPosition(0, 0);
    double y = 40;
    for (const auto& line : lines) {
        box->insert(line);
        lib::placeBox(*line, ReferencePoint::TopCenter, 0, y - kLineSize / 2);
        y = lib::shownBox(*line).yMax + kLineSize / 2;
    }
    // The backdrop under the title and every line, with a margin.
    backdrop->removeSelf();
    // Bounds from -100 to 100, for example, give a backdrop that starts at -110 and is 220 wide.
    const auto bounds = box->localBox();
    backdrop =
        d.newRect(nullptr, bounds.xMin - 10, bounds.yMin - 10, bounds.width() + 20, bounds.height() + 20);
    backdrop->setFillColor({0, 0, 0, 160});
    // Index 0 puts the backdrop behind the title and lines, which were inserted before it.
    box->insert(0, backdrop);
    return box;
}

OpponentCards::OpponentCards(lib::GameGlobal& gg, game::Game& game,
                             const game::AccessoryDatabase& accessories,
                             matchmaking::ButtonFactories& factories)
    : gg_(gg), game_(game), accessories_(accessories), factories_(factories) {
    // last_ is emptied before the close, so one card is closed at most once by this event; a box
    // that is gone or already closing is left alone.
    bribed_ = gg.engine.events().subscribe("bribedCharacter", [this](const json&) {
        auto box = std::exchange(last_, {}).lock();
        if (box && !box->isGone() && !box->isAlreadyBeingClosed) box->closeSelf();
    });
}

// A caller's own list is returned as it is. Otherwise the code picks the factories, and a factory
// that yields nothing is dropped, so the result can be empty.
std::vector<ButtonInfo> OpponentCards::buttonsFor(const json& fighter, const Mode& mode) {
    if (const auto* list = std::get_if<std::vector<ButtonInfo>>(&mode)) return *list;
    const std::string name = *modeName(mode);
    std::vector<std::optional<ButtonInfo>> made;
    if (name == "SP") {
        made = {factories_.newSparringButtonInfo(fighter)};
    } else if (name == "PossibleApprentice") {
        made = {factories_.newRecruitOpponentButtonInfo(fighter),
                factories_.newBribeOponentButtonInfo(fighter)};
    } else if (name == "LG") {
        made = {factories_.newFightButtonInfo(fighter, "LG")};
    } else if (name == "Apprentice") {
        made = {factories_.newRemoveApprenticeButtonInfo(fighter)};
    } else if (name == "SC" && !game_.Player_isWorthToAddApprentice(fighter)) {
        // An SC fighter who is not worth adding gets only the rival button; one who is goes on to
        // the fight and rival pair below.
        made = {factories_.newRivalButtonInfo(fighter)};
    } else {
        const bool known = name == "SF" || name == "News" || name == "SC";
        made = {factories_.newFightButtonInfo(fighter, known ? name : "SF"),
                factories_.newRivalButtonInfo(fighter)};
    }
    std::vector<ButtonInfo> out;
    for (auto& info : made)
        if (info) out.push_back(std::move(*info));
    return out;
}

std::shared_ptr<Card> OpponentCards::build(const json& fighter, const Mode& mode, const json& rewards,
                                           const std::shared_ptr<lib::BoxLink>& link) {
    auto& d = gg_.engine.display();
    auto& loc = gg_.Localizer;
    auto card = std::make_shared<Card>();
    card->group = d.newGroup();
    // The card is 512 wide whatever it holds.
    d.newRect(card->group.get(), 0, 0, kWidth, kButtonsBottom)->setFillColor({0, 0, 0, 0});
    const bool recruit = isMode(mode, "PossibleApprentice");

    const std::string name = jf::text(fighter, "name").value_or("");
    std::string line = loc.localize(name);
    // A mode given as a code shows the untranslated name, with the level in front if there is one.
    // With the caller's own buttons the translated name stands alone.
    if (modeName(mode)) {
        const auto level = jf::integer(fighter, "_level");
        line = level ? loc.localize("Lv.") + std::to_string(*level) + "   " + name : name;
    }
    auto nameText = d.newEmbossedText(card->group.get(),
                                      {.text = line, .font = platform::kSystemFontBold, .fontSize = 42});
    // Wide names are squeezed sideways only: 600 gives a scale of 0.75.
    if (nameText->width() > 450) nameText->setXScale(450 / nameText->width());
    lib::placeBox(*nameText, ReferencePoint::TopCenter, kCentre, 0);

    auto picture = FighterPicture::New(gg_, accessories_, card->group.get(),
                                       game::AppearanceData::fromJson(member1(fighter)));
    // The picture hangs from 42, so its full height of 698 ends at 740, the bottom edge of the
    // buttons. They are inserted later and therefore lie over it.
    if (picture->base) fitInto(*picture->group, 560, 698);
    lib::placeBox(*picture->group, ReferencePoint::TopCenter, kCentre, 42);

    if (!recruit)
        if (const auto rank = jf::integer(fighter, "rank"))
            if (auto title = RankTitleView::New(gg_, game_.displayTable("ranktitleClient"), *rank);
                title->image) {
                card->group->insert(title->group);
                fitInto(*title->group, 180, 140);
                lib::placeBox(*title->group, ReferencePoint::TopRight, kWidth, 50);
            }
    // Null means the caller passed no rewards; a record without any line to show adds no box
    // either.
    if (!rewards.is_null())
        if (auto box = rewardsBox(gg_, game_, rewards)) {
            card->group->insert(box);
            lib::placeBox(*box, ReferencePoint::TopLeft, 0, 50);
        }

    addButtons(*card, fighter, mode, rewards, link);
    // y grows downwards, so the smallest yMin is the top of the highest button. Without buttons it
    // stays at 740 and the rest stands on that line.
    double bottom = kButtonsBottom;
    for (const auto& [_, button] : card->buttons)
        bottom = std::min(bottom, lib::shownBox(*button->group).yMin);
    if (recruit) {
        // The chance is rounded down: 0.257 shows as 25%. The offset of 145 is half of a button
        // and its gap, so with two buttons the texts stand over their centres at 111 and 401: the
        // chance over recruiting, 100% over bribing.
        const double chance = game_.getChanceToConvinceOpponent(fighter);
        const std::pair<std::string, double> chances[] = {
            {std::to_string(jf::floorToInt(100 * chance)) + "%", kCentre - 145}, {"100%", kCentre + 145}};
        for (const auto& [text, x] : chances) {
            auto t = d.newText(card->group.get(), {.text = text, .fontSize = 40});
            lib::placeBox(*t, ReferencePoint::BottomCenter, x, bottom);
        }
        // A recruit's card ends here, without gloves, graph or stats.
        return card;
    }
    bottom = addGloves(*card, fighter, bottom);
    addGraphAndStats(*card, fighter, bottom);
    return card;
}

void OpponentCards::addButtons(Card& card, const json& fighter, const Mode& mode, const json& rewards,
                               const std::shared_ptr<lib::BoxLink>& link) {
    auto infos = buttonsFor(fighter, mode);
    // An empty list must stop here: the size is unsigned, so size less 1 would wrap to a huge
    // number.
    if (infos.empty()) return;
    // Two buttons need 2 * 280 + 10 = 570, so the row starts at 256 - 285 = -29 and reaches 29
    // past each edge of the card.
    const double rowW = infos.size() * kButtonW + (infos.size() - 1) * kGap;
    double x = kCentre - rowW / 2;
    for (auto& info : infos) {
        auto options = info.graphicParams;
        options.width = kButtonW;
        // The card owns the target and the target owns the button, so the button's handler keeps
        // only a weak pointer; a strong one would form a ring that is never freed. Once the target
        // is gone, a tap does nothing.
        auto target = std::make_shared<matchmaking::CardButton>(
            matchmaking::CardButton{nullptr, fighter, rewards, info.params});
        auto button = lib::newGameButton(
            gg_, gg_.Localizer.localize(info.name),
            [this, weak = std::weak_ptr(target), callback = info.callback, link](lib::GameButton&) {
                auto target = weak.lock();
                if (!target) return;
                gg_.toolkit.sounds().Play("decide");
                if (gg_.Tutorial) gg_.Tutorial->removeArrow();
                // The card of this button closes, whichever card was opened last.
                if (callback && callback(*target)) {
                    // Reached only when the callback returned true; a false result or an empty
                    // callback leaves the card open. last_ is cleared only while it still names
                    // this box, because the callback may have opened another card.
                    auto box = link->get();
                    if (box && last_.lock() == box) last_.reset();
                    if (box && !box->isAlreadyBeingClosed) link->close();
                }
            },
            options);
        target->button = button;
        card.targets.push_back(target);
        // Tested once, while the card is built; the button is not updated here afterwards.
        if (info.disabled && info.disabled()) button->disable();
        card.group->insert(button->group);
        lib::placeBox(*button->group, ReferencePoint::BottomLeft, x, kButtonsBottom);
        x += kButtonW + kGap;
        // Keyed by the untranslated name, so getButton finds the button in any language.
        card.buttons[info.name] = button;
    }
}

// Stacks the rows upwards: each stands on bottom, which then moves to that row's top. From 680 a
// row 50 high covers 630 to 680 and the next one ends at 630. The final value is where the graph
// and stats stand; without gloves it is the value passed in.
double OpponentCards::addGloves(Card& card, const json& fighter, double bottom) {
    auto& d = gg_.engine.display();
    const json& look = member1(fighter);
    const json& worn = jf::member(look, "equippedAccessories");
    for (const auto& accessory : worn.is_array() ? worn : json::array()) {
        const auto rarity = jf::text(accessory, "rarity");
        // The rarity marks the gloves to show; an accessory without one gets no row.
        if (!rarity) continue;
        auto row = d.newGroup();
        double x = 0;
        if (auto glove = getPlayerSpecificGloves(gg_, rarity)) {
            row->insert(glove->image);
            scaleToHeight(*glove->image, 50);
            lib::placeBox(*glove->image, ReferencePoint::CenterLeft, 0, 0);
            x = lib::shownBox(*glove->image).xMax;
        }
        const json baseId = jf::member(look, "id");
        if (auto name = lib::MarkupText::New(gg_, GetAccessoryName(gg_, baseId, accessory),
                                             {.width = kWidth, .fontSize = 30})) {
            row->insert(name->group);
            lib::placeBox(*name->group, ReferencePoint::CenterLeft, x, 0);
        }
        // The handler copies the id and the accessory, because the loop's own values are gone when
        // the tap comes.
        auto button = lib::newButtonEx(
            gg_, row, {.onViewEvent = lib::ButtonViewEvent::NoEffect},
            [this, baseId, accessory](lib::ButtonEx&) { rareglovedetail::open(gg_, baseId, accessory); });
        card.group->insert(button->group);
        lib::placeBox(*button->group, ReferencePoint::BottomLeft, 0, bottom);
        bottom = lib::shownBox(*button->group).yMin;
    }
    return bottom;
}

void OpponentCards::addGraphAndStats(Card& card, const json& fighter, double bottom) {
    // The graph ends at the centre line and the stats begin there, both standing on the same
    // bottom, so each keeps its half of the card even when the stats are left out.
    auto graph = graphfightingskills::newSkillGraph(gg_, jf::member(fighter, "fightingSkills"),
                                                    {.bWithSmallFrame = true});
    card.group->insert(graph->group);
    lib::placeBox(*graph->group, ReferencePoint::BottomRight, kCentre, bottom);
    if (const json* physical = jf::find(fighter, "physicalData"); physical && physical->is_object()) {
        auto stats = StatsBox::New(gg_, json());
        // The same values serve as current and as limit, since the fighter record is read for one
        // set only.
        stats->Update({{"current", *physical}, {"limit", *physical}});
        card.group->insert(stats->group);
        lib::placeBox(*stats->group, ReferencePoint::BottomLeft, kCentre, bottom);
    }
}

void OpponentCards::onOpened(const std::shared_ptr<Card>& card, const json& fighter, const Mode& mode) {
    if (isMode(mode, "PossibleApprentice") && gg_.Tutorial) {
        std::weak_ptr<Card> weak = card;
        // The callback tops up the reserve, shows the reward, then points the arrow at the bribe
        // button. The card is held weakly and Tutorial is tested again because either may be gone
        // by the time the rewards pop-up is done.
        gg_.Tutorial->is("1stRecruitChance", [this, weak] {
            game_.Player_AddGoldReserveForBribe();
            rewards::open(gg_, game_, gg_.Localizer.localize("You Got"), {{"gold", 1}}, [this, weak] {
                auto card = weak.lock();
                if (!card || !gg_.Tutorial) return;
                if (auto* bribe = card->getButton("Bribe _Button")) gg_.Tutorial->putArrow(*bribe->group);
            });
        });
    } else if (isMode(mode, "SC") && !game_.Player_isWorthToAddApprentice(fighter)) {
        // The condition is the one by which buttonsFor leaves out the fight button, so this notice
        // tells the player why it is absent.
        if (auto text = lib::MarkupText::New(gg_, gg_.Localizer.localize("Not Strong Enough"),
                                             {.width = kWidth, .fontSize = 40}))
            lib::notificationdialog::open(gg_, text->group);
    }
}

std::shared_ptr<lib::ModalDialogBox> OpponentCards::openOpponentDataDialog(const json& fighter,
                                                                           const Mode& mode,
                                                                           const json& rewards,
                                                                           Options options) {
    // The buttons need the box to close it, but the box needs the finished card; the link is
    // handed out empty and set below.
    auto link = std::make_shared<lib::BoxLink>();
    auto card = build(fighter, mode, rewards, link);
    lib::ModalDialogBoxOptions o;
    o.bEnableCancelWithBGMask = false;
    o.bEnableCancelWithFrame = false;
    o.bg_alpha = options.bg_alpha;
    o.bPerformGCWhenClosed = true;
    o.onClosed = std::move(options.onClosed);
    o.eventToClose = options.eventToClose;
    o.bDisableCancelButton = options.bDisableCancelButton;
    // The zoom point needs both coordinates; one alone is ignored.
    if (options.cx && options.cy) o.animationCenter = platform::Point{*options.cx, *options.cy};
    // The tutorial arrow may point at a button of this card, so it goes when the card starts to
    // close.
    o.closing = [this] {
        if (gg_.Tutorial) gg_.Tutorial->removeArrow();
    };
    std::weak_ptr<Card> weak = card;
    // fighter and mode are copied because the handler can run after the caller's references have
    // ended.
    o.onOpened = [this, weak, fighter, mode] {
        if (auto card = weak.lock()) onOpened(card, fighter, mode);
    };
    auto box = lib::newModalDialogBox(gg_, card->group, std::move(o));
    link->set(box);
    // onOpened and open_ hold the card weakly, so attaching it to the box's group ties its life to
    // the dialog.
    box->group->attach(card);
    // Entries of destroyed boxes are dropped at each opening, which keeps the list from growing.
    std::erase_if(open_, [](const auto& entry) { return entry.first.expired(); });
    open_.emplace_back(box, card);
    last_ = box;
    if (gg_.Tutorial) gg_.Tutorial->is("1stViewOpponent");
    return box;
}

// Compares addresses after locking, so an expired entry never matches; a box that is already gone
// yields null even if it is still held somewhere.
std::shared_ptr<Card> OpponentCards::cardOf(const lib::ModalDialogBox& box) const {
    for (const auto& [weak, card] : open_)
        if (auto b = weak.lock(); b.get() == &box && !b->isGone()) return card.lock();
    return nullptr;
}

} // namespace profile::opponent
