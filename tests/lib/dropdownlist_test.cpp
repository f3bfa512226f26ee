#include "lib/dropdownlist.h"
#include "lib/sceneex.h"
#include "toolkit_fixture.h"

namespace {

using platform::Point;

struct DropDownTest : toolkittest::ToolkitTest {
    std::vector<std::string> changes;
    const std::vector<std::string> texts{"All", "Battles", "A much longer entry"};

    // A box 200 wide, its left edge at x 100, centred on y 300.
    std::shared_ptr<lib::DropDownList> make(platform::Group* parent = nullptr) {
        auto box =
            lib::dropdownlist::New(gg, 200, texts, [this](const std::string& t) { changes.push_back(t); });
        if (parent) parent->insert(box->group);
        box->group->setPosition(100, 300);
        return box;
    }
    static constexpr Point kBox{200, 300};
    // The middle of entry i of the open list.
    static Point entry(const lib::DropDownList& box, int i) {
        const auto b = box.list()->contentBounds();
        return {b.xMax - 5, b.yMin + 40 * (i - 0.5)};
    }
};

TEST_F(DropDownTest, TheFirstTextIsChosenAtOnce) {
    auto box = make();
    EXPECT_EQ(changes, std::vector<std::string>{"All"});
    EXPECT_EQ(box->getSelection(), "All");
    EXPECT_EQ(box->currentText->text(), "All");
    EXPECT_EQ(box->currentText->contentBounds().xMax, 300); // right-aligned in the box
    EXPECT_EQ(box->base->contentBounds(), (platform::Bounds{100, 280, 300, 320}));
    EXPECT_FALSE(box->list());

    auto empty = lib::dropdownlist::New(gg, 100, {}, [this](const std::string& t) { changes.push_back(t); });
    EXPECT_EQ(empty->getSelection(), std::nullopt);
    empty->selected(1);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(DropDownTest, ATapOnTheBoxOpensTheListAndATapOnAnEntryChoosesIt) {
    auto box = make();
    h.tap(kBox);
    auto list = box->list();
    ASSERT_TRUE(list);
    // On top of everything, its top-right corner at the box's bottom-right corner.
    EXPECT_EQ(d.stage().children().back(), list);
    const auto b = list->contentBounds();
    EXPECT_EQ(b.xMax, 300);
    EXPECT_EQ(b.yMin, 320);
    EXPECT_EQ(b.height(), 120);
    EXPECT_NEAR(b.width(), h.findTexts("A much longer entry")[0]->width(), 1e-9);

    // The entry under the finger turns blue; the release chooses it.
    h.press(entry(*box, 1));
    h.move(entry(*box, 2));
    EXPECT_EQ(box->listIndex(), 2);
    h.release(entry(*box, 2));
    EXPECT_EQ(changes, (std::vector<std::string>{"All", "Battles"}));
    EXPECT_EQ(box->getSelection(), "Battles");
    EXPECT_EQ(box->currentText->text(), "Battles");
    EXPECT_TRUE(list->removed());
    EXPECT_FALSE(box->list());
}

TEST_F(DropDownTest, TheBoxTogglesTheListAndAPressThatSlidesOffDoesNothing) {
    auto box = make();
    h.tap(kBox);
    ASSERT_TRUE(box->list());
    // Each entry is its rectangle followed by its text.
    const auto marked = [&](int i) { return box->list()->children()[std::size_t(2 * (i - 1))]; };
    EXPECT_EQ(static_cast<platform::Rect&>(*marked(1)).fill().color, lib::DropDownList::kWhite);
    h.press(entry(*box, 3));
    EXPECT_EQ(static_cast<platform::Rect&>(*marked(3)).fill().color, lib::DropDownList::kMarked);
    h.release({600, 900}); // lifted outside: nothing chosen
    EXPECT_TRUE(box->list());

    h.press(kBox);
    h.move({200, 400});
    h.release(kBox);
    EXPECT_TRUE(box->list());
    h.tap(kBox);
    EXPECT_FALSE(box->list());
    EXPECT_EQ(changes.size(), 1u);
    h.press(kBox);
    h.move({200, 400});
    h.release({200, 400});
    EXPECT_FALSE(box->list());
}

// The list lies on top of the display, outside the box's groups: it must still go with the box.
TEST_F(DropDownTest, TheOpenListClosesWithItsOwner) {
    struct Screen final : lib::SceneEx {
        using SceneEx::SceneEx;
    };
    auto& scenes = h.scenes();
    for (const char* name : {"a", "b"})
        scenes.registerScene(name, [this] { return std::make_unique<Screen>(gg); });
    scenes.gotoScene("a");
    h.frames(10);
    auto box = make(&scenes.currentScene()->view());
    h.tap(kBox);
    auto list = box->list();
    ASSERT_TRUE(list);
    scenes.gotoScene("b", "slideLeft", 400);
    h.frames(1);
    EXPECT_TRUE(list->removed());

    // Hidden with its group, or removed with it.
    auto other = make();
    h.advanceMs(500);
    h.tap(kBox);
    ASSERT_TRUE(other->list());
    other->group->setVisible(false);
    h.frames(1);
    EXPECT_FALSE(other->list());
    other->group->setVisible(true);
    h.tap(kBox);
    list = other->list();
    ASSERT_TRUE(list);
    other->group->removeSelf();
    EXPECT_TRUE(list->removed());
}

} // namespace
