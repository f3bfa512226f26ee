#pragma once

#include "platform/geometry.h"
#include "platform/handle.h"
#include "platform/nativetextfield.h"
#include "platform/timers.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Input;

// Opens a web address outside the app; answers whether it could.
using UrlOpener = std::function<bool(const std::string& url)>;

// The desktop's browser through xdg-open, started with an argument vector (no shell).
UrlOpener desktopUrlOpener();

// Only http and https addresses leave the app, so that an address from outside cannot open a local file or
// another program.
bool isWebUrl(std::string_view url);

struct AlertRecord {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    std::optional<int> answer; // the button pressed, from 0
    bool open = true;
};

// The phone's own interface elements, which Linux lacks. Every request is recorded for tests, which also
// answer alerts; an address is opened through the opener given at construction, or only recorded.
class NativeUi {
public:
    NativeUi(Input& input, Timers& timers, UrlOpener opener = {});
    ~NativeUi();
    NativeUi(const NativeUi&) = delete;
    NativeUi& operator=(const NativeUi&) = delete;

    // An alert with buttons; the callback gets the index of the pressed button, from 0. Dropping the handle
    // closes the alert without an answer.
    [[nodiscard]] Subscription showAlert(std::string title, std::string message,
                                         std::vector<std::string> buttons,
                                         std::function<void(int button)> onAnswer);

    void setActivityIndicator(bool on) { activityIndicator_ = on; }
    bool activityIndicator() const { return activityIndicator_; }

    // A web page over the area of the screen (content coordinates). Linux has no web view: the page opens
    // in the desktop's browser through the opener, and the view is recorded. False, and nothing shown, for
    // anything but an http or https address.
    bool showWebView(std::string_view url, Bounds area = {});
    // Stops the page loading; the view stays until it is hidden.
    void stopWebView() { webViewLoading_ = false; }
    void hideWebView() {
        webView_.reset();
        webViewLoading_ = false;
    }
    const std::optional<std::string>& webView() const { return webView_; }
    const Bounds& webViewArea() const { return webViewArea_; }
    bool webViewLoading() const { return webViewLoading_; }

    // False for anything but an http or https address, or when the opener fails.
    bool openUrl(std::string_view url);
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

    // The phone's own text fields and boxes; Linux has none.
    NativeTextFields& textFields() { return textFields_; }

    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    bool statusBarHidden() const { return statusBarHidden_; }

    // Ends the app the way the system does: the exit event comes with the next frame.
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }

    // --- the stand-in's side, for tests ---
    // Every alert shown, oldest first.
    std::vector<AlertRecord> alerts() const;
    // The newest alert still open.
    std::optional<AlertRecord> openAlert() const;
    // Presses a button of the newest open alert; false when none is open or it has no such button.
    bool answerAlert(int button);
    // The next alert shown is answered with this button on the frame after it appears; answers queue up.
    void scriptAlertAnswer(int button) { scripted_.push_back(button); }

private:
    struct Alert : HandleState {
        AlertRecord record;
        std::function<void(int)> onAnswer;
        TimerHandle scriptedAnswer;
    };
    bool answer(Alert& alert, int button);

    Input& input_;
    Timers& timers_;
    UrlOpener opener_;
    std::vector<std::shared_ptr<Alert>> alerts_;
    std::deque<int> scripted_;
    bool activityIndicator_ = false;
    std::optional<std::string> webView_;
    Bounds webViewArea_;
    bool webViewLoading_ = false;
    std::vector<std::string> openedUrls_;
    NativeTextFields textFields_;
    bool statusBarHidden_ = false;
    bool quitRequested_ = false;
};

} // namespace platform
