/*
 * Registers the shared face screen as the middle step of the look change: back leads to the
 * roster, onward to the preview, whose earlier instance is purged on entry.
 */
#include "customize/transform/scene_face.h"

namespace customize::transform {

void registerSceneFace(const charactercreation::Context& c) {
    using namespace charactercreation;
    registerFace(c, {.scene = "customize.transform.scene_face",
                     .previewScene = "customize.transform.scene_preview",
                     .titleAt = TitleAt::Header,
                     .footer = {.shown = true, .home = true, .back = "customize.transform.scene_base"},
                     .handover = Handover::TeamMember,
                     .purgeOnEntry = {"customize.transform.scene_preview"}});
}

} // namespace customize::transform
