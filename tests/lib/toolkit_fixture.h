#pragma once

#include "lib/gameglobal.h"
#include "lib/soundplayer.h"
#include "support/harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace toolkittest {

// An app context on a headless harness, with recorded sounds and console lines, and the back key handed to
// the back-key queue as the HUD does it.
struct ToolkitTest : ::testing::Test {
    support::Harness h;
    std::vector<std::string> console;
    lib::GameGlobal gg{h.platform(), h.settings(),
                       lib::Console([this](std::string_view l) { console.emplace_back(l); })};
    lib::RecordingSoundPlayer sounds;
    platform::Display& d = h.display();
    platform::Subscription backKey = h.platform().input().addKeyListener([this](const platform::KeyEvent& e) {
        return e.key == platform::Key::Back && e.phase == platform::KeyPhase::Down &&
               gg.toolkit.backButtonQueue.onListen();
    });

    ToolkitTest() { gg.toolkit.setSoundPlayer(&sounds); }

    // A group holding one rectangle of w by h, its top-left corner at the origin.
    std::shared_ptr<platform::Group> block(double w, double hgt) {
        auto g = d.newGroup();
        d.newRect(g.get(), 0, 0, w, hgt);
        return g;
    }
    static platform::Point centre(const platform::DisplayObject& o) { return o.contentBounds().center(); }
    // Runs frames until the clock reads at least `start` plus ms (frames are 1000/60 ms apart).
    void at(double start, double ms) { h.advanceMs(start + ms - h.clock().nowMs()); }
};

} // namespace toolkittest
