#pragma once

#include "platform/geometry.h"
#include "platform/timers.h"
#include "platform/tweens.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lib {
class GameGlobal;
}
namespace platform {
class Group;
class Text;
} // namespace platform

namespace battle {

// A number flying from a hit to the HP bar: it rises 100 pixels while fading in (200 ms), holds (500 ms),
// then glides to its target while fading out (500 ms), and goes. On engine time.
class PopUpText : public std::enable_shared_from_this<PopUpText> {
public:
    static constexpr double kRiseMs = 200;
    static constexpr double kHoldMs = 500;
    static constexpr double kGlideMs = 500;

    static std::shared_ptr<PopUpText> New(lib::GameGlobal& gg, platform::Group* parent,
                                          const std::string& text, double size, platform::Color color,
                                          platform::Point from, platform::Point to);
    PopUpText(lib::GameGlobal& gg, std::shared_ptr<platform::Text> text, platform::Point from,
              platform::Point to);

    std::shared_ptr<platform::Text> text;

    void show(std::function<void()> onDone = {});
    // Stops it where it is and takes it away, without onDone.
    void remove();
    bool showing() const;

private:
    lib::GameGlobal& gg_;
    platform::Point from_, to_;
    std::vector<platform::TweenHandle> tweens_;
    platform::TimerHandle hold_;
    std::function<void()> onDone_;
};

} // namespace battle
