#pragma once

#include "battle/battleinterfaces.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lib {
class ButtonEx;
class GameGlobal;
} // namespace lib
namespace platform {
class DisplayObject;
class Group;
class Image;
class Text;
struct TouchEvent;
} // namespace platform

namespace battle {

// A drink button of the battle bar: the button picture and its pressed picture, the drink's face and, in
// its corner, the drink's icon. It acts on release; while enabled it takes every touch on it. Centred on its
// origin.
class BattleButton : public std::enable_shared_from_this<BattleButton> {
public:
    static std::shared_ptr<BattleButton> New(lib::GameGlobal& gg, const std::string& face,
                                             const std::string& cornerIcon, std::function<void()> action);
    BattleButton(lib::GameGlobal& gg, std::function<void()> action);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Image> normal, pushed;
    bool focused = false;

    void enable();
    // Half transparent and deaf; a press under way is dropped.
    void disable();
    bool enabled() const { return enabled_; }

private:
    bool onTouch(const platform::TouchEvent& e);
    void drop();

    lib::GameGlobal& gg_;
    std::function<void()> action_;
    bool enabled_ = true;
    int touchId_ = 0;
};

// The bar along the bottom of the fight: the banner with the rage button, the stamina button and, unless
// the fight has none, the skip button. Enabling honours the fight's drink settings.
class BattleBar {
public:
    struct Actions {
        std::function<void()> rage, stamina, skip;
        // The tutorial's arrow on a button.
        std::function<void(platform::DisplayObject& target)> putArrow;
    };
    static constexpr const char* kBanner = "data/ui/battle_banner.png";

    BattleBar(lib::GameGlobal& gg, const BattleSetting& setting, Actions actions);

    std::shared_ptr<platform::Group> group; // bottom-left corner at (-mx, H)
    std::shared_ptr<BattleButton> rageButton, staminaButton;
    std::shared_ptr<lib::ButtonEx> skipBattleButton; // none with noSkip

    void enableStaminaButton();
    void disableStaminaButton();
    void putArrowOnStaminaButton();
    void enableRageButton();
    void disableRageButton();
    void putArrowOnRageButton();
    void enableSkipBattleButton();
    void disableSkipBattleButton();
    void disableButtons();
    void update() {}
    // The bar's top edge in content coordinates.
    double top() const;
    bool skipEnabled() const { return skipEnabled_; }

private:
    BattleSetting setting_;
    Actions actions_;
    bool skipEnabled_ = false;
};

// The multipliers won on the slot's bonus plates: a Dollar line over an Exp line (in a championship the Exp
// line reads "Pts."), right-aligned, anchored by its bottom-right corner.
class BonusDisplay {
public:
    BonusDisplay(lib::GameGlobal& gg, platform::Group& parent, platform::Point anchor, bool championship);
    ~BonusDisplay();
    BonusDisplay(const BonusDisplay&) = delete;
    BonusDisplay& operator=(const BonusDisplay&) = delete;

    std::shared_ptr<platform::Group> group;
    // True when a line was made or rewritten; the display then comes on top of its parent.
    bool update(const BattleResult& result);
    void deleteSelf();
    std::optional<double> dollar() const { return dollar_; }
    std::optional<double> exp() const { return exp_; }

private:
    struct Line {
        std::shared_ptr<platform::Group> group;
        std::shared_ptr<platform::Text> text;
    };
    Line makeLine(bool dollarLine);
    void layout();

    lib::GameGlobal& gg_;
    platform::Group& parent_;
    platform::Point anchor_;
    bool championship_;
    std::optional<double> dollar_, exp_;
    Line dollarLine_, expLine_;
};

// "x" and the multiplier, without trailing zeros.
std::string multiplierText(double value);

} // namespace battle
