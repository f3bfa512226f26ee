#pragma once

#include "lib/gameglobal.h"
#include "platform/timers.h"

namespace lib {

// A save that does not reach the disk is told to the player once a run, in the toolkit's notification
// dialog ("Save Failed Title", "Save Failed"): from then on progress may be lost, and playing on in silence
// would hide it. The dialog opens on the frame after the failure, over whatever is shown, so that no screen
// is changed in the middle of the save that failed. Only the player is told; the file's own faults stay in
// the event log.
class SaveFailureNotice {
public:
    explicit SaveFailureNotice(GameGlobal& gg);
    ~SaveFailureNotice();
    SaveFailureNotice(const SaveFailureNotice&) = delete;
    SaveFailureNotice& operator=(const SaveFailureNotice&) = delete;

private:
    void failed();
    void open();

    GameGlobal& gg_;
    bool told_ = false;
    platform::TimerHandle opening_;
};

} // namespace lib
