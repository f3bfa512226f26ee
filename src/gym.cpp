/*
 * Shows the gym picture through a moving source window, either panning back and forth or still on
 * one half. update loads a picture and leaves it hidden, play then picks the mode, and attachTo
 * and detachFrom move the group between a screen and the hidden holder. While panning, each tick
 * works out the position afresh from the time since the pan began, so no error builds up over the
 * frames.
 */
#include "gym.h"

#include "game/game.h"
#include "game/gymtables.h"
#include "game/jsonfields.h"

#include <algorithm>
#include <cmath>

namespace app {

double gymPanOffset(double maxOffset, double elapsedMs, double passMs) {
    if (maxOffset <= 0 || passMs <= 0) return 0;
    // Four frames per whole pixel, from 0 to the last whole pixel's last quarter.
    const double frames = 4 * (std::floor(maxOffset) + 1);
    // phase runs from 0 to 2 over a round trip and is folded on the way back: with passMs at
    // 30000, 45000 ms gives 1.5, which becomes 0.5.
    const double phase = std::fmod(std::max(0.0, elapsedMs), 2 * passMs) / passMs;
    const double along = phase <= 1 ? phase : 2 - phase;
    // At the turn along is exactly 1 and the floor would give frames, one past the last index.
    const double index = std::min(frames - 1, std::floor(along * frames));
    return index * 0.25;
}

Gym::Gym(lib::GameGlobal& gg)
    : group(gg.engine.display().newGroup()), gg_(gg), holder_(gg.engine.display().newGroup()) {
    holder_->setVisible(false);
    holder_->insert(group);
    group->setVisible(false);
}

Gym::~Gym() {
    // The group may hang under a screen at this point, so removing the holder alone would not take
    // it along.
    group->removeSelf();
    holder_->removeSelf();
}

void Gym::update(const std::string& fileName) {
    if (strip_) strip_->removeSelf();
    strip_.reset();
    imageFile = std::string(kFolder) + fileName;
    auto& display = gg_.engine.display();
    auto info = display.images().info(imageFile, platform::BaseDirectory::Resource);
    if (!info || info->height <= 0) return;
    pictureW_ = info->width;
    pictureH_ = info->height;
    const double scale = 1280.0 / pictureH_;
    // The window is the screen's width in picture pixels: a picture 640 high has a scale of 2, so
    // a content width of 800 gives 400. The minimum keeps the window inside a narrower picture.
    windowW_ = std::min(pictureW_, display.actualContentWidth() / scale);
    // One picture under a moving source window serves both strips.
    strip_ = display.newImageRegion(group.get(), imageFile, {0, 0, windowW_, pictureH_}, windowW_ * scale,
                                    pictureH_ * scale);
    if (!strip_) return;
    // Anchored by its top centre, as the screens place the gym.
    strip_->setPosition(0, pictureH_ * scale / 2);
    strip_->setVisible(false);
    panning_ = false;
    frames_.cancel();
}

void Gym::play(const std::string& name) {
    if (name == "bg")
        showPan(true);
    else
        showStill(name);
}

void Gym::showPan(bool on) {
    panning_ = on;
    if (!strip_) return;
    strip_->setVisible(on);
    if (!on) {
        frames_.cancel();
        return;
    }
    panStartMs_ = gg_.engine.clock().nowMs();
    tick();
    frames_ = gg_.engine.onEnterFrame([this](double) { tick(); });
}

void Gym::showStill(const std::string& name) {
    // The pan must end first, or its next tick would overwrite the still region. This also hides
    // the strip, hence the setVisible below.
    showPan(false);
    if (!strip_) return;
    const double middle = pictureW_ / 2;
    // With a picture 2000 wide and a window of 600, "leftHalf" starts at 400 and other names at
    // 1000. A window wider than half the picture is held at the picture's edge.
    const double u =
        name == "leftHalf" ? std::max(0.0, middle - windowW_) : std::min(middle, pictureW_ - windowW_);
    strip_->setRegion(platform::Image::Region{u, 0, windowW_, pictureH_});
    strip_->setVisible(true);
}

void Gym::tick() {
    // Only a shown gym pans: a parked one costs nothing per frame.
    if (!strip_ || !group->isVisible()) return;
    const double u = gymPanOffset(pictureW_ - windowW_, gg_.engine.clock().nowMs() - panStartMs_);
    const auto& region = strip_->region();
    if (!region || region->u != u) strip_->setRegion(platform::Image::Region{u, 0, windowW_, pictureH_});
}

std::optional<double> Gym::windowLeft() const {
    if (!strip_ || !strip_->region()) return std::nullopt;
    return strip_->region()->u;
}

void Gym::attachTo(platform::Group& parent) {
    parent.insert(group);
    group->setVisible(true);
}

void Gym::detachFrom(platform::Group& parent) {
    // A screen that has already lost the group to another one must not pull it away from there.
    if (group->parent() != &parent) return;
    holder_->insert(group);
    group->setVisible(false);
}

std::optional<std::string> gymPicture(const nlohmann::json& gymClient, const std::string& gymId,
                                      std::int64_t level) {
    const nlohmann::json* levels = game::jsonfields::find(gymClient, gymId);
    if (!levels || !levels->is_array() || level < 1 || level > static_cast<std::int64_t>(levels->size()))
        return std::nullopt;
    return game::jsonfields::text((*levels)[static_cast<std::size_t>(level - 1)], "image");
}

Gym& theGym(lib::GameGlobal& gg, game::Game& game) {
    if (!gg.TheGym) {
        gg.TheGym = std::make_shared<Gym>(gg);
        const auto list = game.Player_GetGymList();
        const auto id = game::jsonfields::text(list, "id").value_or(game::GymTables::kGymId);
        const nlohmann::json* current = game::jsonfields::find(list, "current");
        const auto level = current ? game::jsonfields::integer(*current, "level").value_or(1) : 1;
        gg.TheGym->update(gymPicture(game.displayTable("gymClient"), id, level).value_or("Sketch_gym.jpg"));
    }
    return *gg.TheGym;
}

} // namespace app
