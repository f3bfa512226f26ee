#pragma once

#include "lib/backbuttonqueue.h"
#include "lib/console.h"
#include "lib/coverflow.h"
#include "lib/keyboard.h"
#include "lib/sceneex.h"
#include "lib/soundplayer.h"
#include "lib/tableView.h"
#include "platform/handle.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {
class Platform;
}

namespace lib {

class ModalDialogBox;

// What the cover stack tells a box: "open" when another box opens over it, "closed" when it is on top again.
struct OverlayEvent {
    std::string phase;
};

// The open boxes in opening order and the boxes that want to know when they are covered and uncovered.
class CoverStack {
public:
    using Handler = std::function<void(const OverlayEvent&)>;

    void addListener(int boxId, Handler handler);
    void removeListener(int boxId);
    // Every listening box not covered yet, other than this one, is told "open".
    void opened(int boxId);
    // The listening boxes of the newest box still open are told "closed", if they were covered.
    void closed(int boxId);
    const std::vector<int>& openIds() const { return open_; }
    std::size_t listenerCount() const { return listeners_.size(); }

private:
    struct Listener {
        int boxId = 0;
        Handler handler;
        bool covered = false;
    };
    std::vector<int> open_;
    std::vector<std::shared_ptr<Listener>> listeners_;
};

// Module state of lib/ui.
struct UiState {
    // The boxes made and not yet gone; the menu key does nothing while it is above 0.
    int bModalDialogBoxOpend = 0;
    int boxIdCounter = 0;
    CoverStack coverStack;
    bool activityIndicatorMode = false;
};

// Module state of lib/quitdialog: the one open quit dialog and its back-key listener.
struct QuitDialogState {
    std::weak_ptr<ModalDialogBox> box;
    platform::Subscription backKey;
};

namespace messagedialog {
class TextBox;
}

// Module state of lib/messagedialog.
struct MessageDialogState {
    // The player's past messages, oldest first. The toolkit cannot read the model: the App plugs the model's
    // message log in.
    std::function<std::vector<std::string>()> pastMessages;
    // The newest text box not yet removed, which the level-up and unlock pop-ups hide and show again.
    std::weak_ptr<messagedialog::TextBox> live;
    platform::Subscription popUps;
};

// The widget kit's state for one app: what the toolkit's modules keep between calls. GameGlobal owns it.
class Toolkit {
public:
    Toolkit(platform::Platform& platform, const Console& console);
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // Interface sounds; silent until the audio service is installed.
    SoundPlayer& sounds() const { return *sounds_; }
    void setSoundPlayer(SoundPlayer* player) { sounds_ = player ? player : &silent_; }
    // Expires when the toolkit goes, for what may outlive it (display objects removed at teardown).
    std::weak_ptr<void> lifetime() const { return alive_; }

    BackButtonQueue backButtonQueue;
    SceneExtension sceneex;
    UiState ui;
    QuitDialogState quitDialog;
    // The app-wide events that a link of a tutorial or help text may raise. Those texts can come from the
    // server, so a link names only an event that a screen is built to hear; a screen that hears another one
    // adds its name here.
    std::set<std::string, std::less<>> tutorialLinkEvents{"FINISH PRACTICE"};
    // The two list modules (lib/tableView, lib/tableView2), each with its own active list and gesture, and
    // the carousel that coasts.
    ListModule tableView;
    ListModule tableView2;
    CoverflowModule coverflow;
    // The one on-screen keyboard of the run, and the fields' ids.
    Keyboard keyboard;
    MessageDialogState messageDialog;

private:
    NullSoundPlayer silent_;
    SoundPlayer* sounds_ = &silent_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // last, so it expires first
};

} // namespace lib
