/*
 * Runs the chain of unlock pop-ups. open announces "began" and plays the celebration, show then
 * puts the card into a reward box, and its OK button closes the box, announces "ended" and either
 * opens the next id of the queue or runs onDone. The kind and onDone travel along in shared
 * pointers, because these steps run long after open has returned. The remaining functions help to
 * lay out the cards.
 */
#include "profile/unlockpopup.h"

#include "lib/animationwithsound.h"
#include "lib/buttonwithtext.h"
#include "lib/markuptext.h"
#include "lib/ui.h"
#include "profile/rewarddialogbox.h"

namespace profile::unlockpopup {

using platform::ReferencePoint;

namespace {

void dispatch(lib::GameGlobal& gg, const char* phase) {
    gg.engine.events().dispatch("level_up_effect", {{"phase", phase}});
}

// The heading "You unlocked" and its badge, centred 40 above the card.
void addHeading(lib::GameGlobal& gg, platform::Group& card) {
    auto& d = gg.engine.display();
    // Measured before the heading joins the card, which would otherwise shift the box it is placed
    // by.
    const auto box = card.localBox();
    const double cx = card.numChildren() > 0 ? (box.xMin + box.xMax) / 2 : 0;
    const double top = card.numChildren() > 0 ? box.yMin : 0;
    auto heading = d.newGroup(&card);
    auto text = d.newText(heading.get(), {.text = gg.Localizer.localize(kHeadingKey), .fontSize = 40});
    lib::placeBox(*text, ReferencePoint::CenterLeft, 0, 0);
    if (auto badge = d.newImage(heading.get(), kBadge))
        lib::placeBox(*badge, ReferencePoint::CenterLeft, text->width(), 0);
    // Only the text is centred; the badge hangs off its right end.
    heading->setPosition(cx - text->width() / 2, top - 40);
}

void show(lib::GameGlobal& gg, std::shared_ptr<Kind> kind, const std::string& id,
          std::shared_ptr<std::function<void()>> onDone) {
    auto card = kind->card(id);
    // A kind that gives no card still gets its heading and OK button, so the queue goes on.
    if (!card) card = gg.engine.display().newGroup();
    addHeading(gg, *card);
    // After the card has closed: the tutorial's word, the end of the effect, then the next of the kind.
    auto finished = std::make_shared<std::function<void()>>();
    *finished = [&gg, kind, onDone, weakSelf = std::weak_ptr(finished)] {
        // The step fires once; its message runs this again when closed.
        auto self = weakSelf.lock();
        // When the step fires, the callback holds self strongly, keeping this function alive until
        // the message closes. The second run finds the step used up and carries on below.
        if (self && !kind->closedStep.empty() && gg.Tutorial &&
            gg.Tutorial->is(kind->closedStep, [self] { (*self)(); }))
            return;
        dispatch(gg, "ended");
        // onDone is passed on rather than run while ids remain, so it runs once, after the last
        // card. With two ids the phases are began, ended, began, ended.
        if (const auto next = kind->next())
            open(gg, *kind, *next, *onDone);
        else if (*onDone)
            (*onDone)();
    };
    // The button's handler is made before the box exists, so it reaches the box through this link,
    // filled in afterwards. The link is weak so that the handler does not keep its own box alive.
    auto link = std::make_shared<std::weak_ptr<RewardBox>>();
    auto box = RewardBox::open(gg, card, {}, [&gg, link, finished](lib::GameButton&) {
        auto box = link->lock();
        // A second tap during the closing is ignored; otherwise finished would run twice and skip
        // an id.
        if (!box || box->isAlreadyBeingClosed) return;
        gg.toolkit.sounds().Play("decide");
        box->closeSelf([finished] { (*finished)(); });
    });
    *link = box;
}

} // namespace

void open(lib::GameGlobal& gg, Kind kind, const std::string& id, std::function<void()> onDone) {
    auto shared = std::make_shared<Kind>(std::move(kind));
    auto done = std::make_shared<std::function<void()>>(std::move(onDone));
    dispatch(gg, "began");
    celebrate(gg, kTimeline, [&gg, shared, id, done] { show(gg, shared, id, done); });
}

void celebrate(lib::GameGlobal& gg, std::string_view timeline, std::function<void()> then) {
    auto cover = lib::newScreenCover(gg.engine.display(), nullptr, lib::kTouchBlockerColor);
    // A finished timeline stays registered with its sprite on the stage until it is removed.
    auto celebration = std::make_shared<std::weak_ptr<lib::AnimationWithSound>>();
    // Cover and sprite go before then runs, so whatever it opens is not left under the cover.
    auto celebrated = [cover, celebration, then = std::move(then)] {
        cover->removeSelf();
        if (auto c = celebration->lock()) c->removeSelf();
        then();
    };
    auto made = lib::AnimationWithSound::New(gg, timeline, "", celebrated);
    *celebration = made.value;
    // The celebration plays under the cover, which takes every touch.
    cover->toFront();
    gg.toolkit.sounds().Play("cloud");
    // A timeline that cannot be made is reported and skipped, so the caller's next step still
    // comes.
    if (!made) {
        gg.console.print(made.error);
        celebrated();
    }
}

void stackCentred(platform::Group& card, const std::shared_ptr<platform::DisplayObject>& object, double gap) {
    // Both are read before the insertion, as the object would otherwise count as content. A box
    // from x 0 to 200 that ends at y 120, with gap 24, puts the top centre at 100, 144; in an
    // empty card the gap is dropped.
    const bool empty = card.numChildren() == 0;
    const auto box = card.localBox();
    card.insert(object);
    lib::placeBox(*object, ReferencePoint::TopCenter, empty ? 0 : (box.xMin + box.xMax) / 2,
                  empty ? 0 : box.yMax + gap);
}

void addShortcutRow(lib::GameGlobal& gg, platform::Group& card, const Shortcut& s,
                    const std::string& explanationKey) {
    auto& d = gg.engine.display();
    // The default width of 106.67 gives a height of 90 and a font size of 14.4.
    const double h = s.height.value_or(0.84375 * s.width);
    auto row = d.newGroup();
    auto button = lib::ButtonWithText::New(gg, s.picture, s.caption, s.width, h,
                                           s.fontSize.value_or(0.16 * h), 1, s.baseWidth);
    row->insert(button->group);
    lib::placeBox(*button->group, ReferencePoint::CenterLeft, 0, 0);
    // The text gets what the picture leaves of 0.8 of the content width: 512 less 106.67 is 405.33
    // on a width of 640. It ends at the row's origin, where the picture begins.
    const double pictureW = lib::shownBox(*button->group).width();
    if (auto text = lib::MarkupText::New(gg, gg.Localizer.localize(explanationKey),
                                         {.width = 0.8 * d.contentWidth() - pictureW, .fontSize = 32})) {
        row->insert(text->group);
        lib::placeBox(*text->group, ReferencePoint::CenterRight, 0, 0);
    }
    stackCentred(card, row, 20);
}

} // namespace profile::unlockpopup
