/*
 * Shows the handed-over character once per face preset and passes the picked version on to the
 * preview. The data arrives either as a whole record ("Properties") or as a single look
 * ("teamMember"), and leaves in the same shape under the same key. Cards and their values are
 * prepared together in createScene, so a pick is just a lookup by position. The carousel takes
 * input between enterScene and exitScene. The preset map is made by the first screen created and
 * shared by later ones.
 */
#include "charactercreation/backbutton.h"
#include "charactercreation/cards.h"
#include "charactercreation/screens.h"
#include "game/jsonfields.h"
#include "lib/coverflow.h"
#include "platform/platform.h"

namespace charactercreation {

namespace {

using nlohmann::json;
namespace jf = game::jsonfields;

// The face presets of the chosen character, one card each, made when the screen is created.
class FaceScreen final : public FlowScreen {
public:
    FaceScreen(const Context& c, FaceFlavour flavour, std::shared_ptr<const PresetMap> presets)
        : FlowScreen(c, flavour.titleAt, flavour.footer), flavour_(std::move(flavour)),
          presets_(std::move(presets)) {}

    // The character must arrive in the event's parameters. A character without presets gives an
    // empty carousel, and select() then ignores whatever index it is given.
    void createScene(const platform::SceneEvent& e) override {
        auto& d = display();
        background("scene_face");
        const bool whole = flavour_.handover == Handover::Properties;
        const json handed = jf::member(e.params, whole ? "Properties" : "teamMember");
        const auto look = game::AppearanceData::fromJson(whole ? firstMember(handed) : handed);
        std::vector<std::shared_ptr<platform::DisplayObject>> cards;
        for (const auto& preset : presets_->presetsOf(jf::idText(look.id))) {
            const auto dressed = withPreset(ctx.game, look, preset);
            // Each card gets its own clone. For a whole record the first team member alone is
            // replaced, so skills and other fields travel on unchanged; otherwise the dressed look
            // is the entire value.
            json value = lib::TableClone(handed);
            if (whole) {
                value["team"][0] = dressed.toJson();
            } else {
                value = dressed.toJson();
            }
            auto card = newFighterCard(gg, ctx.rules, dressed, "face", 600, std::nullopt);
            // The card and its value are added in the same pass, which keeps the carousel's order
            // and values_ in step.
            view().insert(card);
            cards.push_back(card);
            values_.push_back(std::move(value));
        }
        // Without the screen-edge option the carousel's line lies at nine tenths of the content
        // height, for example 900 of 1000.
        const double bottom = flavour_.carouselOnScreenEdge ? d.screenOriginY() + d.actualContentHeight()
                                                            : 0.9 * d.contentHeight();
        carousel_ = lib::coverflow::New(
            gg, &view(), std::move(cards), nullptr, [this](int i) { select(i); },
            static_cast<int>(jf::integer(e.params, "initialIdx").value_or(1)));
        carousel_->group->setY(bottom);
        // Disabled until enterScene, so that no card can be picked while the screen is still
        // coming in.
        carousel_->disable();
        if (flavour_.banner)
            if (auto banner = d.newImage(&view(), "data/ui/battle_banner.png")) {
                banner->setSize(d.actualContentWidth(), banner->height());
                lib::placeBox(*banner, platform::ReferencePoint::TopCenter, d.contentCenterX(), bottom - 32);
            }
        titleBar("Select Face");
        makeFooter();
        if (flavour_.backControl) {
            backControl_ = backbutton::New(gg, jf::text(e.params, "from").value_or(""));
            view().insert(backControl_);
            backControl_->setPosition(d.screenOriginX(), d.screenOriginY());
        }
        toFront();
    }

    void willEnterScene(const platform::SceneEvent& e) override {
        enableFooter(true, e.params);
        if (footer) footer->group()->toFront();
    }

    void enterScene(const platform::SceneEvent&) override {
        carousel_->enable();
        purge(flavour_.purgeOnEntry);
    }

    void exitScene(const platform::SceneEvent&) override {
        enableFooter(false);
        carousel_->disable();
    }

private:
    // The carousel counts from 1, so index 1 picks values_[0]. An index outside the list is
    // ignored.
    void select(int index) {
        if (index < 1 || index > static_cast<int>(values_.size())) return;
        const char* key = flavour_.handover == Handover::Properties ? "Properties" : "teamMember";
        go(flavour_.previewScene,
           {{"from", flavour_.scene}, {key, values_[static_cast<std::size_t>(index - 1)]}});
    }

    FaceFlavour flavour_;
    std::shared_ptr<const PresetMap> presets_;
    // What the cards hand on, in card order.
    std::vector<json> values_;
    std::shared_ptr<lib::Coverflow> carousel_;
};

} // namespace

void registerFace(const Context& c, FaceFlavour flavour) {
    // The name is copied first because the flavour is moved into the lambda in the same call that
    // takes the name.
    const std::string name = flavour.scene;
    // A shared slot for the map, held by the factory. It stays empty until the first creation, and
    // a change to gg.presetHead after that does not reach the map.
    auto presets = std::make_shared<std::shared_ptr<const PresetMap>>();
    c.gg.engine.scenes().registerScene(name, [c, flavour = std::move(flavour), presets] {
        if (!*presets) {
            auto& gg = c.gg;
            // Falls back to the built-in table when downloaded presets are wanted but none are
            // there.
            const json table =
                flavour.downloadedPresets && gg.presetHead ? *gg.presetHead : builtInPresets(gg);
            *presets = std::make_shared<const PresetMap>(gg, table);
        }
        return std::make_unique<FaceScreen>(c, flavour, *presets);
    });
}

} // namespace charactercreation
