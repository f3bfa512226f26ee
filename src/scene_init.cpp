/*
 * Runs the start-up as ten stages, at most one begun per frame, under a loading icon, and then
 * opens the next scene. A stage sets done_ to go on or retry_ to run again, at once or from a
 * later answer; with neither set the runner waits. Answers are guarded by the current run's
 * Lifetime, so a restart or an exit drops old ones. While the scene is up, the server's handlers
 * and timeouts suit the start-up, and exitScene sets those for the running game. The free
 * functions at the end build the captions and the error and notice dialogs.
 */
#include "scene_init.h"

#include "lib/downloadui.h"
#include "lib/formattext.h"
#include "lib/sceneex.h"
#include "lib/util.h"
#include "profile/globalvalues.h"

#include <array>
#include <cmath>

namespace app {

namespace {

using nlohmann::json;
using platform::ReferencePoint;

// Has to match the table in runOneStage. Too small a number does not compile; too large a one
// leaves null member pointers at the end, which the runner would call.
constexpr int kStageCount = 10;
constexpr const char* kLogo = "data/ui/kvr_logo.png";

// Lives as long as the scene's module, across entries.
struct InitModule {
    // When the content stage first ran in this run, in ms of the app's clock.
    std::optional<double> downloadStart;
};

// A text of the system font at size 48 over a button, centred 80 pixels under it.
std::shared_ptr<platform::Group> textOverButton(lib::GameGlobal& gg, const std::string& text, double wrap,
                                                const std::shared_ptr<lib::GameButton>& button) {
    auto& d = gg.engine.display();
    auto group = d.newGroup();
    auto label = d.newText(
        group.get(), {.text = text, .width = wrap, .fontSize = 48, .align = platform::TextAlign::Center});
    // The text hangs from y 0, so its height is also its lower edge: a text 60 high puts the
    // button at 140.
    lib::placeBox(*label, ReferencePoint::TopCenter, 0, 0);
    group->insert(button->group);
    button->group->setPosition(0, label->height() + 80);
    return group;
}

class SceneInit final : public lib::SceneEx {
public:
    SceneInit(lib::GameGlobal& gg, StartupModel& model, const StartupOptions& options)
        : SceneEx(gg), model_(model), options_(options), downloadUi_(gg) {}

    void createScene(const platform::SceneEvent&) override {
        if (auto bg = gg.assets.background("scene_init"))
            if (auto image = lib::newFullScreenBGImage(gg, &view(), *bg))
                image->setFillColor({200, 200, 200, 255});
        addCaptionsAndLogo(gg, view(), options_.captions);
    }

    // The stages start with the entry, so that they run while the scene fades in.
    void willEnterScene(const platform::SceneEvent&) override {
        if (gg.g_VersionTizenDevConference) gg.GameServer.debugDisableAll();
        // The saving lock and the pop-up block are both undone in exitScene; a further setting
        // made here needs its counterpart there.
        model_.Game_LockSavingToHDD(1);
        model_.suppressPopUp(true);
        if (gg.SetHeaderMode) gg.SetHeaderMode(false);
        showLoadingIcon();
        // Index 0 with done_ set makes the next frame begin at the first stage.
        index_ = 0;
        done_ = true;
        retry_ = false;
        run_ = std::make_unique<lib::Lifetime>();
        // No general error handler during start-up: the stages deal with their own failures
        // through their answers.
        gg.GameServer.SetErrorHandler(nullptr);
        gg.GameServer.SetFatalErrorHandler([&gg = gg](const json& notice) { showSystemNotice(gg, notice); });
        // A server that takes the connection and never answers ends in the dialog within seconds.
        gg.GameServer.SetRequestTimeout(options_.requestTimeoutMs);
        gg.downloadManager.SetRequestTimeout(options_.requestTimeoutMs);
        runner_ = gg.engine.onEnterFrame([this](double) { runOneStage(); });
    }

    void exitScene(const platform::SceneEvent&) override {
        // The runner stops before run_ is dropped, because a stage started afterwards would call
        // guard() on a null pointer.
        runner_.cancel();
        run_.reset();
        if (loadingIcon_) loadingIcon_->removeSelf();
        loadingIcon_.reset();
        // Captures gg and not this, since the handler stays in use after the scene is gone.
        gg.GameServer.SetErrorHandler(
            [&gg = gg](const lib::GameServer::Resume& resume) { return onRunTimeNetworkError(gg, resume); });
        gg.GameServer.SetRequestTimeout(std::nullopt);
        gg.downloadManager.SetRequestTimeout(std::nullopt);
        model_.Game_LockSavingToHDD(0);
        model_.suppressPopUp(false);
    }

private:
    // The answers of one run of the list: a RETRY or leaving the scene drops those still on their way.
    template <class F>
    auto guard(F f) {
        // Needs a live run_, so it may be called only between willEnterScene and exitScene.
        return run_->guard(std::move(f));
    }

    // index_ is the number of the current stage counted from 1, with 0 for none yet. On the first
    // frame done_ is true and index_ is 0, so index_ becomes 1 and kStages[0], the banner, runs.
    // When stage 10 reports done, nothing more is started. If both flags are set, done_ wins.
    void runOneStage() {
        using Stage = void (SceneInit::*)();
        static constexpr std::array<Stage, kStageCount> kStages = {
            &SceneInit::banner,           &SceneInit::sounds,      &SceneInit::userId,  &SceneInit::clock,
            &SceneInit::player,           &SceneInit::friendCode,  &SceneInit::tickets, &SceneInit::content,
            &SceneInit::pendingPurchases, &SceneInit::shopAndTitle};
        if (done_) {
            // Cleared before the stage is called, because many stages set done_ before they
            // return; clearing afterwards would lose that and stall the list.
            done_ = retry_ = false;
            if (index_ >= kStageCount) return;
            ++index_;
        } else if (retry_) {
            retry_ = false;
        } else {
            return;
        }
        (this->*kStages[index_ - 1])();
    }

    void banner() {
        gg.console.print("Fight Career " + gg.GameServer.clientVersionName());
        gg.console.print("platform: " + gg.engine.device().platformName + " (" +
                         gg.engine.device().environmentName() + ")");
        done_ = true;
    }

    void sounds() {
        if (auto map = gg.soundData.Preload_Data()) {
            gg.Sounds = std::move(*map);
            done_ = true;
        } else {
            // The stage runs again on the next frame, with no dialog, until a map comes back.
            retry_ = true;
        }
    }

    // The id reaches the server object before the event goes out, so listeners already find it set
    // there. A missing id is sent as an empty string.
    void userId() {
        if (!gg.uid.InitUID()) return networkError();
        const auto uid = gg.uid.GetUID();
        gg.GameServer.setUserID(uid.value_or(""));
        done_ = true;
        gg.console.print("rightAfterUIDLoaded");
        gg.engine.events().dispatch("rightAfterUIDLoaded");
    }

    void clock() {
        gg.gtimer.UpdateClock(guard([this](bool ok) {
            if (ok)
                done_ = true;
            else
                networkError();
            if (gg.activeTime) gg.activeTime->Start();
        }));
    }

    void player() {
        model_.LoadPlayerFromHDD();
        done_ = true;
        gg.Log.log("system", {{"varchar:sys_evid", "start"}});
    }

    // Keeps a stored code of exactly nine characters, counted as UTF-8 characters and not bytes. A
    // missing code or one of another length is fetched, and the list waits for the answer.
    void friendCode() {
        const auto code = model_.Player_GetFriendCode();
        if (gg.g_VersionTizenDevConference || (code && lib::Utf8Len(*code) == 9)) {
            done_ = true;
            return;
        }
        model_.ReloadFriendCode(guard([this](const std::optional<std::string>& fresh) {
            if (fresh)
                done_ = true;
            else
                networkError();
        }));
    }

    void tickets() {
        // The list moves on at once and does not wait for any outcome of the redemption.
        model_.CheckAndRedeemServiceTickets();
        done_ = true;
    }

    void content() {
        const auto cdn = lib::endpointFromJson(gg.gameValues.value("CDN_INFO", json::object()));
        gg.downloadManager.SetCDNInfo(cdn.root, cdn.protocolForInfo, cdn.protocolForData);
        auto& module = moduleState<InitModule>();
        // Set once per run of the app, so the logged duration includes failed tries: a first try
        // at 2000 ms and a success at 9000 ms log 7000.
        if (!module.downloadStart) module.downloadStart = gg.engine.clock().nowMs();
        downloadUi_.ShowDownloadLatest(
            guard([this](bool success, const std::optional<lib::DownloadResult>& result) {
                if (success) return contentArrived(result);
                contentFailed();
            }));
    }

    // The content is loaded before it is checked, and done_ is set only after the check passes, so
    // the later stages do not start on refused content.
    void contentArrived(const std::optional<lib::DownloadResult>& result) {
        profile::LoadGameGlobals(gg, gg.folders.cdnDataBaseLocation);
        // Content that fails its signatures, or that no fighter can be made from, is no content: it is
        // fetched again, not kept.
        if (const auto problem = profile::CheckGameGlobals(gg, gg.folders.cdnDataBaseLocation)) {
            gg.downloadManager.RefuseInstalledContent(*problem);
            return contentFailed();
        }
        done_ = true;
        // A success can come without a download result; then there is no size to report and
        // nothing is logged.
        if (!result) return;
        const auto& start = moduleState<InitModule>().downloadStart;
        const double elapsed = gg.engine.clock().nowMs() - start.value_or(gg.engine.clock().nowMs());
        gg.Log.log("dlc", {{"int:dlc_duration", static_cast<std::int64_t>(std::llround(elapsed))},
                           {"int:dlc_size", result->nBytesDownloaded},
                           {"varchar:dlc_result", "OK"}});
    }

    // RETRY repeats the content stage alone, unlike networkError, which starts the whole list
    // over. The -1 values mark a failed download in the log, with the error code in place of OK.
    void contentFailed() {
        const std::string code = gg.downloadManager.GetLastError();
        auto box = downloadUi_.ShowErrorAndRetry(guard([this] { retry_ = true; }));
        view().insert(box->group);
        gg.Log.log("dlc", {{"int:dlc_duration", -1}, {"int:dlc_size", -1}, {"varchar:dlc_result", code}});
    }

    void pendingPurchases() {
        model_.StartCheckingPendingItems();
        done_ = true;
    }

    // The last stage sets neither flag: the runner idles until the scene change cancels it. The
    // conference title goes first, then the scene named in the options if it is registered, and
    // otherwise the usual title.
    void shopAndTitle() {
        model_.Init_Shop();
        model_.InitCharacterData();
        auto& scenes = gg.engine.scenes();
        if (gg.g_VersionTizenDevConference) {
            scenes.gotoScene("conference.scene_title", platform::SceneOptions{.effect = "fade", .time = 100});
        } else if (options_.sceneAfterStartup && scenes.isRegistered(*options_.sceneAfterStartup)) {
            scenes.gotoScene(*options_.sceneAfterStartup, platform::SceneOptions{});
        } else {
            scenes.gotoScene("scene_title", platform::SceneOptions{});
        }
    }

    // The runner stays idle while the dialog is up, as no flag is set. RETRY goes back to the
    // first stage, and the new Lifetime drops answers still pending from the failed run.
    void networkError() {
        auto box = newNetworkErrorDialog(gg, guard([this] {
                                             index_ = 0;
                                             done_ = true;
                                             run_ = std::make_unique<lib::Lifetime>();
                                             showLoadingIcon();
                                         }));
        view().insert(box->group);
        // Hidden and not removed, so that showLoadingIcon can bring the same icon back on RETRY.
        if (loadingIcon_) loadingIcon_->setVisible(false);
    }

    void showLoadingIcon() {
        if (!loadingIcon_) {
            loadingIcon_ = lib::newLoadingIcon(gg);
            view().insert(loadingIcon_);
        }
        loadingIcon_->setVisible(true);
    }

    StartupModel& model_;
    // Refers to the options held by the factory in registerSceneInit, which must outlive the
    // scene.
    const StartupOptions& options_;
    lib::DownloadUi downloadUi_;
    int index_ = 0;
    bool done_ = false;
    bool retry_ = false;
    std::shared_ptr<platform::Group> loadingIcon_;
    platform::Subscription runner_;
    // Replaced on every entry and every restart, and null after an exit.
    std::unique_ptr<lib::Lifetime> run_ = std::make_unique<lib::Lifetime>();
};

} // namespace

// A missing setting gives the default and a value of 0 or below gives no timeout value at all;
// 5000 gives 5000 ms.
std::optional<double> StartupOptions::requestTimeoutFrom(const platform::Settings& settings) {
    const auto ms = settings.integer("startupTimeoutMs");
    if (!ms) return kStartupTimeoutMs;
    if (*ms <= 0) return std::nullopt;
    return static_cast<double>(*ms);
}

void registerSceneInit(lib::GameGlobal& gg, StartupModel& model, StartupOptions options) {
    // Shared with the factory, so that every scene it makes refers to the same options and they
    // last as long as the registration.
    auto shared = std::make_shared<const StartupOptions>(std::move(options));
    gg.engine.scenes().registerScene(
        "scene_init", [&gg, &model, shared] { return std::make_unique<SceneInit>(gg, model, *shared); });
}

void addCaptionsAndLogo(lib::GameGlobal& gg, platform::Group& parent, const Captions& captions) {
    auto& d = gg.engine.display();
    const double bottom = d.screenOriginY() + d.actualContentHeight();
    double y = bottom;
    // Goes from the bottom up: with the screen's lower edge at 960, the lower line stands on 960
    // and the upper one on 938.
    for (const auto* line : {&captions.lower, &captions.upper}) {
        auto text = d.newEmbossedText(&parent, {.text = *line, .fontSize = 20});
        lib::placeBox(*text, ReferencePoint::BottomCenter, d.contentCenterX(), y);
        y -= 22;
    }
    // The position is the picture's centre, so half its side, 40, is added to a margin of 8 from
    // the right and top edges.
    if (auto logo = d.newImageRect(&parent, kLogo, 80, 80))
        logo->setPosition(d.screenOriginX() + d.actualContentWidth() - 8 - 40, d.screenOriginY() + 8 + 40);
}

// Cancel is off, so RETRY is the dialog's own way out. The button is disabled before anything
// else, so that a second tap cannot run onRetry twice. The link is set last because the button
// must exist before the box.
std::shared_ptr<lib::ModalDialogBox> newNetworkErrorDialog(lib::GameGlobal& gg,
                                                           std::function<void()> onRetry) {
    lib::BoxLink box;
    auto retry = lib::newGameButton(gg, gg.Localizer.localize("RETRY"),
                                    [box, onRetry = std::move(onRetry)](lib::GameButton& button) {
                                        button.disable();
                                        box.close();
                                        if (onRetry) onRetry();
                                    });
    auto content = textOverButton(gg, gg.Localizer.localize("Network Access Error"), 540, retry);
    auto made = lib::newModalDialogBox(gg, content, {.bDisableCancelButton = true});
    box.set(made);
    return made;
}

// A notice that is not an object, or has no type, shows as "ERROR:" with nothing after it. Each
// kind of notice ends in the same QUIT button, with cancel off.
void showSystemNotice(lib::GameGlobal& gg, const json& notice) {
    const std::string type = notice.is_object() ? notice.value("type", std::string()) : std::string();
    std::string text;
    if (type == "maintenance") {
        const std::int64_t time = notice.value("time", std::int64_t{0});
        text = lib::format(gg.Localizer.localize("Server_under_maintainance"),
                           {gg.gtimer.GetFormattedLocalTimeFromServerTime(time)});
    } else if (type == "new_version") {
        text = gg.Localizer.localize("New_client_needed");
    } else {
        text = "ERROR:" + type;
    }
    lib::BoxLink box;
    auto quit = lib::newGameButton(gg, "QUIT", [&gg, box, type](lib::GameButton& button) {
        button.disable();
        // Runs as the follow-up of closing. For a new version the page of the device's store is
        // opened first; with no entry for that store the app just quits.
        box.close([&gg, type] {
            if (type == "new_version") {
                const auto& urls = gg.gameValues.value("reviewPageURL", json::object());
                const auto url = urls.find(gg.engine.device().targetStore);
                if (url != urls.end() && url->is_string())
                    gg.engine.nativeUi().openUrl(url->get<std::string>());
            }
            gg.engine.nativeUi().requestQuit();
        });
    });
    auto made =
        lib::newModalDialogBox(gg, textOverButton(gg, text, 580, quit), {.bDisableCancelButton = true});
    box.set(made);
    lib::SetNativeActivityIndicator(gg, false);
    made->group->toFront();
}

bool onRunTimeNetworkError(lib::GameGlobal& gg, const lib::GameServer::Resume& resume) {
    // Remembered so that RETRY can put the indicator back as it was before the request resumes; it
    // is off while the dialog waits for a tap.
    const bool indicator = lib::GetNativeActivityIndicatorMode(gg);
    auto box = newNetworkErrorDialog(gg, [&gg, indicator, resume] {
        lib::SetNativeActivityIndicator(gg, indicator);
        resume(5);
    });
    lib::SetNativeActivityIndicator(gg, false);
    box->group->toFront();
    // A box that opens later (a fight's first lesson) must not cover it: it comes to the front every frame
    // while it is up.
    std::weak_ptr<platform::Group> group = box->group;
    // The group owns the subscription, so the frame callback ends with the box. The callback holds
    // a weak pointer, because a strong one would form a cycle that keeps the group alive for good.
    box->group->attach(std::make_shared<platform::Subscription>(gg.engine.onEnterFrame([group](double) {
        if (auto g = group.lock()) g->toFront();
    })));
    return false;
}

} // namespace app
