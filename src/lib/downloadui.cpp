/*
 * Checks for new content, downloads it behind a dialog and reports the end to the caller. The
 * check answers "up_to_date", "error" or a folder; only a folder leads on to download, which
 * builds the dialog and then starts DownloadAll. Progress reports move the bar; the end changes
 * the title, and a timer later closes the dialog and passes on the result. The retry dialog stands
 * apart from this path and uses none of its members.
 */
#include "lib/downloadui.h"

#include "lib/gameglobal.h"

#include <cstdio>

namespace lib {

using platform::ReferencePoint;

namespace {

constexpr const char* kFrameImage = "data/ui/UI_template/player_name_box.png";

std::shared_ptr<platform::Text> titleText(GameGlobal& gg, const std::string& key) {
    return gg.engine.display().newText(nullptr, {.text = gg.Localizer.localize(key),
                                                 .width = 500,
                                                 .fontSize = 36,
                                                 .align = platform::TextAlign::Center});
}

} // namespace

DownloadProgressBar::DownloadProgressBar(GameGlobal& gg) : gg_(gg) {
    auto& d = gg.engine.display();
    group = d.newGroup();
    auto frame = newGraphicButton(gg, kWidth, kHeight, kFrameImage, 256, 50, 32);
    group->insert(frame);
    frame->setPosition(-kWidth / 2, -kHeight / 2);
    frame->setAlpha(0.5);
    const double inner = kWidth - 16;
    bar = d.newRect(group.get(), -inner / 2, -kHeight / 2 + 8, inner, kHeight - 16);
    bar->setFillColor({240, 150, 40, 255});
    // With the left edge as reference point that edge stays put while the scale changes; otherwise
    // the bar would grow from its middle.
    bar->setReferencePoint(ReferencePoint::CenterLeft);
    bar->setXScale(kMinimalProgressRatio);
    text = d.newEmbossedText(group.get(), {.text = "", .fontSize = 32});
}

// Both figures in the unit of the whole: megabytes, or kilobytes for a set under one megabyte, which would
// read 0.0 MB from start to end.
std::string DownloadProgressBar::sizes(double done, double total) {
    constexpr double kKB = 1024, kMB = 1024 * 1024;
    // The whole alone picks the unit: 1572864 of 12582912 gives "1.5 MB / 12.0 MB", 256000 of
    // 512000 gives "250.0 KB / 500.0 KB". Exactly 1048576 already counts as megabytes.
    const bool small = total < kMB;
    const double unit = small ? kKB : kMB;
    const char* name = small ? "KB" : "MB";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f %s / %.1f %s", done / unit, name, total / unit, name);
    return buf;
}

void DownloadProgressBar::SetRatio(double done, double total) {
    // The bar takes 200 ms to reach the new ratio while the text changes at once, so the two can
    // differ for a moment.
    grow_ = gg_.engine.tweens().to(bar, {.xScale = ProgressRatio(done, total)}, {.time = kGrowMs});
    text->setText(sizes(done, total));
}

void DownloadUi::ShowDownloadLatest(OnLatest callback) {
    gg_.downloadManager.CheckIfAnythingToDownload(
        lifetime_.guard([this, callback = std::move(callback)](const std::string& answer) {
            if (answer == "up_to_date") return callback(true, std::nullopt);
            if (answer == "error") return callback(false, std::nullopt);
            // Any answer but the two words above is taken as the folder to fetch.
            download(answer, callback);
        }));
}

void DownloadUi::download(const std::string& folder, OnLatest callback) {
    auto& d = gg_.engine.display();
    auto content = d.newGroup();
    loadingIcon_ = newLoadingIcon(gg_);
    content->insert(loadingIcon_);
    loadingIcon_->setPosition(0, 40);
    title_ = titleText(gg_, "DOWNLOADING_LATEST_DATA_NOW");
    stackBelow(*content, title_, 24);
    bar_ = std::make_shared<DownloadProgressBar>(gg_);
    stackBelow(*content, bar_->group, 32);
    progress_ = newModalDialogBox(gg_, content, {.bDisableCancelButton = true});
    // Started last: the callbacks use bar_, title_ and progress_, which must be set even if a
    // report comes before DownloadAll returns.
    gg_.downloadManager.DownloadAll(folder, lifetime_.guard([this](const DownloadProgress& p) {
        if (bar_) bar_->SetRatio(double(p.nBytesDownloaded), double(p.nBytesToDownload));
    }),
                                    lifetime_.guard([this, callback = std::move(callback)](
                                                        bool success, std::optional<DownloadResult> r) {
                                        finished(success, r, callback);
                                    }));
}

void DownloadUi::finished(bool success, std::optional<DownloadResult> result, OnLatest callback) {
    if (title_) title_->setText(gg_.Localizer.localize(success ? "DOWNLOAD_FINISHED" : "DOWNLOAD_FAILED"));
    if (loadingIcon_) loadingIcon_->removeSelf();
    loadingIcon_.reset();
    // Keeps the dialog up for 750 ms so that the new title can be read. The outcome and the
    // callback are copied, as the arguments are gone when the timer fires.
    close_ = gg_.engine.timers().performWithDelay(kCloseDelayMs, [this, success, result, callback] {
        auto done = [callback, success, result] { callback(success, result); };
        // The dialog may have gone during the delay; the caller is then told directly instead of
        // through closeSelf.
        if (auto box = progress_.lock(); box && !box->isGone())
            box->closeSelf(lifetime_.guard(done));
        else
            done();
        bar_.reset();
        title_.reset();
    });
}

std::shared_ptr<ModalDialogBox> DownloadUi::ShowErrorAndRetry(std::function<void()> onRetry) {
    auto& d = gg_.engine.display();
    auto content = d.newGroup();
    stackBelow(*content, titleText(gg_, "DOWNLOAD_FAILED"), 0);
    stackBelow(
        *content,
        d.newText(nullptr, {.text = "ERROR CODE:" + gg_.downloadManager.GetLastError(), .fontSize = 20}), 16);
    // The button's action needs the dialog, which is made only after its content, button included.
    // The action therefore takes a copy of this link, and the link is set once the dialog exists.
    BoxLink box;
    auto retry = newGameButton(gg_, gg_.Localizer.localize("RETRY"),
                               [box, onRetry = std::move(onRetry)](GameButton& b) {
                                   // Disabled first, so that a second press while the dialog
                                   // closes cannot ask for another retry.
                                   b.disable();
                                   box.close(onRetry);
                               });
    stackBelow(*content, retry->group, 40);
    auto made = newModalDialogBox(gg_, content, {.bDisableCancelButton = true});
    box.set(made);
    return made;
}

} // namespace lib
