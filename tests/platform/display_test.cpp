/*
 * Exercises the display tree and what depends on it: child order and removal, hit tests and touch
 * dispatch, reference points and bounds, letterboxing, image sizes and text layout. Most tests
 * share a fixture that owns a harness; they build objects through its Display, simulate touches at
 * content points and compare the names that recording listeners leave in a list. Tests that need
 * their own image directory or screen size build a second harness.
 */
#include "support/harness.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Writes the first bytes of a PNG, which is all the headless image source reads.
void writePngHeader(const std::filesystem::path& file, int w, int h) {
    // Names such as data/ui/button1.png need their directories first, as opening a stream for
    // writing creates none.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // The eight signature bytes are followed by the start of the IHDR chunk: its length, 13, and
    // its type.
    const unsigned char sig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    out.write(reinterpret_cast<const char*>(sig), sizeof sig);
    // Width and height are four-byte big-endian numbers. Only the low two bytes are filled from
    // the arguments, so sizes up to 65535 are written correctly; 300 would become 0, 0, 1, 44. The
    // last five bytes complete the 13 of the chunk, and neither checksum nor pixels follow.
    const unsigned char dims[] = {0,
                                  0,
                                  static_cast<unsigned char>(w >> 8),
                                  static_cast<unsigned char>(w),
                                  0,
                                  0,
                                  static_cast<unsigned char>(h >> 8),
                                  static_cast<unsigned char>(h),
                                  8,
                                  6,
                                  0,
                                  0,
                                  0};
    out.write(reinterpret_cast<const char*>(dims), sizeof dims);
}

// Members are built in the order of declaration, so h must stay ahead of d, which refers into it.
struct DisplayTest : ::testing::Test {
    support::Harness h;
    Display& d = h.display();
    std::vector<std::string> calls;

    // A touch listener that records its name and answers `swallow`.
    TouchListener recorder(const std::string& name, bool swallow) {
        // The listener records each phase it is called for, not just the start of a touch. It
        // captures the fixture, so it must not run after the test ends.
        return [this, name, swallow](const TouchEvent&) {
            calls.push_back(name);
            return swallow;
        };
    }
    // Returns the names in the order the listeners ran for the press alone. The list is copied
    // before the release, which would add the same names again, and the release is still sent so
    // that no touch stays down for the next tap.
    std::vector<std::string> tapAt(Point p) {
        calls.clear();
        h.press(p);
        auto got = calls;
        h.release(p);
        return got;
    }
};

TEST_F(DisplayTest, ObjectsWithoutParentGoOnTopAndSceneLayerStaysAtBottom) {
    auto a = d.newRect(nullptr, 0, 0, 10, 10);
    auto b = d.newGroup();
    // Two new objects and the scene layer, which the stage holds from the start.
    ASSERT_EQ(d.stage().numChildren(), 3u);
    EXPECT_EQ(d.stage().child(0).get(), &d.sceneLayer());
    EXPECT_EQ(d.stage().child(1), a);
    EXPECT_EQ(d.stage().child(2), b);
}

TEST_F(DisplayTest, StageObjectsStayAboveTheSceneLayer) {
    auto view = d.newRect(&d.sceneLayer(), 0, 0, 640, 960); // a scene's view covering the screen
    view->addTouchListener(recorder("scene", true));
    auto hud = d.newRect(nullptr, 0, 0, 100, 100);
    hud->addTouchListener(recorder("hud", true));
    auto other = d.newRect(nullptr, 0, 0, 10, 10);
    // Going to the back of the stage means going just above the scene layer.
    hud->toBack();
    // Index 0 belongs to the scene layer, so other lands at 1 and pushes hud to 2.
    d.stage().insert(0, other);
    EXPECT_EQ(d.stage().child(0).get(), &d.sceneLayer());
    EXPECT_EQ(d.stage().child(1).get(), other.get());
    EXPECT_EQ(d.stage().child(2).get(), hud.get());
    // The point lies in hud and in the scene's view but outside the 10x10 rectangle. hud is above
    // the view and swallows the touch, so the view's listener records nothing.
    EXPECT_EQ(tapAt({50, 50}), std::vector<std::string>{"hud"});
    d.sceneLayer().toFront(); // the scene layer itself stays at the bottom
    EXPECT_EQ(d.stage().child(0).get(), &d.sceneLayer());
}

TEST_F(DisplayTest, AnObjectPutIntoOrMadeInARemovedGroupIsRemovedAtOnce) {
    // The test's own pointer keeps the group object alive after its removal, as a late callback
    // might.
    auto purged = d.newGroup();
    purged->removeSelf();

    auto widget = d.newRect(nullptr, 0, 0, 640, 960);
    widget->addTouchListener(recorder("widget", true));
    int removals = 0;
    widget->onRemoved([&] { ++removals; });
    // The insertion takes the widget off the stage and removes it, which also runs its removal
    // callback, once.
    purged->insert(widget);
    EXPECT_TRUE(widget->removed());
    EXPECT_EQ(widget->parent(), nullptr);
    EXPECT_FALSE(d.stage().indexOf(*widget));
    EXPECT_EQ(removals, 1);
    EXPECT_TRUE(tapAt({50, 50}).empty()); // it swallows no touch of the next screen

    auto made = d.newGroup(purged.get());
    EXPECT_TRUE(made->removed());
    auto companion = std::make_shared<int>(1);
    // The weak pointer does not own the companion, so it shows when the last owner lets go.
    std::weak_ptr<int> watch = companion;
    made->attach(std::move(companion)); // a widget made in the purged view does not live for ever
    EXPECT_TRUE(watch.expired());
}

TEST_F(DisplayTest, HitTestSkipsHiddenAndTransparentButNotNearlyInvisible) {
    struct Case {
        const char* what;
        // Receives the rectangle and its group, so that a case can change either one.
        std::function<void(DisplayObject&, Group&)> setup;
        bool hit;
    };
    // A hidden, fully transparent or zero-scaled parent shields its children as well. An alpha of
    // 1/255 is the smallest step above zero in eight bits and must still be hit, so an almost
    // invisible object can serve as a touch area.
    const std::vector<Case> cases = {
        {"plain", [](DisplayObject&, Group&) {}, true},
        {"hidden", [](DisplayObject& o, Group&) { o.setVisible(false); }, false},
        {"hidden parent", [](DisplayObject&, Group& g) { g.setVisible(false); }, false},
        {"alpha 0", [](DisplayObject& o, Group&) { o.setAlpha(0); }, false},
        {"parent alpha 0", [](DisplayObject&, Group& g) { g.setAlpha(0); }, false},
        {"alpha 1/255", [](DisplayObject& o, Group&) { o.setAlpha(1.0 / 255); }, true},
        {"zero scale", [](DisplayObject& o, Group&) { o.setScale(0); }, false},
        {"zero-scale parent", [](DisplayObject&, Group& g) { g.setXScale(0); }, false},
    };
    for (const auto& c : cases) {
        auto g = d.newGroup();
        auto r = d.newRect(g.get(), 100, 100, 50, 50);
        r->addTouchListener(recorder("r", true));
        c.setup(*r, *g);
        EXPECT_EQ(tapAt({125, 125}).size(), c.hit ? 1u : 0u) << c.what;
        // Without this, the rectangle of an earlier case would still lie under the tap and answer
        // for a later one that must miss.
        g->removeSelf();
    }
}

TEST_F(DisplayTest, HitTestAgreesWithTheInverseMapForAnyScaleAndReferencePoint) {
    // The hit test places upright leaves without inverting their map; it must hit exactly where the map does.
    const double scales[] = {1, 2.5, -1.5, 0.3};
    const ReferencePoint refs[] = {ReferencePoint::TopLeft, ReferencePoint::Center,
                                   ReferencePoint::BottomRight, ReferencePoint::CenterLeft};
    // The group's offset and uneven scale make sure that the parent's map is applied too, not just
    // the leaf's own.
    auto g = d.newGroup();
    g->setPosition(40, 30);
    g->setScale(1.25, 0.75);
    std::vector<std::shared_ptr<DisplayObject>> leaves;
    // The column i % 4 sets the reference point and the x scale, the row i / 4 the y scale, so the
    // 16 leaves cover each pair of scales. Leaf 6, for instance, is a text at (170, 140), scaled
    // by -1.5 and 2.5 about its bottom-right corner.
    for (int i = 0; i < 16; ++i) {
        std::shared_ptr<DisplayObject> leaf =
            i % 2 ? std::shared_ptr<DisplayObject>(d.newRect(g.get(), 0, 0, 40, 25))
                  : d.newText(g.get(), {.text = "Label"});
        leaf->setReferencePoint(refs[i % 4]);
        leaf->setPosition(60.0 * (i % 4) + 50, 90.0 * (i / 4) + 50);
        leaf->setScale(scales[i % 4], scales[(i / 4) % 4]);
        leaf->addTouchListener([](const TouchEvent&) { return false; });
        leaves.push_back(leaf);
    }
    std::vector<DisplayObject*> hits;
    int inside = 0;
    for (double y = 0; y < 400; y += 3.5)
        for (double x = 0; x < 400; x += 3.5) {
            // The same vector is passed for each point, so hits left over from an earlier point
            // would show up as wrong counts below.
            d.hitTest({x, y}, hits);
            for (const auto& leaf : leaves) {
                // The reference answer: map the point into the leaf's own coordinates and ask its
                // box. A map without an inverse gives no value and counts as a miss.
                const auto local = leaf->contentToLocal({x, y});
                const bool expected = local && leaf->localBox().contains(*local);
                inside += expected;
                EXPECT_EQ(std::count(hits.begin(), hits.end(), leaf.get()), expected ? 1 : 0)
                    << "at " << x << ", " << y;
            }
        }
    // Guards against an empty success, in which no grid point fell inside a leaf and both sides
    // agreed on nothing.
    EXPECT_GT(inside, 500);
}

TEST_F(DisplayTest, TouchGoesTopDownChildrenBeforeGroupUntilSwallowed) {
    auto back = d.newRect(nullptr, 0, 0, 200, 200);
    auto g = d.newGroup();
    auto c1 = d.newRect(g.get(), 0, 0, 100, 100);
    auto c2 = d.newRect(g.get(), 50, 50, 100, 100);
    auto unrelated = d.newRect(nullptr, 300, 300, 10, 10);
    back->addTouchListener(recorder("back", false));
    g->addTouchListener(recorder("group", false));
    c1->addTouchListener(recorder("c1", false));
    c2->addTouchListener(recorder("c2", false));
    unrelated->addTouchListener(recorder("unrelated", true));

    // c2 was made after c1, so it lies above it and is asked first. The group comes after its
    // children, and back, the lowest, comes last.
    EXPECT_EQ(tapAt({75, 75}), (std::vector<std::string>{"c2", "c1", "group", "back"}));
    EXPECT_EQ(tapAt({10, 10}), (std::vector<std::string>{"c1", "group", "back"}));
    // The point is outside both children, so the group is not hit, although it has a listener of
    // its own.
    EXPECT_EQ(tapAt({180, 180}), (std::vector<std::string>{"back"}));

    // Listeners of one object run in the order they were added, even past one that declined.
    // Swallowing then stops the group and back from being asked.
    c1->addTouchListener(recorder("c1-swallow", true));
    EXPECT_EQ(tapAt({75, 75}), (std::vector<std::string>{"c2", "c1", "c1-swallow"}));
}

TEST_F(DisplayTest, ListenersRemovedBeforeOrDuringATouchDoNotRun) {
    auto r = d.newRect(nullptr, 0, 0, 100, 100);
    std::vector<int> ids;
    // ids and r are captured by reference: the ids are still being collected while the listeners
    // are made, and a copy of r would let the object own itself through its listener.
    for (int i = 0; i < 30; ++i)
        ids.push_back(r->addTouchListener([this, i, &ids, &r](const TouchEvent& e) {
            // The release that ends the tap reaches these listeners too; without this check
            // listener 5 would add a second recorder then.
            if (e.phase != TouchPhase::Began) return false;
            calls.push_back(std::to_string(i));
            if (i == 5) r->removeTouchListener(ids[7]); // a later one, while the touch is dispatched
            if (i == 5) r->addTouchListener(recorder("added", false)); // runs from the next touch on
            return false;
        }));
    // Drops 0, 3, 6 and so on up to 27, which leaves 20 listeners. Number 7 goes during the tap,
    // so 19 names are expected.
    for (int i = 0; i < 30; ++i)
        if (i % 3 == 0) r->removeTouchListener(ids[i]);
    r->removeTouchListener(ids[0]); // twice is harmless
    EXPECT_EQ(tapAt({50, 50}),
              (std::vector<std::string>{"1", "2", "4", "5", "8", "10", "11", "13", "14", "16", "17", "19",
                                        "20", "22", "23", "25", "26", "28", "29"}));
    // Many of these ids are gone already, so this also shows that stale ids do not remove the
    // newer listener.
    for (int id : ids)
        r->removeTouchListener(id);
    EXPECT_TRUE(r->hasTouchListeners()); // the one added during the touch
    EXPECT_EQ(tapAt({50, 50}), std::vector<std::string>{"added"});
}

TEST_F(DisplayTest, MaskedObjectIsNotHitOutsideItsMask) {
    // The directory is declared before the harness that reads from it, so it is deleted only after
    // the harness has gone.
    support::TempDir res;
    writePngHeader(res.path() / "mask.png", 40, 40);
    support::Harness hm({.resource = res.path()});
    auto g = hm.display().newGroup();
    g->setPosition(100, 100);
    auto r = hm.display().newRect(g.get(), -100, -100, 200, 200);
    int hits = 0;
    // Adds one for a press and nothing for other phases; the comma then makes the listener return
    // true.
    r->addTouchListener([&](const TouchEvent& e) { return hits += e.phase == TouchPhase::Began, true; });
    ASSERT_TRUE(g->setMask("mask.png"));
    // The mask is centred on its position in the group's coordinates. With the group at (100, 100)
    // it covers x from 110 to 150 and y from 80 to 120.
    g->setMaskPosition(30, 0);
    hm.tap({130, 100});
    EXPECT_EQ(hits, 1);
    hm.tap({100 - 30, 100}); // outside the shifted 40x40 mask
    EXPECT_EQ(hits, 1);
    // Four times 40 is 160 wide, so x now runs from 50 to 210 and the point at 70 that missed
    // before is inside.
    g->setMaskScale(4, 1);
    hm.tap({100 - 30, 100});
    EXPECT_EQ(hits, 2);
    EXPECT_FALSE(g->setMask("missing.png"));
}

TEST_F(DisplayTest, FocusedObjectGetsEveryLaterPhaseAndLosesFocusWhenRemoved) {
    auto btn = d.newRect(nullptr, 0, 0, 50, 50);
    auto over = d.newRect(nullptr, 200, 200, 50, 50);
    std::vector<TouchPhase> phases;
    btn->addTouchListener([&](const TouchEvent& e) {
        phases.push_back(e.phase);
        // Focus is taken for this one touch id during the press; the later phases of that touch
        // then go to the button wherever the finger is.
        if (e.phase == TouchPhase::Began) h.platform().input().setFocus(btn, e.id);
        return true;
    });
    int overHits = 0;
    over->addTouchListener([&](const TouchEvent&) { return ++overHits, true; });

    h.press({25, 25});
    h.move({225, 225}); // over the other object, still focused
    h.release({225, 225});
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}));
    EXPECT_EQ(overHits, 0);
    // The end of the touch gives the focus up without a call from the listener.
    EXPECT_EQ(h.platform().input().focus(), nullptr);

    phases.clear();
    h.press({25, 25});
    // Removal in the middle of a touch must drop the focus as well. The next move goes by position
    // again and reaches the other object, while the button keeps just its one press.
    btn->removeSelf();
    EXPECT_EQ(h.platform().input().focus(), nullptr);
    h.move({225, 225});
    EXPECT_EQ(phases.size(), 1u);
    EXPECT_EQ(overHits, 1);
}

TEST_F(DisplayTest, RemoveSelfIsIdempotentAndWritingToRemovedObjectsIsHarmless) {
    auto g = d.newGroup();
    auto t = d.newText(g.get(), {.text = "hi"});
    auto r = d.newRect(g.get(), 0, 0, 5, 5);
    g->removeSelf();
    g->removeSelf();
    EXPECT_TRUE(g->removed());
    EXPECT_TRUE(t->removed());
    EXPECT_EQ(g->parent(), nullptr);
    EXPECT_EQ(t->parent(), g.get()); // still inside its (removed) group
    t->setText("still fine");
    r->setPosition(3, 4);
    r->toFront();
    g->insert(d.newRect(nullptr, 0, 0, 1, 1));
    // A removed object takes no listeners and answers with 0 instead of an id.
    EXPECT_EQ(r->addTouchListener([](const TouchEvent&) { return true; }), 0);
    d.stage().insert(r); // a removed object never comes back
    EXPECT_FALSE(d.stage().indexOf(*r));
}

TEST_F(DisplayTest, AttachmentsLiveUntilRemoval) {
    auto g = d.newGroup();
    auto companion = std::make_shared<int>(7);
    std::weak_ptr<int> watch = companion;
    // Moving the pointer in makes the group the only owner, since the test keeps just a weak
    // pointer.
    g->attach(std::move(companion));
    EXPECT_FALSE(watch.expired());
    // g still holds the group object, so it is the removal that lets the companion go, not the
    // destruction of the group.
    g->removeSelf();
    EXPECT_TRUE(watch.expired());
}

TEST_F(DisplayTest, ACompanionMayRemoveASiblingWhileItsGroupIsRemoved) {
    // Its destructor changes the tree while the tree is being taken down. It expects the sibling
    // to be still in place at that moment, so the companion has to be released before the removal
    // gets to that sibling.
    struct Remover {
        std::shared_ptr<DisplayObject> other;
        ~Remover() {
            EXPECT_FALSE(other->removed());
            other->removeSelf();
        }
    };
    auto g = d.newGroup();
    auto first = d.newGroup(g.get());
    std::vector<std::shared_ptr<DisplayObject>> siblings;
    for (int i = 0; i < 8; ++i)
        siblings.push_back(d.newRect(g.get(), 0, 0, 1, 1));
    auto remover = std::make_shared<Remover>();
    remover->other = siblings[3];
    // From here on the attachment is the sole owner of the remover, so its destructor runs during
    // g's removal and not at the end of the test.
    first->attach(std::move(remover));
    first.reset();
    g->removeSelf();
    // All eight must be gone: the one the companion took out early must not make the walk over the
    // children skip or repeat another.
    for (const auto& s : siblings)
        EXPECT_TRUE(s->removed());
}

TEST_F(DisplayTest, RemovalCallbacksRunOnceAfterTheWholeRemoval) {
    auto outer = d.newGroup();
    auto inner = d.newGroup(outer.get());
    auto sibling = d.newRect(outer.get(), 0, 0, 1, 1);
    int calls = 0;
    // The callback is set on an inner group but triggered by the removal of its parent, so
    // removing an ancestor counts as removing the object.
    inner->onRemoved([&] {
        ++calls;
        EXPECT_TRUE(sibling->removed()); // the rest of the subtree has gone too
        d.newRect(nullptr, 0, 0, 1, 1);  // and the tree may change
    });
    outer->removeSelf();
    // The group is removed already, so a second call must not run the callback again.
    inner->removeSelf();
    EXPECT_EQ(calls, 1);

    // Tearing the display down runs none.
    FixedFontProvider fonts;
    const Directories none;
    FileImageSource images(none);
    // Held by pointer so that the test can destroy the display at a chosen point and look at the
    // count afterwards. The font and image sources are declared earlier and so outlive it.
    auto other = std::make_unique<Display>(fonts, images);
    other->newGroup()->onRemoved([&] { ++calls; });
    other.reset();
    EXPECT_EQ(calls, 1);
}

// Lines break at the last space (or wide character) before the wrap width, inside a word that is wider than
// the line, and never before a space; at 20 px a narrow character is 10 px wide and a wide one 20 px.
TEST(TextLayout, WrappedLinesBreakWhereTheyStopFitting) {
    FixedFontProvider fonts;
    // The wrap width of 100 holds ten narrow characters. In the mixed row, "ab " takes 30 and
    // three wide characters 60, and a fourth would reach 110. The next line takes five wide ones,
    // exactly 100. "ten chars!" also fills the line exactly, and the spaces after it are dropped
    // rather than carried over.
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"the quick brown fox jumps", {"the quick", "brown fox", "jumps"}},
        {"abcdefghijklmnopqrstuvwxyz", {"abcdefghij", "klmnopqrst", "uvwxyz"}},
        {"ab \u6f22\u5b57\u6f22\u5b57\u6f22\u5b57\u6f22\u5b57\u6f22\u5b57",
         {"ab \u6f22\u5b57\u6f22", "\u5b57\u6f22\u5b57\u6f22\u5b57", "\u6f22\u5b57"}},
        {"fits exactly", {"fits", "exactly"}},
        {"ten chars!   next", {"ten chars!", "next"}},
    };
    for (const auto& c : cases) {
        const auto layout = layoutText(fonts, c.text, {kSystemFont, 20}, 100);
        EXPECT_EQ(layout.lines, c.lines) << c.text;
    }
}

// Headers are kept, and read again once their file is replaced (as a content update does).
TEST_F(DisplayTest, AnImagesSizeFollowsItsFileWhenTheFileIsReplaced) {
    const auto docs = h.dirs().documents;
    writePngHeader(docs / "pic.png", 10, 10);
    auto& images = h.platform().images();
    // This first read fills the kept header, so the later ones would return 10 if the file were
    // not looked at again.
    EXPECT_EQ(images.info("pic.png", BaseDirectory::Documents)->width, 10);
    writePngHeader(docs / "next.png", 20, 30);
    // The rename puts a different file under the known name in one step, instead of writing into
    // the old one.
    std::filesystem::rename(docs / "next.png", docs / "pic.png");
    const auto info = images.info("pic.png", BaseDirectory::Documents);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 20);
    EXPECT_EQ(info->height, 30);
    std::filesystem::remove(docs / "pic.png");
    // A kept header must not outlive its file: once the file is deleted there is no size to
    // report.
    EXPECT_FALSE(images.info("pic.png", BaseDirectory::Documents));
}

TEST_F(DisplayTest, InsertAtIndexToFrontAndToBack) {
    auto g = d.newGroup();
    auto a = d.newRect(g.get(), 0, 0, 1, 1);
    auto b = d.newRect(g.get(), 0, 0, 1, 1);
    auto c = d.newRect(nullptr, 0, 0, 1, 1);
    g->insert(1, c); // moves c out of the stage
    EXPECT_EQ(c->parent(), g.get());
    EXPECT_EQ(g->children(), (std::vector<std::shared_ptr<DisplayObject>>{a, c, b}));
    // The front is the end of the child list and the back its start, as later children are drawn
    // and hit above earlier ones.
    a->toFront();
    EXPECT_EQ(g->children(), (std::vector<std::shared_ptr<DisplayObject>>{c, b, a}));
    b->toBack();
    EXPECT_EQ(g->children(), (std::vector<std::shared_ptr<DisplayObject>>{b, c, a}));
    g->insert(c); // cannot go inside itself; stays
    // A group inserted into itself would form a cycle, so the call leaves it where it was, on the
    // stage.
    g->insert(g);
    EXPECT_EQ(g->parent(), &d.stage());
}

// Children leave holes that later reads must never show: a long mix of changes, checked at every step against
// a plain list.
TEST_F(DisplayTest, AGroupsOrderSurvivesEveryMixOfRemovalsMovesAndReads) {
    auto g = d.newGroup();
    // The plain list that mirrors what the group should hold, lowest child first; each change
    // below is made to both.
    std::vector<std::shared_ptr<DisplayObject>> model;
    for (int i = 0; i < 40; ++i)
        model.push_back(d.newRect(g.get(), 0, 0, 1, 1));
    // A fixed seed gives the same steps in each run, so a failing step number can be reproduced.
    std::uint32_t seed = 7;
    // A linear congruential generator that relies on 32-bit wrap-around. The division drops the
    // low 16 bits, which vary least well, and the result lies in 0 to n - 1. n must not be zero,
    // which the loop ensures by stopping on an empty list.
    const auto next = [&](std::size_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
    // The target index counts in the list without the moved object, because the object is erased
    // first. Moving a in a, b, c to 2 gives b, c, then b, c, a. An index past the end, as toFront
    // passes with the old size, is cut to the end.
    const auto moveTo = [&](std::size_t from, std::size_t to) {
        auto o = model[from];
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(std::min(to, model.size())), o);
    };
    for (int step = 0; step < 2000 && !model.empty(); ++step) {
        const std::size_t i = next(model.size());
        switch (next(7)) {
        case 0: // the first, the last or any one goes
        case 1: {
            // Takes turns by step between the first, the last and a random child, since the two
            // ends are where skipping holes is easiest to get wrong.
            const std::size_t at = step % 3 == 0 ? 0 : step % 3 == 1 ? model.size() - 1 : i;
            model[at]->removeSelf();
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        }
        case 2:
            model[i]->toFront();
            moveTo(i, model.size());
            break;
        case 3:
            model[i]->toBack();
            moveTo(i, 0);
            break;
        case 4: {
            // One more than the size is allowed for, so that an insertion at the very end is tried
            // too.
            const std::size_t to = next(model.size() + 1);
            g->insert(to, model[i]);
            moveTo(i, to);
            break;
        }
        case 5: model.push_back(d.newRect(g.get(), 0, 0, 1, 1)); break;
        default: // reads that must not see holes, between the changes
            ASSERT_EQ(g->child(0), model.front()) << step;
            ASSERT_EQ(g->indexOf(*model[i]), i) << step;
            break;
        }
        // The count is checked after each change, so it may not include the holes.
        ASSERT_EQ(g->numChildren(), model.size()) << step;
        // The whole list is compared only now and then, so that changes can pile up between full
        // reads.
        if (step % 50 == 0) {
            ASSERT_EQ(g->children(), model) << step;
        }
    }
    EXPECT_EQ(g->children(), model);
    for (const auto& o : model)
        EXPECT_EQ(o->parent(), g.get());
}

TEST_F(DisplayTest, ReferencePointsMoveNothingAndPivotScaleAndRotation) {
    auto r = d.newRect(nullptr, 100, 100, 40, 20); // centre (120, 110)
    const Bounds before = r->contentBounds();
    // The bounds stay, but x and y now name the corner instead of the centre: (120, 110) becomes
    // (100, 100).
    r->setReferencePoint(ReferencePoint::TopLeft);
    EXPECT_EQ(r->contentBounds(), before);
    EXPECT_DOUBLE_EQ(r->x(), 100);
    EXPECT_DOUBLE_EQ(r->y(), 100);

    r->setScale(2);
    EXPECT_EQ(r->contentBounds(), (Bounds{100, 100, 180, 140})); // grows away from the top-left corner
    r->setScale(1);
    // The y axis points down, so a clockwise quarter turn sends an offset (dx, dy) to (-dy, dx).
    // The far corner (40, 20) goes to (-20, 40), which gives x from 80 to 100 and y from 100 to
    // 140.
    r->setRotation(90); // clockwise about the top-left corner
    const Bounds rot = r->contentBounds();
    EXPECT_NEAR(rot.xMin, 80, 1e-9);
    EXPECT_NEAR(rot.yMin, 100, 1e-9);
    EXPECT_NEAR(rot.xMax, 100, 1e-9);
    EXPECT_NEAR(rot.yMax, 140, 1e-9);

    // Setting a point while rotated and scaled still keeps the object where it is.
    r->setScale(1.5, 0.5);
    const Bounds turned = r->contentBounds();
    r->setReferencePoint(ReferencePoint::BottomRight);
    const Bounds after = r->contentBounds();
    EXPECT_NEAR(after.xMin, turned.xMin, 1e-9);
    EXPECT_NEAR(after.yMax, turned.yMax, 1e-9);
    // A rectangle's local origin is its centre, so this corner is half the size away. Once it is
    // the reference point, it must map to the object's own x and y.
    const Point corner = r->localToContent({20, 10}); // bottom-right of the 40x20 box
    EXPECT_NEAR(corner.x, r->x(), 1e-9);
    EXPECT_NEAR(corner.y, r->y(), 1e-9);
}

TEST_F(DisplayTest, GroupReferencePointIsFixedWhereItWasSet) {
    auto g = d.newGroup();
    d.newRect(g.get(), 0, 0, 100, 50);
    g->setPosition(10, 10);
    // The children span 100x50 from the origin, so the centre is (50, 25) locally and (60, 35)
    // with the group's offset.
    g->setReferencePoint(ReferencePoint::Center);
    EXPECT_DOUBLE_EQ(g->x(), 60);
    EXPECT_DOUBLE_EQ(g->y(), 35);
    g->setScale(0.5);
    // Half the size about (60, 35): 25 to each side and 12.5 up and down.
    EXPECT_EQ(g->contentBounds(), (Bounds{35, 22.5, 85, 47.5}));
}

TEST_F(DisplayTest, BoundsCountHiddenChildrenAndEmptyGroupsAreZeroWide) {
    auto g = d.newGroup();
    g->setPosition(30, 40);
    EXPECT_EQ(g->width(), 0);
    // With no children, the bounds shrink to the group's own position instead of to the origin.
    EXPECT_EQ(g->contentBounds(), (Bounds{30, 40, 30, 40}));
    auto a = d.newRect(g.get(), 0, 0, 10, 10);
    auto b = d.newRect(g.get(), 90, 0, 10, 10);
    b->setVisible(false);
    EXPECT_EQ(g->width(), 100);
    EXPECT_EQ(g->contentBounds(), (Bounds{30, 40, 130, 50}));
    // (35, 45) is the middle of a, which is the origin of its local coordinates.
    const auto local = a->contentToLocal({35, 45});
    ASSERT_TRUE(local);
    EXPECT_NEAR(local->x, 0, 1e-9);
    // A zero scale cannot be inverted, so there is no local point to return.
    a->setScale(0);
    EXPECT_FALSE(a->contentToLocal({35, 45}));
}

TEST_F(DisplayTest, LetterboxConversion) {
    // bandX and bandY are the strip on one side, in content units rather than screen pixels.
    struct Case {
        int w, h;
        double bandX, bandY, scale;
    };
    // The 640x960 content is scaled to fit whole. 768x1024 allows 1.2 across but only 1024/960
    // down, so the smaller factor wins; the screen is then 720 units wide and leaves 40 on each
    // side. At 640x1136 the scale is 1 and the spare 176 units are split into two bands of 88.
    for (const Case c :
         {Case{640, 960, 0, 0, 1}, Case{640, 1136, 0, 88, 1}, Case{768, 1024, 40, 0, 1024.0 / 960}}) {
        support::Harness s({.screenWidth = c.w, .screenHeight = c.h});
        const Display& sd = s.display();
        EXPECT_NEAR(sd.bandWidth(), c.bandX, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(sd.bandHeight(), c.bandY, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(sd.scale(), c.scale, 1e-12);
        EXPECT_NEAR(sd.actualContentWidth(), 640 + 2 * c.bandX, 1e-9);
        // The screen's corners lie outside the content area, so with a band the top left has a
        // negative coordinate and the bottom right lies beyond 640 or 960.
        const Point topLeft = sd.screenToContent({0, 0});
        EXPECT_NEAR(topLeft.x, sd.screenOriginX(), 1e-9);
        EXPECT_NEAR(topLeft.y, sd.screenOriginY(), 1e-9);
        const Point corner = sd.screenToContent({double(c.w), double(c.h)});
        EXPECT_NEAR(corner.x, 640 + c.bandX, 1e-9);
        EXPECT_NEAR(corner.y, 960 + c.bandY, 1e-9);
        // The content is centred, so its middle must fall on the middle of the screen at each of
        // these sizes.
        const Point back = sd.contentToScreen({320, 480});
        EXPECT_NEAR(back.x, c.w / 2.0, 1e-9);
        EXPECT_NEAR(back.y, c.h / 2.0, 1e-9);
    }
}

TEST_F(DisplayTest, ImagesTakeTheirSizeFromTheFileAndMissingOnesYieldNone) {
    support::TempDir res;
    writePngHeader(res.path() / "data/ui/button1.png", 61, 75);
    support::Harness hi({.resource = res.path()});
    auto img = hi.display().newImage(nullptr, "data/ui/button1.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 61);
    EXPECT_EQ(img->height(), 75);
    // Cuts a 21x75 piece out of the file and shows it at 100x72; the object takes the size asked
    // for, not that of the piece.
    auto sized = hi.display().newImageRegion(nullptr, "data/ui/button1.png", {20, 0, 21, 75}, 100, 72);
    ASSERT_TRUE(sized && sized->region());
    EXPECT_EQ(sized->width(), 100);
    EXPECT_FALSE(hi.display().newImage(nullptr, "data/ui/none.png"));
    EXPECT_FALSE(hi.display().newImage(nullptr, ""));
    // Image names follow the rule of file names: an absolute one has no path, even to a file that exists.
    EXPECT_FALSE(hi.display().newImage(nullptr, (res.path() / "data/ui/button1.png").string()));
}

TEST_F(DisplayTest, TextMeasuresWrapsAndKeepsItsReferencePointOnChange) {
    // At 20 px each narrow character is 10 wide, so four make 40.
    auto t = d.newText(nullptr, {.text = "abcd", .fontSize = 20});
    EXPECT_EQ(t->width(), 40);
    EXPECT_EQ(t->height(), 25);
    t->setReferencePoint(ReferencePoint::CenterLeft);
    // With the reference point on the left edge, a longer text must grow to the right only.
    const double left = t->contentBounds().xMin;
    t->setText("abcdefgh");
    EXPECT_EQ(t->contentBounds().xMin, left);
    EXPECT_EQ(t->width(), 80);

    // 55 holds five characters, so "aa bb" fits and cc moves down, while the newline forces dd
    // onto its own line. The object is as wide as the wrap width, not as its longest line of 50.
    auto wrapped = d.newText(nullptr, {.text = "aa bb cc\ndd", .width = 55, .fontSize = 20});
    EXPECT_EQ(wrapped->layout().lines, (std::vector<std::string>{"aa bb", "cc", "dd"}));
    EXPECT_EQ(wrapped->width(), 55);
    // Wide characters can break without a space: two take 40 of the 45, and a third would need 60.
    auto cjk = d.newText(nullptr, {.text = "日本語です", .width = 45, .fontSize = 20});
    EXPECT_EQ(cjk->layout().lines, (std::vector<std::string>{"日本", "語で", "す"}));
}

} // namespace
