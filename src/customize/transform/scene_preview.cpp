/*
 * Registers the last step of the look change, where a press pays and then applies the chosen look.
 * The look is reset only after the gold is taken; leaving the shop without a purchase calls the
 * screen's offerAgain.
 */
#include "customize/transform/scene_preview.h"

#include "customize/transform/charge.h"
#include "game/game.h"

namespace customize::transform {

void registerScenePreview(const charactercreation::Context& c) {
    using namespace charactercreation;
    registerPreview(c, "customize.transform.scene_preview",
                    {.titleAt = TitleAt::Header,
                     .footer = {.shown = true, .home = true},
                     .handover = Handover::TeamMember,
                     .buttonLabel = "OK",
                     .price = [](lib::GameGlobal& gg) -> std::optional<std::int64_t> {
                         // Reads the same key as the charge in onPress, so the shown and the
                         // charged price agree. A missing key gives 0 here, not an empty optional.
                         return priceOf(gg, "costForChangeChar");
                     },
                     .standOnScreenEdge = true,
                     .onPress =
                         [](PreviewScreen& s) {
                             const auto& ctx = s.context();
                             // Both callbacks hold the screen by reference and may run after the
                             // shop closes, hence the lifetime guards.
                             chargeThenChange(ctx.gg, ctx.game, priceOf(ctx.gg, "costForChangeChar"),
                                              "change_character", s.lifetime().guard([&s] {
                                                  s.context().game.Player_ResetAppearance(s.chosenLook());
                                                  s.goHome();
                                              }),
                                              s.lifetime().guard([&s] { s.offerAgain(); }));
                         }});
}

} // namespace customize::transform
