#pragma once

#include "battle/battleinterfaces.h"
#include "battle/battlerandom.h"
#include "battle/customtransition.h"
#include "battle/screenbase.h"
#include "lib/console.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lib {
class GameGlobal;
}

namespace battle {

// The easing curve of a pattern step's name; linear for a missing or unknown one.
platform::Easing easingNamed(std::string_view name);

// The backdrop's file: the battle's location under the background folder, else a street backdrop drawn
// from the list. None for a location that climbs out of the picture folders, and for an empty list.
std::optional<std::string> backdropPath(const std::optional<std::string>& location,
                                        const std::vector<std::string>& streetBackdrops,
                                        RandomSource& cosmetic);

// The picture behind a fight: the player's fighter on the left half and the opponent on the right, each in
// front of its own view of one backdrop, divided by a seam. All its moves are frame-driven tweens that the
// fight's driver advances (and a pause freezes); only the shake runs on engine time.
class Battlefield final : public Stage {
public:
    static constexpr double kOverhang = 20;
    static constexpr double kPictureTop = 200;
    static constexpr double kBackdropHeight = 800;
    static constexpr const char* kMask = "data/image/vs_mask.png";
    static constexpr const char* kDivider = "data/image/vs_divider.png";
    static constexpr const char* kStreetFolder = "data/image/background/street/";

    // The pictures go into the halves; the backdrop is the location's or a street one drawn from the
    // cosmetic stream.
    Battlefield(lib::GameGlobal& gg, std::shared_ptr<platform::Group> left,
                std::shared_ptr<platform::Group> right, const std::optional<std::string>& location,
                RandomSource& cosmetic);
    Battlefield(const Battlefield&) = delete;
    Battlefield& operator=(const Battlefield&) = delete;

    const std::shared_ptr<platform::Group>& group() const { return base_.group; }

    void show() override;
    bool isDoneOpening() const override { return !transition_; }
    void doneOpening() override;
    void update(double dtMs) override;
    void attackCharacter(Side side, const PatternStep& step) override;
    void damageCharacter(Side side, const PatternStep& step) override;
    void flash(Side side, double ms) override;
    void shake(std::string_view size) override { base_.shake(size); }
    void slideToRight() override;
    void slideToLeft() override;
    void skipBattle(bool lose, std::function<void()> done) override;

    const std::shared_ptr<platform::Group>& getLeftCharacter() const { return left_.picture; }
    const std::shared_ptr<platform::Group>& getRightCharacter() const { return right_.picture; }
    const std::shared_ptr<platform::Group>& character(Side side) const {
        return side == Side::Player ? getLeftCharacter() : getRightCharacter();
    }
    double restScale(Side side) const { return half(side).restScale; }
    platform::Point maskCenter() const { return {maskX_, maskY_}; }
    const std::string& backdrop() const { return backdrop_; }
    bool backdropMissing() const { return backdropMissing_; }
    const std::shared_ptr<platform::Image>& divider() const { return divider_; }
    bool fading() const { return fadeIn_ != nullptr; }
    bool flashing(Side side) const { return half(side).flash != nullptr; }
    ScreenBase& screenBase() { return base_; }

private:
    // One picture's running move: x, y and scale (or the timer and return that follow), each at most one.
    struct Moves {
        std::shared_ptr<FrameTween> x, y, t;
    };
    struct Half {
        std::shared_ptr<platform::Group> group;
        std::shared_ptr<platform::Group> background;
        std::shared_ptr<platform::Group> picture;
        std::shared_ptr<platform::Rect> veil;
        std::shared_ptr<FrameTween> flash;
        Moves moves;
        double restX = 0;
        double restScale = 1;
    };

    Half& half(Side side) { return side == Side::Player ? left_ : right_; }
    const Half& half(Side side) const { return side == Side::Player ? left_ : right_; }
    void loadBackdrop(Half& h);
    void placePicture(Half& h, double x);
    // The move of one step: dir +1 moves the picture towards the other side, -1 away from it; the scales
    // (times the rest scale) for a positive and a negative distance.
    void move(Side side, const PatternStep& step, double dir, std::pair<double, double> scales);
    void returnToRest(Side side, double stay);
    void slide(Side winner, double seamX);
    void setMaskX(double x);
    std::shared_ptr<FrameTween> tweenX(platform::DisplayObject& o, double to, double ms,
                                       platform::Easing easing = {});

    platform::Display& display_;
    lib::Console console_;
    ScreenBase base_;
    Half left_;
    Half right_;
    std::shared_ptr<platform::Image> divider_;
    std::shared_ptr<platform::Rect> fade_;
    std::string backdrop_;
    bool backdropMissing_ = false;
    double backdropWidth_ = 0;
    double maskX_ = 0;
    double maskY_ = 0;
    double W_, H_, mx_, my_;

    std::shared_ptr<FrameTween> transition_, leftTransition_, rightTransition_, dividerTransition_, fadeIn_;
};

} // namespace battle
