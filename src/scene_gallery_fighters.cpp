/*
 * Fills four gallery pages with one fighter's picture, stats, skill graphs and profile boxes,
 * handing the same few JSON records to the profile widgets. The State constructor settles once
 * whose data is shown, the player's or a sample; pages() then makes the page groups, loads the
 * character data if it is missing and lets fill() run one builder per page body. Button callbacks
 * reach the current widgets through State, so the views object must outlive the pages it returned.
 * The character data has to be in place before fill(), since the picture page checks for it only
 * while it is being built.
 */
#include "scene_gallery_fighters.h"

#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/markuptext.h"
#include "lib/ui.h"
#include "profile/accessory.h"
#include "profile/charactericon.h"
#include "profile/compare.h"
#include "profile/detailedfightingskills.h"
#include "profile/facebookpicture.h"
#include "profile/fightingskills.h"
#include "profile/fpi.h"
#include "profile/globalvalues.h"
#include "profile/graphfightingskills.h"
#include "profile/large_character.h"
#include "profile/name.h"
#include "profile/physical.h"
#include "profile/rareglovedetail.h"
#include "profile/raregloves.h"
#include "profile/skillplate.h"
#include "profile/stats.h"
#include "profile/training.h"
#include "profile/winlose.h"

#include <cstdio>

namespace app {

using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;
namespace graph = profile::graphfightingskills;

namespace {

// The identifier is the bare id, so red and white shirts both carry "tshirt" and differ only in
// their variation.
json accessory(const char* id, const char* variation) {
    return {{"id", id}, {"variation", variation}, {"identifier", id}};
}

// The training view of values at half their limits, Stamina rising and Defense falling.
json sampleTraining() {
    json v = {{"current", {{"self", json::object()}}},
              {"limit", {{"self", json::object()}}},
              {"trainingRate", json::object()},
              {"remainingRate", json::object()},
              {"min", json::object()}};
    // One number per stat yields three entries. Stamina 320 gives a limit of 320, a current value
    // of 192 (0.6) and a minimum of 128 (0.4), so every current value lies between its minimum and
    // its limit.
    const std::pair<const char*, double> values[] = {
        {"Stamina", 320}, {"Standing Strength", 260}, {"Ground Strength", 180}, {"Defense", 140}};
    for (const auto& [name, limit] : values) {
        v["current"]["self"][name] = limit * 0.6;
        v["limit"]["self"][name] = limit;
        v["min"][name] = limit * 0.4;
    }
    // Only Stamina and Defense get rates, one positive and one negative; the two strengths have no
    // entry at all. These are also the two stats that statsAndMoves() draws as single bars, so
    // with the sample both directions can be seen.
    v["trainingRate"]["Stamina"] = 40;
    v["remainingRate"]["Stamina"] = 30;
    v["trainingRate"]["Defense"] = -20;
    v["remainingRate"]["Defense"] = -12;
    return v;
}

// Only Boxing and Karate vary between calls. The sample fighter uses 180 and 140 and the opponent
// in boxes() uses 120 and 200, so in the comparison each side leads in one skill while all the
// other values are equal.
json sampleFight(double boxing, double karate) {
    return {
        {"fightingSkills",
         {{"self",
           {{"Boxing", boxing}, {"KungFu", 90}, {"Wrestling", 120}, {"Jujutsu", 60}, {"Karate", karate}}},
          {"bonus", {{"Boxing", 24}}},
          {"apprentice", {{"KungFu", 30}, {"Karate", 12}}}}},
        {"physicalData",
         {{"self", {{"Stamina", 190}, {"Standing Strength", 150}, {"Ground Strength", 110}, {"Defense", 80}}},
          {"bonus", {{"Defense", 15}}}}}};
}

// Stands in for a gym view that has no "max": every physical stat gets an entry of 1, so a reader
// finds a number for each name in game::PhysicalData.
json gymOfOnes() {
    json max = json::object();
    for (const auto name : game::PhysicalData)
        max[std::string(name)] = 1;
    return {{"max", max}};
}

} // namespace

GalleryFighter galleryFighter(game::Model* model) {
    GalleryFighter f;
    const game::Appearance* member = model ? model->player()._GetMember(1) : nullptr;
    if (member && !member->id().is_null()) {
        auto& player = model->player();
        f.own = true;
        f.look = member->data();
        f.skills = player.GetFightingSkills().toJson();
        f.training = player.GetCurrentTrainingData().toJson();
        f.gym = player.GetGymList();
        f.fight = player.GetFightParameters().toJson();
        f.record = player.GetPlayerStats();
    } else {
        f.look = {"pc_box",
                  {accessory("head_a", "head02"), accessory("hair_short", "black"),
                   accessory("tshirt", "red"), accessory("trunks", "blue"),
                   accessory("common_gloves", "lv1")}};
        f.fight = sampleFight(180, 140);
        // The skills are taken out of the fight record, so the graphs and the comparison box show
        // the same numbers for the sample.
        f.skills = f.fight["fightingSkills"];
        f.training = sampleTraining();
        // The record holds the physical values flat, without the "self" level that the fight
        // record has around them.
        f.record = {{"physicalData", f.fight["physicalData"]["self"]},
                    {"winlose", {{"SF", {{"win", 12}, {"lose", 4}}}, {"LG", {{"win", 3}, {"lose", 1}}}}},
                    {"achievements",
                     {{"trophies",
                       {{"box_01", {{"received", true}}},
                        {"box_03", {{"received", true}}},
                        {"kar_02", {{"received", true}}}}}}}};
    }
    // On the sample path gym is still null here; contains() answers false for a null value instead
    // of throwing, so that case gets the default too.
    if (!f.gym.contains("max")) f.gym = gymOfOnes();
    return f;
}

// Holds references to gg and model, which must outlive it, and the widgets that button callbacks
// need later.
struct GalleryFighterViews::State {
    State(lib::GameGlobal& gg, game::Model& model) : gg(gg), model(model), fighter(galleryFighter(&model)) {}

    lib::GameGlobal& gg;
    game::Model& model;
    // Filled once in the constructor, so a change to the player's fighter shows up only in a new
    // views object; calling fill() again redraws these same records.
    GalleryFighter fighter;
    // Initialised from the member model, which must therefore stay declared above it.
    const game::AccessoryDatabase& rules = model.accessories();
    std::vector<std::shared_ptr<Group>> pages;
    // Kept apart from the pages so that fill() can empty the content without touching what the
    // page maker put around it. Index i here belongs to builder i in fill().
    std::vector<std::shared_ptr<Group>> bodies; // the pages' content
    // The picture, the recruit graph and the FPI view are kept because their buttons look them up
    // at the moment of the press; after a refill the buttons act on the new objects.
    std::shared_ptr<profile::FighterPicture> picture;
    std::shared_ptr<graph::ApprenticeGraph> recruit;
    std::shared_ptr<profile::FPIView> fpi;
    bool tryingOn = false;

    platform::Display& d() { return gg.engine.display(); }

    // Returns the text so that a page can use it as a status line: it starts blank and a callback
    // that holds the pointer rewrites it.
    std::shared_ptr<platform::Text> caption(Group& page, const std::string& text, double x, double y) {
        auto t = d().newText(&page, {.text = text, .x = x, .y = y, .fontSize = 16});
        t->setTextColor({255, 240, 160, 255});
        return t;
    }
    template <class T>
    T put(Group& page, T object, double x, double y, double scale = 1) {
        // The scale is set before the box is placed, because scaling afterwards could move the
        // corner away from (x, y). The object is dereferenced unchecked, so test a factory result
        // that may be null before passing it in.
        page.insert(object);
        object->setScale(scale);
        lib::placeBox(*object, ReferencePoint::TopLeft, x, y);
        return object;
    }
    // Sets the group's own origin to (x, y), whereas put() places the top-left corner of the box,
    // so the coordinates of the two can't be swapped freely.
    void button(Group& page, const std::string& label, double x, double y, std::function<void()> onPress) {
        auto b = lib::newGameButton(
            gg, label, [onPress = std::move(onPress)](lib::GameButton&) { onPress(); }, {.height = 24});
        page.insert(b->group);
        b->group->setPosition(x, y);
    }
    // Fills the pages anew.
    void fill() {
        // The order must match the titles in pages(). The loop stops at the shorter of the two
        // lists, so a fifth title without a builder would give a page with an empty body.
        const std::function<void(Group&)> builders[] = {
            [this](Group& g) { pictures(g); }, [this](Group& g) { statsAndMoves(g); },
            [this](Group& g) { graphs(g); }, [this](Group& g) { boxes(g); }};
        for (std::size_t i = 0; i < bodies.size() && i < std::size(builders); ++i) {
            auto& body = *bodies[i];
            // Counts on removeSelf() lowering numChildren() by one each time; going from the last
            // child down avoids shifting the others. On the first fill the body is empty and the
            // loop does nothing.
            while (body.numChildren() > 0)
                body.child(body.numChildren() - 1)->removeSelf();
            builders[i](body);
        }
    }

    // The downloaded character data and the accessory database, as the start-up's last stages load them.
    void load() {
        // The globals must come first, because InitCharacterData() is called only if they brought
        // the character base. If they did not, the model is left alone and the picture page shows
        // its notice.
        profile::LoadGameGlobals(gg, gg.folders.cdnDataBaseLocation);
        if (haveCharacters()) model.InitCharacterData();
    }
    bool haveCharacters() const {
        // One id, the sample fighter's own, answers for the whole set; the other fighters' ids are
        // not checked.
        return gg.clientCharacterBase && gg.clientCharacterBase->contains("pc_box");
    }

    void pictures(Group& page) {
        // Returning here leaves picture null, which is harmless to the callbacks because the two
        // buttons that use it are not made either.
        if (!haveCharacters()) {
            caption(page, "No character data yet: a start of the game downloads it", 320, 480);
            return;
        }
        const auto& look = fighter.look;
        caption(page, fighter.own ? "your fighter" : "a sample fighter (you have none yet)", 130, 85);
        picture = profile::FighterPicture::New(gg, rules, nullptr, look);
        put(page, picture->group, 10, 100, 0.6);
        const std::pair<const char*, platform::Point> kinds[] = {{"face", {270, 100}}, {"icon", {440, 100}}};
        for (const auto& [kind, at] : kinds) {
            put(page, profile::FighterPicture::New(gg, rules, nullptr, look, kind)->group, at.x, at.y);
            caption(page, kind, at.x + 75, at.y + 172);
        }
        put(page, profile::FighterPicture::New(gg, rules, nullptr, look, "home")->group, 262, 300, 0.33);
        caption(page, "home", 350, 575);
        put(page, profile::FighterPicture::New(gg, rules, nullptr, look, "catalog")->group, 460, 300, 0.45);
        caption(page, "catalog", 530, 565);
        button(page, "Try on", 90, 620, [this] {
            // The other T-shirt of the set, on the picture's own list.
            std::string worn;
            // The worn shirt is read on every press, so the button toggles: red gives white, while
            // white, another colour or no shirt at all gives red. If the list held several shirts,
            // the last would decide.
            for (const auto& item : picture->equippedAccessories)
                if (game::jsonfields::text(item, "id") == "tshirt")
                    worn = game::jsonfields::text(item, "variation").value_or("");
            picture->EquipAccessoryLocal(accessory("tshirt", worn == "red" ? "white" : "red"));
        });
        button(page, "Take off", 220, 620,
               [this] { picture->RemoveAccessoryLocal(accessory("tshirt", "")); });
        caption(page, "tries on and off on the picture only", 160, 655);
        // The fighter's icon, then the other authored fighters in a look of their own.
        std::vector<game::AppearanceData> icons = {look};
        const std::pair<const char*, std::vector<json>> others[] = {
            {"pc_box",
             {accessory("head_a", "head01"), accessory("hair_short", "brown"), accessory("tshirt", "red")}},
            {"pc_kar", {accessory("head_a", "head03"), accessory("tshirt", "white")}},
            {"pc_jiu",
             {accessory("head_f", "head01"), accessory("hair_long", "brown"),
              accessory("sports_top", "blue")}},
            {"pc_lch", {accessory("mask_lucha", "gold")}}};
        // Skips the entry with the shown fighter's id and stops at four icons. For "pc_box" the
        // other three follow; for an id outside this table the first three are taken and "pc_lch"
        // is dropped.
        for (const auto& [id, worn] : others)
            if (icons.size() < 4 && look.id != id) icons.push_back({id, worn});
        double x = 20;
        for (const auto& member : icons) {
            // x advances even when no icon could be made, so a missing one leaves a gap and the
            // rest keep their places at 20, 170, 320 and 470.
            if (auto icon = profile::FighterIcon::New(gg, nullptr, member)) put(page, icon->group, x, 700);
            x += 150;
        }
        caption(page, "icons of the four fighters", 320, 845);
    }

    void statsAndMoves(Group& page) {
        // Made before the window because the window's callback captures it; the captured pointer
        // keeps the text alive after this method returns.
        auto status = caption(page, "", 320, 880);
        auto window = profile::newStatsWindow(
            gg, fighter.gym, [status] { status->setText("STATS: the training screen opens here"); });
        window.Update(fighter.training);
        put(page, window.window->group, 20, 90);
        caption(page, "stats box (hold to collapse)", 150, 270);
        double y = 300;
        for (const char* stat : {"Stamina", "Defense"}) {
            auto bar = profile::ValueBar::New(gg, stat, 260, 22);
            const auto in = profile::BarInputs::of(fighter.training, stat);
            // Each bar is scaled to its own stat's limit. A limit below 1, such as 0, is raised to
            // 1, so update() is never given a zero scale.
            bar->update(fighter.training, std::max(1.0, in.limit), std::max(1.0, in.limit));
            put(page, bar->group, 300, y);
            char text[64];
            // Read after update(), when the bar holds its values. The casts cut off decimals, so
            // 192.7 is written as 192.
            std::snprintf(text, sizeof text, "%s %d/%d", stat, static_cast<int>(bar->current),
                          static_cast<int>(bar->potential));
            caption(page, text, 430, y + 34);
            y += 60;
        }
        // A move of each plate: levels 5 and 2 of a skill, an experience and a money move.
        const json& table = model.displayTable("moveClient");
        // The ids drive the outer loop, so the plates follow this list and not the table's order.
        // An id that the table lacks is skipped, and a table that is not an array gives no plates.
        std::vector<json> moves;
        for (const char* id : {"box_05", "kar_02", "exp_03", "dol_01"})
            for (const auto& row : table.is_array() ? table : json::array())
                if (game::jsonfields::text(row, "id") == id) moves.push_back(row);
        // Two columns, counted over the moves found, so a skipped id leaves no hole. The fourth
        // plate, i = 3, lands in column 1 of row 1, at x = 325 and y = 560.
        for (std::size_t i = 0; i < moves.size(); ++i)
            put(page, profile::SkillPlate::New(gg, moves[i])->group, 20 + 305.0 * (i % 2),
                430 + 130.0 * (i / 2), 0.47);
        const json glove = {{"id", "uncommon_gloves"},
                            {"variation", "lv2"},
                            {"rarity", "uncommon+"},
                            {"booster", {{"Boxing", 28}, {"Defense", 12}, {"EXP", 1.1}}}};
        const json baseId = fighter.look.id;
        auto name = lib::MarkupText::New(gg, profile::GetAccessoryName(gg, baseId, glove), {.fontSize = 24});
        if (name) put(page, name->group, 20, 700);
        if (auto stars = profile::GetAccessoryStars(gg, glove)) put(page, stars, 20, 735);
        if (auto picture = profile::getPlayerSpecificGloves(gg, "uncommon+"))
            put(page, picture->image, 150, 725, 0.6);
        // The id and the glove are captured by value, since both are locals that are gone by the
        // time the button is pressed.
        button(page, "Glove details", 330, 750,
               [this, baseId, glove] { profile::rareglovedetail::open(gg, baseId, glove); });
        put(page, profile::FacebookPicture::New(gg, json(), 90, 90), 470, 700);
        caption(page, "friend picture", 515, 800);
    }

    void graphs(Group& page) {
        auto window = graph::NewCollapsible(gg, fighter.skills);
        put(page, window.window->group, 20, 90);
        caption(page, "tap: details; hold: collapse", 170, 400);
        // The framed details grow to their full size about their centre: a holder makes them smaller.
        auto holder = d().newGroup(&page);
        holder->insert(graph::newFightingSkillDetails(gg, fighter.skills, {.useRedFrame = true}).group);
        holder->setScale(0.48);
        holder->setPosition(478, 240);
        caption(page, "details, framed", 475, 400);
        // Mixes gains of zero with small and large ones, so the graph shows skills that stay as
        // they are next to skills that grow.
        json adds = {{"Boxing", 0}, {"KungFu", 25}, {"Wrestling", 8}, {"Jujutsu", 0}, {"Karate", 40}};
        recruit = graph::newSkillGraphForAddApprentice(gg, fighter.skills, adds);
        page.insert(recruit->group);
        recruit->group->setPosition(320, 650);
        auto status = caption(page, "", 320, 875);
        button(page, "Recruit", 200, 915, [this, status] {
            // Cleared first, so on a repeated press the word appears again only when this Update()
            // calls back.
            status->setText("");
            recruit->Update([status] { status->setText("recruited"); });
        });
        button(page, "Skip", 440, 915, [this] { recruit->Skip(); });
    }

    void boxes(Group& page) {
        const json opponent = sampleFight(120, 200);
        auto compare = profile::compare::New(gg, fighter.fight, opponent);
        page.insert(compare);
        compare->setPosition(125, 90);
        caption(page, "you | opponent", 125, 82);
        put(page, profile::DetailedFightingSkills::New(gg, fighter.fight)->group, 260, 90, 0.5);
        // A table that can't be loaded becomes an empty array, and the titles box is built from
        // that.
        const json titles = gg.json.loadDefault(profile::FightingSkillTitles::kTable).value_or(json::array());
        put(page, profile::FightingSkillTitles::New(gg, titles, fighter.record)->group, 260, 250, 0.5);
        auto status = caption(page, "", 320, 880);
        fpi = profile::newFPIView(gg, "", 230, platform::Color{20, 30, 60, 255},
                                  [status] { status->setText("FPI: the shop opens here"); });
        put(page, fpi->group, 20, 520);
        fpi->org_x = 20;
        // The sample fight has no "_FPI", so the view starts at 1234; a fighter whose record has
        // the field starts at its own value.
        fpi->Set(fighter.fight.value("_FPI", 1234));
        // Adds to the number shown at the time of the press: 1234 becomes 1484.
        button(page, "+250", 320, 545, [this] { fpi->Set(fpi->shown() + 250); });
        // A missing name and an empty one are treated alike. The sample record has none, so it
        // takes the fallback.
        const auto name = game::jsonfields::text(fighter.record, "name");
        put(page, profile::name::New(gg, name && !name->empty() ? *name : "Rocky"), 375, 525);
        // Passes the "self" values alone, without the bonus, in the same flat shape as the player
        // record.
        if (auto physical =
                profile::PhysicalView::New(gg, {{"physicalData", fighter.fight["physicalData"]["self"]}}))
            put(page, physical->group, 20, 600, 0.6);
        if (auto record = profile::winlose::New(gg, fighter.record)) put(page, record, 380, 620);
    }
};

GalleryFighterViews::GalleryFighterViews(lib::GameGlobal& gg, game::Model& model)
    : s_(std::make_unique<State>(gg, model)) {}

// Defined here, where State is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
GalleryFighterViews::~GalleryFighterViews() = default;

// Call it once per object. Pages and bodies are only appended, so a second call would return the
// earlier pages as well, and the four builders would refill the first four bodies and leave the
// new ones empty.
std::vector<std::shared_ptr<Group>> GalleryFighterViews::pages(const PageMaker& newPage) {
    auto& s = *s_;
    for (const char* title : {"Fighter picture", "Stats, moves, gloves", "Skill graphs", "Profile boxes"}) {
        auto page = newPage(title);
        // Over the backdrop, under the header.
        s.bodies.push_back(s.d().newGroup());
        page->insert(1, s.bodies.back());
        s.pages.push_back(page);
    }
    // Comes before fill(), whose builders read the character base, and is skipped when the base is
    // already there.
    if (!s.haveCharacters()) s.load();
    s.fill();
    return s.pages;
}

} // namespace app
