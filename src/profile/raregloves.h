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

// A glove picture and its path. The picture is made on the stage, as any object without a parent; one that
// has not been put into a group by the time this goes is taken off the stage with it, so that a caller that
// wants only the path, or only to know that there is a picture, leaves nothing behind.
struct GlovePicture {
    GlovePicture(std::shared_ptr<platform::Image> picture, std::string picturePath);
    GlovePicture(GlovePicture&&) noexcept = default;
    GlovePicture& operator=(GlovePicture&&) = delete;
    ~GlovePicture();

    std::shared_ptr<platform::Image> image;
    std::string path;

private:
    const platform::Group* stage_ = nullptr;
};
// The glove picture of a rarity; none for a rarity not in the table or a picture that cannot be loaded.
std::optional<GlovePicture> getPlayerSpecificGloves(lib::GameGlobal& gg,
                                                    const std::optional<std::string>& rarity);

} // namespace profile
