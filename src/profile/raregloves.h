#pragma once

// The rare grades of gloves as the views show them: picture, stars and name mark, and the glove picture of
// a grade.

#include "lib/gameglobal.h"
#include "platform/display.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace profile {

struct GloveGrade {
    std::string_view rarity;
    std::string_view file; // below data/ui/
    int stars = 0;
    bool plus = false; // its name ends in "+"
};

// The row of a rarity, lowest grade first from "common" to "srare+"; none for any other text.
const GloveGrade* gloveGrade(std::string_view rarity);

struct GlovePicture {
    std::shared_ptr<platform::Image> image;
    std::string path;
};
// The glove picture of a rarity; none for a rarity not in the table or a picture that cannot be loaded.
std::optional<GlovePicture> getPlayerSpecificGloves(lib::GameGlobal& gg,
                                                    const std::optional<std::string>& rarity);

} // namespace profile
