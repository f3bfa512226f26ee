/*
 * Registers the shared roster screen with the settings for changing an existing fighter's look.
 */
#include "customize/transform/scene_base.h"

namespace customize::transform {

void registerSceneBase(const charactercreation::Context& c) {
    using namespace charactercreation;
    // Scenes are linked by name, so the face and preview names here must match those registered in
    // registerSceneFace and registerScenePreview. All three screens use Handover::TeamMember.
    registerRoster(c,
                   {.scene = "customize.transform.scene_base",
                    .faceScene = "customize.transform.scene_face",
                    .previewScene = "customize.transform.scene_preview",
                    .backgroundKey = "scene_base",
                    .titleAt = TitleAt::Header,
                    .footer = {.shown = true, .home = true, .back = "shop.scene_shop"},
                    .mask = true,
                    .handover = Handover::TeamMember,
                    .cardScale = 0.9,
                    .startAtOwnCharacter = true,
                    .carouselOnScreenEdge = true,
                    .purgeOnEntry = {"customize.transform.scene_face", "customize.transform.scene_preview"}});
}

} // namespace customize::transform
