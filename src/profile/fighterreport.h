#pragma once

// The away report: what the fighter's businesses earned and cost and how the training changed while the app
// was away, in a scrolling dialog that refreshes itself every second.

#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "lib/ui.h"
#include "platform/display.h"
#include "platform/eventbus.h"
#include "platform/timers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {
class Game;
}

namespace profile {

// Whether an absence that ended at lastEnded (none: never recorded) has lasted the period by now.
bool reportDue(std::optional<std::int64_t> lastEnded, std::int64_t now, std::int64_t period);

// A change as the report shows it: "+n" in white above 0, "-n" in red below, "0" in white.
struct SignedText {
    std::string text;
    platform::Color color;
    bool operator==(const SignedText&) const = default;
};
SignedText signedText(std::int64_t value, const std::string& formatted);

class FighterReport {
public:
    struct Section;

    FighterReport(lib::GameGlobal& gg, game::Game& game);
    ~FighterReport();
    FighterReport(const FighterReport&) = delete;
    FighterReport& operator=(const FighterReport&) = delete;

    // Looks on the next player update whether the absence was long enough, and opens the report then. A
    // check armed already is replaced, so that any number of calls opens one report.
    void arm();
    // Builds and opens the report at once, unless it would be empty or one is open already.
    void openDialog();
    std::shared_ptr<lib::ModalDialogBox> box() const { return box_.get(); }

private:
    void check();
    void refresh();
    void stop();

    lib::GameGlobal& gg_;
    game::Game& game_;
    platform::Subscription armed_;
    lib::BoxLink box_;
    std::vector<std::shared_ptr<Section>> sections_;
    std::shared_ptr<lib::ListView> list_;
    platform::TimerHandle refresh_;
    platform::Subscription resumed_;
    bool open_ = false;
    int generation_ = 0;
    lib::Lifetime lifetime_;
};

} // namespace profile
