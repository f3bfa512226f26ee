#pragma once

#include "platform/display.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lib {

class ButtonEx;

// The header across screens, as the screens see it (pane/playerstats draws it). Screens show and hide it,
// place their title bars and footers under y() + getFrameHeight() and dim its elements while they must not
// be used. Once removed it stays an inert bar that keeps its place, so that screens still find its edge.
class HeaderView {
public:
    virtual ~HeaderView() = default;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void toFront() = 0;
    virtual double y() const = 0;
    virtual double getFrameHeight() const = 0;
    // The elements by their field names ("RANK", "FPI", "ENERGYSTATS", ...); unknown names are skipped.
    virtual void disableButtons(const std::vector<std::string>& names) = 0;
    virtual void enableButtons(const std::vector<std::string>& names) = 0;
    // Writes its texts again in the current language.
    virtual void localize() = 0;
    virtual void putArrowOnRank() = 0;
    // Takes it off the screen for the rest of the run.
    virtual void removeSelf() = 0;
    virtual bool removed() const = 0;
};

// The banner that slides down over the header with the model's notices.
class NotificationBanner {
public:
    virtual ~NotificationBanner() = default;
    // true: visible, and the next waiting notice may come; false: hidden, a notice on screen is cut off and
    // comes again from its start once the banner is visible again.
    virtual void show(bool visible) = 0;
};

// Whether a time sale of the fighter's accessories runs now.
class TimeSaleChecker {
public:
    virtual ~TimeSaleChecker() = default;
    virtual bool check() = 0;
};

// A screen's way back and home: the scene to go to (none: the scene the player came from, at the moment
// of the press) and the effect. The footer's buttons and the scene share one record.
struct Route {
    std::optional<std::string> scene;
    std::string effect;
};

// The BACK/HOME bar of a sub-screen (pane/shortcutmenu makes it).
class Footer {
public:
    virtual ~Footer() = default;
    virtual const std::shared_ptr<platform::Group>& group() const = 0;
    // None: the scene the player came from, as it is now.
    virtual void SetSceneToBack(const std::optional<std::string>& scene = std::nullopt) = 0;
    // Ids "BACK" and "HOME"; unknown or left-out ids are skipped.
    virtual void disableButtons(const std::vector<std::string>& ids) = 0;
    virtual void enableButtons(const std::vector<std::string>& ids) = 0;
    virtual ButtonEx* getButton(const std::string& id) = 0;
};

} // namespace lib
