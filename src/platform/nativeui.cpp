/*
 * Stands in for the phone's alerts, web view and address opening by recording each request. Alerts
 * stay in alerts_ after they close; a button press, by hand or scripted through a timer, ends in
 * answer(), which closes the alert and then calls back. Addresses must pass isWebUrl before they
 * are recorded or reach the opener.
 */
#include "platform/nativeui.h"

#include "platform/input.h"

#include <algorithm>
#include <cctype>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Reaps the openers it started, so that none stays behind as a zombie.
struct Children {
    std::vector<pid_t> pids;
    void reap() {
        // WNOHANG makes waitpid return 0 at once for a child still running, which stays listed; a
        // reaped child or an error drops the pid.
        std::erase_if(pids, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    }
    ~Children() { reap(); }
};

} // namespace

bool isWebUrl(std::string_view url) {
    std::string_view rest;
    if (startsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (startsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    if (rest.empty()) return false;
    // Refuses spaces, control characters and DEL anywhere in the address. The cast matters: where
    // char is signed, UTF-8 bytes would be negative and count as below 0x20.
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7f;
    });
}

UrlOpener desktopUrlOpener() {
    // Copies of the returned function share this one list of children.
    auto children = std::make_shared<Children>();
    return [children](const std::string& url) {
        children->reap();
        std::string program = "xdg-open";
        std::string arg = url;
        char* argv[] = {program.data(), arg.data(), nullptr};
        pid_t pid = 0;
        // Success means the process started, not that a page opened.
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
        children->pids.push_back(pid);
        return true;
    };
}

NativeUi::NativeUi(Input& input, Timers& timers, UrlOpener opener)
    : input_(input), timers_(timers), opener_(std::move(opener)) {}

NativeUi::~NativeUi() = default;

Subscription NativeUi::showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                                 std::function<void(int)> onAnswer) {
    auto alert = std::make_shared<Alert>();
    alert->record = {std::move(title), std::move(message), std::move(buttons)};
    alert->onAnswer = std::move(onAnswer);
    if (!scripted_.empty()) {
        const int button = scripted_.front();
        scripted_.pop_front();
        // The alert owns the timer handle, so a strong pointer in the timer's callback could keep
        // both alive in a cycle.
        std::weak_ptr<Alert> weak = alert;
        alert->scriptedAnswer = timers_.performWithDelay(0, [this, weak, button] {
            if (auto a = weak.lock()) answer(*a, button);
        });
    }
    alerts_.push_back(alert);
    return Subscription(alert);
}

bool NativeUi::answer(Alert& alert, int button) {
    if (alert.cancelled || !alert.record.open) return false;
    if (button < 0 || button >= static_cast<int>(alert.record.buttons.size())) return false;
    alert.record.open = false;
    alert.record.answer = button;
    alert.scriptedAnswer.cancel();
    // The alert is already closed here, so a callback that calls answerAlert cannot answer it
    // twice. Moving the function out also releases what it captured once the call is over.
    if (auto fn = std::move(alert.onAnswer)) fn(button);
    return true;
}

std::vector<AlertRecord> NativeUi::alerts() const {
    std::vector<AlertRecord> out;
    for (const auto& a : alerts_) {
        out.push_back(a->record);
        // A dropped handle sets only the cancelled flag, so the copy is corrected here.
        if (a->cancelled) out.back().open = false;
    }
    return out;
}

std::optional<AlertRecord> NativeUi::openAlert() const {
    for (auto it = alerts_.rbegin(); it != alerts_.rend(); ++it)
        if (!(*it)->cancelled && (*it)->record.open) return (*it)->record;
    return std::nullopt;
}

bool NativeUi::answerAlert(int button) {
    for (auto it = alerts_.rbegin(); it != alerts_.rend(); ++it)
        if (!(*it)->cancelled && (*it)->record.open) {
            // The callback may show another alert and grow alerts_, which invalidates the
            // iterator; this copy holds the alert itself.
            auto keep = *it;
            return answer(*keep, button);
        }
    return false;
}

bool NativeUi::showWebView(std::string_view url, Bounds area) {
    if (!isWebUrl(url)) return false;
    webView_ = std::string(url);
    webViewArea_ = area;
    webViewLoading_ = true;
    // The opener's answer is not used here, unlike in openUrl.
    if (opener_) opener_(*webView_);
    return true;
}

bool NativeUi::openUrl(std::string_view url) {
    if (!isWebUrl(url)) return false;
    // Recorded before the attempt, so addresses the opener fails on are listed too. Without an
    // opener, recording counts as success.
    openedUrls_.emplace_back(url);
    return !opener_ || opener_(openedUrls_.back());
}

// The flag is not reset here, so repeated requests queue a single exit event.
void NativeUi::requestQuit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    input_.queueSystem(SystemEvent::Exit);
}

} // namespace platform
