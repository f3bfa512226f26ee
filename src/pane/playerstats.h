#pragma once

#include "battle/ragebar.h"
#include "lib/hud.h"
#include "lib/ui.h"
#include "platform/display.h"
#include "platform/tweens.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lib {
class GameGlobal;
}

namespace pane {

// How a figure shows a change: it counts from the old value to the new one, swelling by `swell` and tinted
// toward `color` at the height of the change.
struct ChangeStyle {
    platform::Color color;
    double swell = 0;
};
inline constexpr ChangeStyle kRiseStyle{{64, 255, 64, 255}, 0.65};
inline constexpr ChangeStyle kFallStyle{{255, 128, 128, 255}, 0.1};

// At the share p of the change (0 to 1): how far the tint and the swell have come, 0 to 1. Rises to 1 by
// p = 0.23, holds until p = 0.77 and falls back.
double changeStrength(double p);

// Runs the change on the text over ms: it shows format(value) on the way and ends white, at scale 1,
// showing format(to); onEnd then re-places it.
[[nodiscard]] platform::TweenHandle animateChange(platform::Tweens& tweens,
                                                  const std::shared_ptr<platform::Text>& text, double from,
                                                  double to, double ms, ChangeStyle style,
                                                  std::function<std::string(double)> format,
                                                  std::function<void()> onEnd = {});

// Squeezes the text horizontally to the room when it is wider; otherwise scale 1.
void fitWidth(platform::Text& text, double room);

// A figure that shows a count and animates its changes as the counters do: the first count and a change
// from 0 show at once, a change from more than 0 counts over 250 ms (rise or fall style).
class AnimatedCount {
public:
    static constexpr double kChangeMs = 250;
    AnimatedCount(platform::Tweens& tweens, std::shared_ptr<platform::Text> text,
                  std::function<std::string(double)> format, std::function<void()> place);
    // false when the count is the one shown.
    bool set(double count);
    double currentValue = -1;
    platform::TweenHandle animHandle;

private:
    platform::Tweens& tweens_;
    std::shared_ptr<platform::Text> text_;
    std::function<std::string(double)> format_;
    std::function<void()> place_;
};

// One element of the header: its display group (a button that takes the element's taps) and its dimming.
class HeaderElement {
public:
    virtual ~HeaderElement() = default;
    std::shared_ptr<lib::ButtonEx> button;
    const std::shared_ptr<platform::Group>& group() const { return button->group; }
    // Takes its touches away and dims it; gives them back.
    void disableShop() { button->disable(); }
    void enableShop() { button->enable(); }
    bool focused() const { return button->isFocus; }

protected:
    void makeButton(lib::GameGlobal& gg, std::shared_ptr<platform::Group> content, std::function<void()> tap);
};

// The level box: "Level" and the level, the experience bar and the glow while skill points wait.
class RankBox final : public HeaderElement {
public:
    static constexpr double kWidth = 200;
    static constexpr double kHeight = 47;
    static constexpr double kGrowMs = 200;
    static constexpr platform::Color kBarColor{200, 200, 50, 255};
    // The experience bar at its full length.
    static constexpr double kBarWidth = kWidth - 16, kBarHeight = kHeight - 8;

    RankBox(lib::GameGlobal& gg, std::function<void()> tap);
    void SetRank(std::int64_t level);
    void SetRatio(double ratio);
    void SetBonusPoint(std::int64_t count);
    void localizeNow();
    // Ends its growth and pulse.
    void stop();

    std::int64_t currentLevel = -1;
    std::optional<double> currentRatio;
    std::int64_t currentBonusPoint = -1;
    std::shared_ptr<platform::Group> arrow;
    std::shared_ptr<platform::Text> text;
    std::shared_ptr<platform::Rect> bar;
    std::shared_ptr<platform::Rect> glow;
    // The share of the way to the next level that the bar shows now.
    double drawnRatio() const { return bar->width() / kBarWidth; }

private:
    void drawRatio(double ratio);
    lib::GameGlobal& gg_;
    platform::TweenHandle grow_;
    platform::TweenHandle pulse_;
};

// The fighting power: its icon and the number, which counts up to every new value.
class FPIStat final : public HeaderElement {
public:
    FPIStat(lib::GameGlobal& gg, double width, std::function<void()> tap);
    void Set(double value, std::optional<double> maxFPI = {});

    double currentValue = -1;
    double org_x = 0;
    double value_org_x = 0;
    std::shared_ptr<platform::Text> valueText;
    platform::TweenHandle animHandle;

private:
    void place();
    lib::GameGlobal& gg_;
    double room_ = 0;
};

// The common row of the energy, spirit, dollar and gold figures: icon, value at the top, a line at the
// bottom, all over an invisible area that takes the touches.
class StatRow : public HeaderElement {
public:
    static constexpr double kHeight = 48;
    std::shared_ptr<platform::Text> line;
    std::string labelKey;

protected:
    StatRow(lib::GameGlobal& gg, const std::string& icon, std::string labelKey, double width);
    void finish(std::function<void()> tap) { makeButton(gg_, content_, std::move(tap)); }
    // The centre of the room right of the icon.
    double roomCentre() const { return iconW_ + room() / 2; }
    double room() const { return width_ - iconW_; }
    void setLine(const std::string& text, platform::Color color = {255, 255, 255, 255});
    lib::GameGlobal& gg_;
    std::shared_ptr<platform::Group> content_;
    double width_ = 0;
    double iconW_ = 0;
};

// Energy and spirit: value/maximum over the countdown or the label.
class GaugeStat final : public StatRow {
public:
    static constexpr double kChangeMs = 200;
    GaugeStat(lib::GameGlobal& gg, const std::string& icon, std::string labelKey, double width,
              std::function<void()> tap);
    void Set(double value, double maximum, double secondsShown, double secondsToFull);

    double currentValue = -1;
    double currentMax = -1;
    std::shared_ptr<platform::Text> valueText, slash, maxText;

private:
    void place();
    std::vector<platform::TweenHandle> anims_;
};

// The countdown of the gauges: h:m:ss from an hour on (the minutes without a leading zero), else m:ss.
std::string formatCountdown(std::int64_t seconds);

// A row whose value is a count in the money format, changing as the counters do: the dollars and the gold.
class CountStat : public StatRow {
public:
    std::shared_ptr<platform::Text> valueText;
    AnimatedCount count;

protected:
    CountStat(lib::GameGlobal& gg, const std::string& icon, std::string labelKey, double width);
    void place();
};

// Dollars, with the next pay-out and its countdown on the bottom line.
class MoneyStat final : public CountStat {
public:
    static constexpr double kPulseMs = 1000;
    MoneyStat(lib::GameGlobal& gg, const std::string& icon, double width, std::function<void()> tap);
    void Set(double dollars, double delta, double secondsToPayOut);
    void localizeNow();
    void stop();

    platform::TweenHandle tween;

private:
    void pulse();
    bool pulseWanted_ = false;
    bool showingLabel_ = false;
};

// Gold.
class CounterStat final : public CountStat {
public:
    CounterStat(lib::GameGlobal& gg, const std::string& icon, std::string labelKey, double width,
                std::function<void()> tap);
    void Set(double count);
    void localizeNow();
};

// The header's rage gauge at full size (the header shows it at half scale): the frame, the black empty part
// and the red fill, easing toward the player's rage meter. Top-left corner at its origin.
class HeaderRageGauge {
public:
    static constexpr double kWidth = 447;
    static constexpr double kHeight = 61;
    HeaderRageGauge(lib::GameGlobal& gg, std::function<double()> meter);
    std::shared_ptr<platform::Group> group;
    // True when the gauge shows the meter's value.
    bool Update(double dtMs);
    const battle::RageGauge& gauge() const { return gauge_; }

private:
    std::function<double()> meter_;
    battle::RageGauge gauge_;
    std::shared_ptr<platform::Rect> frame_, fill_;
};

// What the header's taps open that other modules make: the gold shop and the skill-point dialog.
struct HeaderActions {
    // The gold packs from the minimum amount 0.
    std::function<void()> openGoldShop;
    // The skill-point dialog, growing out of that point.
    std::function<void(platform::Point centre)> openSkillPointDialog;
};

// The header across screens (`playerStatsView`): level box, fighting power, rage gauge, energy, spirit,
// dollars and gold on a bar 126 high. It holds no game data: each element shows what its setter was last
// given and animates the change. Made once, hidden, by the HUD installer, which refreshes it every frame.
class PlayerStats final : public lib::HeaderView, public std::enable_shared_from_this<PlayerStats> {
public:
    static constexpr double kFrameHeight = 126;

    // rage: the player's rage meter, 0 to 1, read by the gauge.
    static std::shared_ptr<PlayerStats> New(lib::GameGlobal& gg, HeaderActions actions,
                                            std::function<double()> rage);
    PlayerStats(lib::GameGlobal& gg, HeaderActions actions);
    ~PlayerStats() override;

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Image> dispBG;
    std::unique_ptr<RankBox> RANK;
    std::unique_ptr<FPIStat> FPI;
    std::unique_ptr<HeaderRageGauge> RAGEBAR;
    std::unique_ptr<GaugeStat> ENERGYSTATS;
    std::unique_ptr<GaugeStat> BATTLEPOINTSTATS;
    std::unique_ptr<MoneyStat> MONEYSTATS;
    std::unique_ptr<CounterStat> GOLDSTATS;
    HeaderElement* element(const std::string& name);

    bool isVisible() const override;
    void setVisible(bool visible) override;
    void toFront() override;
    double y() const override { return y_; }
    void setY(double y);
    double getFrameHeight() const override { return kFrameHeight; }
    void disableButtons(const std::vector<std::string>& names) override;
    void enableButtons(const std::vector<std::string>& names) override;
    void localize() override;
    void putArrowOnRank() override;
    void removeSelf() override;
    bool removed() const override { return removed_; }

private:
    void build(std::function<double()> rage);
    void help(const std::string& key, const HeaderElement& element, bool fromMiddle);

    lib::GameGlobal& gg_;
    HeaderActions actions_;
    double y_ = 0;
    bool removed_ = false;
};

} // namespace pane
