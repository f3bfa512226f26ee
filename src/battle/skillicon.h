#pragma once

#include "battle/customtransition.h"

#include <memory>
#include <optional>
#include <string>

namespace lib {
class GameGlobal;
}
namespace platform {
class DisplayObject;
class Group;
class Image;
class Text;
enum class ReferencePoint;
} // namespace platform

namespace battle {

// The icon of a blow's skill, 100 pixels wide and centred on its origin, with the red charge glow over it and
// the attacker's value in the skill beside it. A skill without an icon ("No Skill") shows a black square
// without glow. Its flash is a frame-driven tween: it stops while the fight is paused.
class SkillIcon {
public:
    static constexpr double kSize = 100;

    SkillIcon(lib::GameGlobal& gg, const std::string& skill, std::optional<double> value, bool player);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::DisplayObject> icon;
    std::shared_ptr<platform::Image> glow; // none without an icon, and after offFader
    std::shared_ptr<platform::Text> number;

    // The glow's opacity, while it exists and has not flashed.
    void setAlpha(double alpha);
    // The flash, once (the player's icon): the glow at full opacity fades in 200 ms while it grows to four
    // times its size in 400 ms.
    void fadeOut();
    bool canFadeOut() const { return player_ && glow && !flashed_; }
    void offFader();
    void update(double dtMs);
    // Places the icon (not its number) by a corner.
    void place(platform::ReferencePoint corner, double x, double y);

private:
    bool player_;
    bool flashed_ = false;
    FrameTweenList flash_;
};

} // namespace battle
