/*
 * Registers the demo's roster, face and confirmation screens as flavours of the shared ones, all
 * without a footer. The confirmation stores and dresses the character as it is created, then draws
 * the look read back from the player's stats instead of the one in its params. Its button picks an
 * opponent and hands it to the random encounter. The cards object is captured by reference and
 * must outlive the registered screens.
 */
#include "charactercreation/cards.h"
#include "conference/randomencounter.h"
#include "conference/scene_title.h"
#include "game/game.h"
#include "game/jsonfields.h"
#include "lib/util.h"

namespace conference {

using nlohmann::json;
namespace cc = charactercreation;
namespace jf = game::jsonfields;

namespace {

// The chosen character becomes the fighter at once, wearing the catalogue's demo accessories.
void dress(cc::PreviewScreen& s) {
    auto& game = s.context().game;
    // The character is set first, since the accessories are then equipped on the current fighter.
    // They are listed and created for the id of the chosen look, and one that cannot be created is
    // skipped.
    game.Player_SetCharacter(s.handedOver());
    const std::string base = jf::idText(s.chosenLook().id);
    for (const auto& id : game.Demo_GetDemoAccessoryList(base))
        if (auto accessory = game.Accessory_Create(base, id)) game.Demo_EquipAccessory(*accessory);
}

// One demo opponent, drawn uniformly; the fighter is set up from it for the fight.
void challenge(cc::PreviewScreen& s, profile::opponent::OpponentCards& cards) {
    auto& ctx = s.context();
    s.offerAgain(); // a card closed without fighting leaves the visitor here, to draw again
    const auto drawn = lib::TableRandomPick(ctx.gg.random, ctx.game.Debug_GetDemoNpcList());
    // With no opponents to draw from, nothing opens, but the button has already been offered
    // again.
    if (!drawn) return;
    // This refers into `drawn`, so it lasts only for this call; the encounter keeps its own copy
    // for its later callbacks.
    const json& opponent = drawn->second;
    ctx.game.Demo_OverwriteMe(opponent);
    randomencounter::New(ctx.gg, ctx.game, cards, opponent);
}

} // namespace

void registerCardScreens(const cc::Context& c, profile::opponent::OpponentCards& cards) {
    // With `shown` false, makeFooter() returns before building anything. The face and confirmation
    // screens ask for a back control instead.
    const cc::FooterFlavour none{.shown = false};
    cc::registerRoster(c, {.scene = "conference.scene_morvane",
                           .faceScene = "conference.scene_face",
                           .previewScene = "conference.scene_preview",
                           .titleAt = cc::TitleAt::Content,
                           .footer = none,
                           .carouselOnScreenEdge = true,
                           .purgeOnEntry = {"conference.scene_preview", "conference.scene_face"}});
    cc::registerFace(c, {.scene = "conference.scene_face",
                         .previewScene = "conference.scene_preview",
                         .titleAt = cc::TitleAt::Content,
                         .footer = none,
                         .banner = false,
                         .carouselOnScreenEdge = true,
                         .backControl = true,
                         .purgeOnEntry = {"conference.scene_preview"}});
    cc::registerPreview(c, "conference.scene_preview",
                        {.titleAt = cc::TitleAt::Content,
                         .footer = none,
                         .backControl = true,
                         .onCreate = [](cc::PreviewScreen& s, const json&) { dress(s); },
                         .look =
                             [](cc::PreviewScreen& s, const json&) {
                                 // This depends on onCreate having run: the stats then hold the
                                 // dressed fighter. The team is wrapped under "team" so that
                                 // firstMember() can take its first entry.
                                 return game::AppearanceData::fromJson(cc::firstMember(
                                     json{{"team", s.context().game.Player_GetPlayerStats("team")}}));
                             },
                         .onPress = [&cards](cc::PreviewScreen& s) { challenge(s, cards); },
                         .pressSound = false});
}

} // namespace conference
