/*
 * Lets the player pick a base character from a carousel. On the first entry the selectable ids go
 * to a CardBuilder, which makes a card and its record per frame while a mask is up; showCarousel
 * then swaps the mask for the carousel. Later entries find the carousel and merely enable it.
 * Picks and highlights come back as positions counted from 1, which index records_, so records and
 * cards must stay in the same order. The flavour decides what is handed on and which extras
 * appear.
 */
#include "charactercreation/cards.h"
#include "charactercreation/screens.h"
#include "game/game.h"
#include "game/jsonfields.h"
#include "lib/coverflow.h"
#include "platform/platform.h"
#include "profile/graphfightingskills.h"

namespace charactercreation {

namespace {

using nlohmann::json;
namespace jf = game::jsonfields;

// The roster of base characters: its cards are built one per frame behind a loading icon the first time it
// is entered, and kept while the screen stays created.
class RosterScreen final : public FlowScreen {
public:
    RosterScreen(const Context& c, RosterFlavour flavour)
        : FlowScreen(c, flavour.titleAt, flavour.footer), flavour_(std::move(flavour)) {}

    void createScene(const platform::SceneEvent&) override {
        // The stats' team is wrapped in a small record so that firstMember can read it. Without a
        // team the member is null.
        if (flavour_.startAtOwnCharacter) {
            const json team = firstMember({{"team", ctx.game.Player_GetPlayerStats("team")}});
            ownCharacter_ = jf::idText(jf::member(team, "id"));
        }
        background(flavour_.backgroundKey);
        titleBar("Character Select");
        makeFooter();
        if (flavour_.skillGraph) {
            // The graph starts with the player's current skills; highlight() changes it once a
            // carousel exists.
            graph_ =
                profile::graphfightingskills::New(gg, ctx.game.Player_GetCurrentFightingSkills().toJson(),
                                                  {.graphScaleStep = 15, .nGraphMaxSpidars = 3});
            view().insert(graph_.group);
            auto& d = display();
            lib::placeBox(*graph_.group, platform::ReferencePoint::BottomLeft, d.screenOriginX(),
                          d.screenOriginY() + d.actualContentHeight());
        }
    }

    void willEnterScene(const platform::SceneEvent& e) override {
        if (flavour_.headerOff && gg.SetHeaderMode) gg.SetHeaderMode(false);
        auto& d = display();
        // A mask is needed only while there is no carousel. It is either a half-transparent black
        // cover with the icon on it, or the icon alone with a touch listener of its own.
        if (!carousel_) {
            if (flavour_.mask) {
                mask_ = d.newGroup();
                lib::newScreenCover(d, mask_.get(), {0, 0, 0, 128});
                mask_->insert(lib::newLoadingIcon(gg));
            } else {
                mask_ = lib::newLoadingIcon(gg);
                mask_->addTouchListener([](const platform::TouchEvent&) { return true; });
            }
            view().insert(mask_);
        }
        // Read by showCarousel alone, so it has no effect on a later entry, when the carousel
        // already exists.
        initialIdx_ = static_cast<int>(jf::integer(e.params, "initialIdx").value_or(1));
        if (footer) footer->group()->toFront();
        // Raised after the footer, so the full cover lies over it as well.
        if (mask_ && flavour_.mask) mask_->toFront();
        enableFooter(true, e.params);
    }

    void enterScene(const platform::SceneEvent&) override {
        purge(flavour_.purgeOnEntry);
        if (carousel_) {
            carousel_->enable();
            removeMask();
        } else {
            buildCards();
        }
    }

    void exitScene(const platform::SceneEvent&) override {
        enableFooter(false);
        if (carousel_) carousel_->disable();
        // Cards half built are dropped: the next entry builds them all again.
        builder_.reset();
    }

private:
    // The maker runs over later frames and keeps a reference to the roster, so the roster must
    // stay in place until the builder has finished or is dropped.
    void buildCards() {
        const json& roster = ctx.game.GetBaseMorvaneCharacters();
        auto keys = selectableKeys(gg, roster);
        // Records left from an interrupted build would shift the positions against the new cards.
        records_.clear();
        builder_ = std::make_unique<CardBuilder>(
            gg, keys,
            [this, &roster](const std::string& key) -> std::shared_ptr<platform::DisplayObject> {
                const json* record = jf::find(roster, key);
                // Null makes the builder drop the key. No record is added either, so cards and
                // records still match.
                if (!record) return nullptr;
                // "Properties" carries the whole record with its skills reduced, and the look is
                // its first team member. "teamMember" carries just that member, which is itself
                // the look.
                json value = flavour_.handover == Handover::Properties ? withBaseSkills(*record)
                                                                       : firstMember(*record);
                const auto look = game::AppearanceData::fromJson(
                    flavour_.handover == Handover::Properties ? firstMember(value) : value);
                auto card = newFighterCard(gg, ctx.rules, look, "catalog", 600, 800, flavour_.cardScale);
                view().insert(card);
                records_.push_back({key, std::move(value)});
                return card;
            },
            [this](CardBuilder::Cards cards) { showCarousel(std::move(cards)); });
    }

    void showCarousel(CardBuilder::Cards cards) {
        removeMask();
        // The player's own character, when wanted and found, wins over the index from the
        // parameters. Found at records_[3], it gives start 4, since the carousel counts from 1.
        int start = initialIdx_;
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (flavour_.startAtOwnCharacter && records_[i].key == ownCharacter_)
                start = static_cast<int>(i) + 1;
        auto& d = display();
        carousel_ = lib::coverflow::New(
            gg, &view(), std::move(cards), [this](int i) { highlight(i); }, [this](int i) { select(i); },
            start);
        carousel_->group->setY(flavour_.carouselOnScreenEdge ? d.screenOriginY() + d.actualContentHeight()
                                                             : d.contentHeight());
        // enterScene has already run by now and found no carousel to enable, so it is done here.
        carousel_->enable();
        toFront();
        // Raised after the general reordering, so the graph is not left beneath the new carousel.
        if (graph_.group) graph_.group->toFront();
    }

    // May be called without a mask; resetting the pointer makes a second call do nothing.
    void removeMask() {
        if (mask_) mask_->removeSelf();
        mask_.reset();
    }

    // Does nothing in a flavour without the graph, or for a position outside the records.
    void highlight(int index) {
        if (!graph_.graph || index < 1 || index > static_cast<int>(records_.size())) return;
        graph_.Update(jf::member(records_[static_cast<std::size_t>(index - 1)].value, "fightingSkills"));
    }

    void select(int index) {
        if (index < 1 || index > static_cast<int>(records_.size())) return;
        const auto& card = records_[static_cast<std::size_t>(index - 1)];
        // With this handover the carousel is shut at the first pick, ahead of exitScene;
        // enterScene opens it again.
        if (flavour_.handover == Handover::TeamMember) carousel_->disable();
        // Editable characters go through the face choice first, the others straight to the
        // preview.
        const bool editable = isEditable(gg, card.key);
        const char* key = flavour_.handover == Handover::Properties ? "Properties" : "teamMember";
        go(editable ? flavour_.faceScene : flavour_.previewScene,
           {{"from", flavour_.scene}, {key, card.value}});
    }

    struct Entry {
        std::string key;
        json value; // what the card hands on
    };

    RosterFlavour flavour_;
    // Stays empty unless the flavour starts at the player's own character.
    std::string ownCharacter_;
    int initialIdx_ = 1;
    // Position i in the carousel belongs to records_[i - 1].
    std::vector<Entry> records_;
    // Dropping it ends a build in progress, which exitScene relies on.
    std::unique_ptr<CardBuilder> builder_;
    std::shared_ptr<lib::Coverflow> carousel_;
    std::shared_ptr<platform::Group> mask_;
    profile::graphfightingskills::FramedGraph graph_;
};

} // namespace

void registerRoster(const Context& c, RosterFlavour flavour) {
    // Copied before the flavour is moved into the lambda below.
    const std::string name = flavour.scene;
    c.gg.engine.scenes().registerScene(
        name, [c, flavour = std::move(flavour)] { return std::make_unique<RosterScreen>(c, flavour); });
}

} // namespace charactercreation
