#pragma once

#include "lib/sceneex.h"
#include "lib/toolkit_fixture.h"
#include "lib/tutorialsteps.h"
#include "pane/shortcutmenu.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hudtest {

// A tutorial engine whose steps hold while the test says so; every step runs its continuation at once.
class FakeTutorial final : public lib::TutorialSteps {
public:
    explicit FakeTutorial(platform::Display& d) : d_(d) {}
    std::set<std::string, std::less<>> holding;
    std::vector<std::string> fired;
    std::vector<platform::DisplayObject*> arrowsOn;

    bool is(std::string_view id, std::function<void()> continuation) override {
        if (!holding.contains(id)) return false;
        fired.emplace_back(id);
        if (continuation) continuation();
        return true;
    }
    bool isPositive(std::string_view id) override { return holding.contains(id); }
    void reset(std::string_view) override {}
    Arrow putArrow(platform::DisplayObject& object) override {
        arrowsOn.push_back(&object);
        return d_.newGroup();
    }
    void removeArrow() override {}
    void removeArrow(const Arrow&) override {}
    void forceCloseDialogBox(std::function<void()> onClosed) override {
        if (onClosed) onClosed();
    }

private:
    platform::Display& d_;
};

// A sub-screen as every screen with a footer makes it: the footer when created, BACK and HOME enabled once
// entered and disabled when left.
class SubScreen final : public lib::SceneEx {
public:
    SubScreen(lib::GameGlobal& gg, std::optional<std::string> back, pane::FooterOptions options = {})
        : SceneEx(gg), back_(std::move(back)), options_(std::move(options)) {}
    void createScene(const platform::SceneEvent&) override { pane::NewFooter_1(gg, *this, back_, options_); }
    void enterScene(const platform::SceneEvent&) override { footer->enableButtons({"BACK", "HOME"}); }
    void exitScene(const platform::SceneEvent&) override { footer->disableButtons({"BACK", "HOME"}); }

private:
    std::optional<std::string> back_;
    pane::FooterOptions options_;
};

// The characters of every text under the object, in drawing order, without blanks: what a laid-out text
// reads as, however it was cut into pieces.
inline std::string wordsIn(const platform::DisplayObject& o) {
    std::string out;
    if (o.kind() == platform::DisplayObject::Kind::Text) {
        for (char c : static_cast<const platform::Text&>(o).text())
            if (c != ' ') out += c;
    } else if (o.kind() == platform::DisplayObject::Kind::Group) {
        for (const auto& c : static_cast<const platform::Group&>(o).children())
            out += wordsIn(*c);
    }
    return out;
}
inline std::string withoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// A widget test with a fake tutorial engine in the context.
struct HudTest : toolkittest::ToolkitTest {
    FakeTutorial* tutorial = nullptr;
    HudTest() {
        auto t = std::make_unique<FakeTutorial>(d);
        tutorial = t.get();
        gg.Tutorial = std::move(t);
    }
    void tapOn(const platform::DisplayObject& o) { h.tap(centre(o)); }
};

} // namespace hudtest
