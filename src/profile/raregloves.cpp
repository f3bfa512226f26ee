/*
 * Maps a rarity text to its grade through a fixed table and loads that grade's picture. The
 * picture travels in a move-only holder that clears it from the stage if nobody has placed it.
 */
#include "profile/raregloves.h"

#include <array>

namespace profile {

namespace {

constexpr std::array<GloveGrade, 8> kGrades{{
    {"common", "glove_lv01.png", 1, false},
    {"common+", "glove_lv02.png", 2, true},
    {"uncommon", "glove_lv03.png", 3, false},
    {"uncommon+", "glove_lv04.png", 4, true},
    {"rare", "glove_lv05.png", 5, false},
    {"rare+", "glove_lv06.png", 6, true},
    {"srare", "glove_lv07.png", 7, false},
    {"srare+", "glove_lv08.png", 8, true},
}};

} // namespace

const GloveGrade* gloveGrade(std::string_view rarity) {
    for (const auto& grade : kGrades)
        if (grade.rarity == rarity) return &grade;
    return nullptr;
}

// Remembers the parent the picture was made with, so that the destructor can tell whether it has
// been moved since.
GlovePicture::GlovePicture(std::shared_ptr<platform::Image> picture, std::string picturePath)
    : image(std::move(picture)), path(std::move(picturePath)), stage_(image ? image->parent() : nullptr) {}

GlovePicture::~GlovePicture() {
    // A moved-from holder has a null image and does nothing here, so the picture is removed at
    // most once.
    if (image && stage_ && image->parent() == stage_) image->removeSelf();
}

std::optional<GlovePicture> getPlayerSpecificGloves(lib::GameGlobal& gg,
                                                    const std::optional<std::string>& rarity) {
    const GloveGrade* grade = rarity ? gloveGrade(*rarity) : nullptr;
    if (!grade) return std::nullopt;
    std::string path = "data/ui/" + std::string(grade->file);
    auto image = gg.engine.display().newImage(nullptr, path);
    if (!image) return std::nullopt;
    return GlovePicture{std::move(image), std::move(path)};
}

} // namespace profile
