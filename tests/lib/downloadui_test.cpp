/*
 * Runs the download dialogs of a game built without its start-up against the loopback content
 * service. The fixture points the download manager at that service, opens the dialog and collects
 * what its callback reports, while the tests advance frames and look for texts on the display. One
 * test drives a progress bar directly; the others go through a whole download that succeeds, fails
 * or is slowed by a fault set on the service. Faults have to be set before show(), since that
 * starts the download.
 */
#include "lib/downloadui.h"
#include "platform/sdl/screenshot.h"
#include "support/startupfixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using support::StartupFixture;
constexpr double kMB = 1024 * 1024;
const std::string kArchive = "131220/_retail/06/res/r1/char_ray.arc";

struct UiAnswer {
    int calls = 0;
    bool success = false;
    std::optional<lib::DownloadResult> result;
};

// The download dialogs of the running game against the loopback content service (the start-up left out).
struct DownloadUiTest : ::testing::Test {
    StartupFixture f{false, {.startUp = false}};
    lib::DownloadUi ui{f.gg()};
    UiAnswer answer;

    void SetUp() override {
        // Start-up normally applies these values. Without this step the manager would ask for the
        // manifest over https, while CDN_INFO names http for the loopback service.
        const auto cdn = lib::endpointFromJson(f.gg().gameValues["CDN_INFO"]);
        f.gg().downloadManager.SetCDNInfo(cdn.root, cdn.protocolForInfo, cdn.protocolForData);
    }
    void show() {
        // The callback adds to the same answer each time, so a test that calls show() twice resets
        // the answer in between to count from zero.
        ui.ShowDownloadLatest([this](bool ok, std::optional<lib::DownloadResult> r) {
            ++answer.calls;
            answer.success = ok;
            answer.result = r;
        });
    }
    bool shown(std::string_view part) { return !support::findTexts(f.platform().display(), part).empty(); }
};

TEST_F(DownloadUiTest, TheBarGrowsToTheShareDoneAndWritesTheSizes) {
    lib::DownloadProgressBar bar(f.gg());
    const struct {
        double done, total, scale;
        const char* text;
    } cases[] = {
        {0, 12 * kMB, lib::kMinimalProgressRatio, "0.0 MB / 12.0 MB"},
        {1.5 * kMB, 12 * kMB, 0.125, "1.5 MB / 12.0 MB"},
        {13 * kMB, 12 * kMB, 1, "13.0 MB / 12.0 MB"}, // an archive longer than announced keeps it full
        // A set under a megabyte is told in kilobytes.
        {0, 37.5 * 1024, lib::kMinimalProgressRatio, "0.0 KB / 37.5 KB"},
        {30 * 1024, 40 * 1024, 0.75, "30.0 KB / 40.0 KB"},
        {kMB, kMB, 1, "1.0 MB / 1.0 MB"},
    };
    for (const auto& c : cases) {
        bar.SetRatio(c.done, c.total);
        EXPECT_EQ(bar.text->text(), c.text);
        f.frames(13); // 200 ms
        // The scale is the share done, as in 1.5 MB of 12 MB = 0.125, held between the minimal
        // ratio at nothing done and 1 when more arrives than the total. It is read after the
        // frames because the bar moves there over time, whereas the text changes at once.
        EXPECT_NEAR(bar.bar->xScale(), c.scale, 1e-9) << c.text;
    }
}

TEST_F(DownloadUiTest, ADownloadShowsTheBarThenItsEndFor750msAndUpToDateContentNoDialog) {
    show();
    ASSERT_TRUE(f.framesUntil([&] { return shown("Download complete"); }));
    EXPECT_TRUE(ui.progressDialog());
    EXPECT_EQ(answer.calls, 0);
    // These frames end just short of the 750 ms, and the five allowed below must carry past it.
    f.frames(44);
    EXPECT_EQ(answer.calls, 0) << "the end stays on the screen for 750 ms";
    ASSERT_TRUE(f.framesUntil([&] { return answer.calls == 1; }, 5));
    EXPECT_TRUE(answer.success);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.result->nDownloaded, 6);
    f.frames(20);
    EXPECT_EQ(f.gg().toolkit.ui.bModalDialogBoxOpend, 0);

    answer = {};
    show();
    ASSERT_TRUE(f.framesUntil([&] { return answer.calls == 1; }));
    EXPECT_TRUE(answer.success);
    // Success without a result means that the first run left nothing new to fetch.
    EXPECT_FALSE(answer.result);
    EXPECT_EQ(f.gg().toolkit.ui.bModalDialogBoxOpend, 0) << "no dialog when nothing is new";
}

TEST_F(DownloadUiTest, AFailedDownloadSaysSoAndTheErrorDialogRetries) {
    // One missing archive is enough to fail the whole download.
    f.servers.content->setFault(kArchive, {.kind = content::Fault::Kind::Missing});
    show();
    ASSERT_TRUE(f.framesUntil([&] { return shown("Download failed"); }));
    f.frames(40);
    EXPECT_EQ(answer.calls, 0);
    ASSERT_TRUE(f.framesUntil([&] { return answer.calls == 1; }, 5));
    EXPECT_FALSE(answer.success);

    bool retried = false;
    auto box = ui.ShowErrorAndRetry([&] { retried = true; });
    f.frames(15);
    EXPECT_TRUE(shown("ERROR CODE:RBF_CODE404"));
    auto retry = support::findTexts(f.platform().display(), "RETRY");
    ASSERT_EQ(retry.size(), 1u);
    f.tap(StartupFixture::centreOf(*retry.front()));
    // The tap only starts closing the box; the retry callback runs a few frames later, when the
    // box is gone.
    EXPECT_FALSE(retried) << "once the box has closed";
    ASSERT_TRUE(f.framesUntil([&] { return retried; }, 5));
    EXPECT_TRUE(box->isGone());
}

TEST_F(DownloadUiTest, TheProgressDialogLooksRight) {
    // The delay keeps the archive unfinished, so the bar stays part full while the picture is
    // taken.
    f.servers.content->setFault(
        kArchive, {.kind = content::Fault::Kind::Slow, .delay = std::chrono::milliseconds(2000)});
    show();
    // There is no bar until the dialog has been built, hence the null check before its scale is
    // read.
    ASSERT_TRUE(f.framesUntil([&] { return ui.progressBar() && ui.progressBar()->bar->xScale() > 0.3; }));
    f.frames(15);
    platform::sdl::Screenshotter shots(f.platform().dirs());
    auto picture = shots.capture(f.platform().display());
    ASSERT_TRUE(picture);
    EXPECT_TRUE(platform::sdl::writePng(*picture, std::filesystem::current_path() / "download_progress.png"));
    // The orange bar is drawn inside its frame.
    const auto c = picture->at(200, int(ui.progressBar()->group->contentBounds().center().y));
    EXPECT_GT(c.r, c.b + 80);
}

} // namespace
