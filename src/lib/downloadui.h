#pragma once

#include "lib/downloadmanager.h"
#include "lib/lifetime.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lib {

class GameGlobal;

// The bar of a download: a half-transparent frame, a bar that grows from its left edge, and the sizes
// done and in all over it.
class DownloadProgressBar {
public:
    static constexpr double kWidth = 480;
    static constexpr double kHeight = 50;
    static constexpr double kGrowMs = 200;

    explicit DownloadProgressBar(GameGlobal& gg);

    // Centred on its origin.
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Rect> bar;
    std::shared_ptr<platform::Text> text;

    // Moves the bar to done / total (at most full, never quite empty) and writes "1.5 MB / 12.0 MB".
    void SetRatio(double done, double total);
    // "%.1f MB / %.1f MB" of the two byte counts.
    static std::string sizes(double done, double total);

private:
    GameGlobal& gg_;
    platform::TweenHandle grow_;
};

// The content download on the screen. ShowDownloadLatest checks for new content and only when there is some
// shows a progress dialog the player cannot close while everything downloads; ShowErrorAndRetry shows a
// failure's code with RETRY. Each call builds its own dialog and removes it when it closes. Answers that come
// after this object has gone reach nobody.
class DownloadUi {
public:
    static constexpr double kCloseDelayMs = 750;
    // (true, none): up to date; (false, none): the check failed; after a download (success, the result, or
    // none when nothing had to be fetched).
    using OnLatest = std::function<void(bool success, std::optional<DownloadResult> result)>;

    explicit DownloadUi(GameGlobal& gg) : gg_(gg) {}
    DownloadUi(const DownloadUi&) = delete;
    DownloadUi& operator=(const DownloadUi&) = delete;

    void ShowDownloadLatest(OnLatest callback);
    std::shared_ptr<ModalDialogBox> ShowErrorAndRetry(std::function<void()> onRetry);

    // The progress dialog while it is open, for tests.
    std::shared_ptr<ModalDialogBox> progressDialog() const { return progress_.lock(); }
    DownloadProgressBar* progressBar() const { return bar_.get(); }
    platform::Text* progressTitle() const { return title_.get(); }

private:
    void download(const std::string& folder, OnLatest callback);
    void finished(bool success, std::optional<DownloadResult> result, OnLatest callback);

    GameGlobal& gg_;
    std::weak_ptr<ModalDialogBox> progress_;
    std::shared_ptr<DownloadProgressBar> bar_;
    std::shared_ptr<platform::Text> title_;
    std::shared_ptr<platform::Group> loadingIcon_;
    platform::TimerHandle close_;
    Lifetime lifetime_;
};

} // namespace lib
