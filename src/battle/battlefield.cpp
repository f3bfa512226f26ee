/*
 * Builds the picture behind a fight from two stacked halves and moves it by tweens that wait in
 * named slots until update advances them. The right half lies over the left and is cut by a mask,
 * so the mask's x and the divider's x together are the seam. The constructor leaves the pictures
 * off to the sides, show brings them in on timers, and doneOpening jumps to the layout those
 * timers lead to. Starting a move overwrites its slot, which is how a new move cancels the old
 * one.
 */
#include "battle/battlefield.h"

#include "lib/downloadmanager.h"
#include "lib/gameglobal.h"

#include <algorithm>
#include <array>
#include <map>

namespace battle {

using platform::Group;
using platform::ReferencePoint;

platform::Easing easingNamed(std::string_view name) {
    namespace e = platform::easing;
    static const std::map<std::string_view, double (*)(double, double, double, double)> kCurves = {
        {"inExpo", e::inExpo},   {"inOutExpo", e::inOutExpo}, {"inOutQuad", e::inOutQuad},
        {"inQuad", e::inQuad},   {"linear", e::linear},       {"outExpo", e::outExpo},
        {"outQuad", e::outQuad},
    };
    auto it = kCurves.find(name);
    return it == kCurves.end() ? platform::Easing(e::linear) : platform::Easing(it->second);
}

std::optional<std::string> backdropPath(const std::optional<std::string>& location,
                                        const std::vector<std::string>& streetBackdrops,
                                        RandomSource& cosmetic) {
    std::string path;
    if (location) {
        // Joined without a separator, so the location brings its own leading slash: "/dojo.png"
        // gives "data/image/background/dojo.png".
        path = "data/image/background" + *location;
    } else {
        if (streetBackdrops.empty()) return std::nullopt;
        // The upper bound is inclusive: three names give last = 2. The empty list has to be turned
        // away first, as its last would be -1.
        const auto last = static_cast<std::int64_t>(streetBackdrops.size()) - 1;
        path = Battlefield::kStreetFolder +
               streetBackdrops[static_cast<std::size_t>(uniformInt(cosmetic, 0, last))];
    }
    // The location comes from the battle mode's data: it may name only a picture under the backdrops.
    if (!lib::IsPlainRelativePath(path)) return std::nullopt;
    return path;
}

namespace {

std::vector<std::string> streetList(lib::GameGlobal& gg) {
    std::vector<std::string> out;
    const auto list = gg.json.loadDefault("data/image/background/street/background.json");
    if (list && list->is_array())
        for (const auto& name : *list)
            if (name.is_string()) out.push_back(name.get<std::string>());
    return out;
}

// A tween of one value of the object's, from its present value.
FrameTween::Key key(double from, double to, std::function<void(double)> set) {
    return {from, to - from, std::move(set)};
}

double dividerWidth(const std::shared_ptr<platform::Image>& divider) {
    return divider ? divider->width() : 0;
}

// Advances a slot's tween and empties the slot once it has finished, unless its completion filled it anew.
void advance(std::shared_ptr<FrameTween>& slot, double dt) {
    // This copy keeps the tween alive while its completion runs, since the completion may reset or
    // replace the slot that held it.
    auto tween = slot;
    if (tween && !tween->update(dt) && slot == tween) slot.reset();
}

} // namespace

Battlefield::Battlefield(lib::GameGlobal& gg, std::shared_ptr<Group> left, std::shared_ptr<Group> right,
                         const std::optional<std::string>& location, RandomSource& cosmetic)
    : display_(gg.engine.display()), console_(gg.console), base_(display_, gg.engine.tweens()),
      W_(display_.contentWidth()), H_(display_.contentHeight()), mx_(display_.bandWidth()),
      my_(display_.bandHeight()) {
    auto& root = *base_.group;
    left_.group = display_.newGroup(&root);
    right_.group = display_.newGroup(&root);
    left_.picture = left ? std::move(left) : display_.newGroup();
    right_.picture = right ? std::move(right) : display_.newGroup();
    left_.restX = W_ / 4;
    right_.restX = 3 * W_ / 4;

    const auto path = backdropPath(location, streetList(gg), cosmetic);
    backdrop_ = path.value_or(location.value_or(""));
    for (Half* h : {&left_, &right_})
        loadBackdrop(*h);
    if (backdropMissing_) console_.print("missing image file " + backdrop_);

    maskX_ = W_ / 2;
    maskY_ = H_ / 2;
    if (right_.group->setMask(kMask)) {
        // The mask picture is small and soft-edged; scaled up it covers any letterbox.
        right_.group->setMaskScale(8, 8);
        right_.group->setMaskPosition(maskX_, maskY_);
    }

    for (Half* h : {&left_, &right_}) {
        h->group->insert(h->picture);
        h->picture->setReferencePoint(ReferencePoint::TopCenter);
        const double pw = h->picture->width(), ph = h->picture->height();
        // The tighter of the two fits wins: on a 640 x 960 screen a 400 x 1000 picture gets
        // min(1.6, 0.8) = 0.8. An empty picture has no size to divide by and keeps scale 1.
        h->restScale = pw > 0 && ph > 0 ? std::min(W_ / pw, (H_ - 160) / ph) : 1;
        h->picture->setScale(h->restScale);
    }
    placePicture(left_, W_ / 2 - 800);
    placePicture(right_, W_ / 2 + 800);

    divider_ = display_.newImage(&root, kDivider);
    if (divider_) divider_->setPosition(W_ / 2, H_ / 2);

    if (my_ > 0)
        for (double top : {-my_, H_}) {
            auto bar = display_.newRect(&root, -mx_, top, W_ + 2 * mx_, my_);
            bar->setFillColor({0, 0, 0, 255});
        }

    // Both backdrops start centred on the same spot, so showing the right one later splits the
    // view without a jump. This needs backdropWidth_, which loadBackdrop has set by now.
    left_.background->setX(W_ / 2 - backdropWidth_ / 2);
    right_.background->setX(W_ / 2 - backdropWidth_ / 2);
    right_.background->setVisible(false);
    if (divider_) divider_->setVisible(false);
}

void Battlefield::loadBackdrop(Half& h) {
    h.background = display_.newGroup(h.group.get());
    auto image =
        backdropMissing_ || backdrop_.empty() ? nullptr : display_.newImage(h.background.get(), backdrop_);
    if (image && image->height() > 0) {
        const double s = kBackdropHeight / image->height();
        image->setScale(s);
        image->setReferencePoint(ReferencePoint::TopLeft);
        image->setPosition(0, 0);
        backdropWidth_ = image->width() * s;
        return;
    }
    if (image) image->removeSelf();
    // Once the left half has failed, the flag sends the right one straight here without another
    // try, so both halves share the same black plate and width.
    backdropMissing_ = true;
    auto black = display_.newRect(h.background.get(), 0, 0, 1024, kBackdropHeight);
    black->setFillColor({0, 0, 0, 255});
    backdropWidth_ = 1024;
}

void Battlefield::placePicture(Half& h, double x) {
    h.picture->setPosition(x, kPictureTop);
}

void Battlefield::setMaskX(double x) {
    maskX_ = x;
    right_.group->setMaskPosition(maskX_, maskY_);
}

std::shared_ptr<FrameTween> Battlefield::tweenX(platform::DisplayObject& o, double to, double ms,
                                                platform::Easing easing) {
    auto target = std::static_pointer_cast<platform::DisplayObject>(o.shared_from_this());
    return FrameTween::to({key(o.x(), to, [target](double v) { target->setX(v); })},
                          {.time = ms, .transition = std::move(easing), .onComplete = {}});
}

// ---- the opening ----

void Battlefield::show() {
    transition_ = FrameTween::timer(500, [this] {
        right_.background->setVisible(true);
        if (divider_) divider_->setVisible(true);
        // The second timer goes into the same slot while the first one's completion is running, so
        // isDoneOpening stays false across the change.
        transition_ = FrameTween::timer(1000, [this] { doneOpening(); });
        leftTransition_ = tweenX(*left_.background, -(mx_ + kOverhang), 1000);
        rightTransition_ = tweenX(*right_.background, W_ + mx_ + kOverhang - backdropWidth_, 1000);
        left_.moves = {tweenX(*left_.picture, left_.restX, 1000), nullptr, nullptr};
        right_.moves = {tweenX(*right_.picture, right_.restX, 1000), nullptr, nullptr};
    });
}

// Works from any point of the opening, by the timer or as a shortcut: it drops the running slides
// and moves first, so that none can pull things away from the final places set below.
void Battlefield::doneOpening() {
    transition_.reset();
    leftTransition_.reset();
    rightTransition_.reset();
    dividerTransition_.reset();
    left_.moves = {};
    right_.moves = {};
    setMaskX(W_ / 2);
    left_.background->setX(-(mx_ + kOverhang));
    // Each backdrop is pushed out to its own side: with W_ 640, no side bands and a 1024 wide
    // backdrop, the left one starts at -20 and the right one at 640 + 20 - 1024 = -364.
    right_.background->setX(W_ + mx_ + kOverhang - backdropWidth_);
    right_.background->setVisible(true);
    if (divider_) {
        divider_->setVisible(true);
        divider_->setPosition(W_ / 2, H_ / 2);
    }
    for (Half* h : {&left_, &right_})
        placePicture(*h, h->restX);
}

void Battlefield::update(double dt) {
    // A tween that a completion starts during this pass begins moving on the next one, so a timer that
    // ends exactly on a frame starts its tweens from their first values.
    std::shared_ptr<FrameTween>* slots[] = {
        &transition_,      &fadeIn_,        &dividerTransition_, &left_.moves.x,  &left_.moves.y,
        &left_.moves.t,    &right_.moves.x, &right_.moves.y,     &right_.moves.t, &leftTransition_,
        &rightTransition_, &left_.flash,    &right_.flash};
    std::array<std::shared_ptr<FrameTween>, std::size(slots)> due;
    for (std::size_t i = 0; i < std::size(slots); ++i)
        due[i] = *slots[i];
    // The comparison skips a tween that an earlier completion in this pass has cancelled or
    // replaced.
    for (std::size_t i = 0; i < std::size(slots); ++i)
        if (due[i] && *slots[i] == due[i]) advance(*slots[i], dt);
}

// ---- moves ----

// A lunge grows the picture and a step back shrinks it; a blow that pushes it away shrinks it.
void Battlefield::attackCharacter(Side side, const PatternStep& step) {
    move(side, step, 1, {1.2, 0.9});
}

void Battlefield::damageCharacter(Side side, const PatternStep& step) {
    move(side, step, -1, {0.9, 1.2});
}

void Battlefield::move(Side side, const PatternStep& step, double dir, std::pair<double, double> scales) {
    Half& h = half(side);
    auto pic = h.picture;
    // The left picture faces right: towards the opponent is +x for it and -x for the right one.
    const double facing = side == Side::Player ? 1 : -1;
    const double along = dir * step.dx;
    // The scale goes by the sign of the distance as written, before dir turns it. A damage step
    // with dx 40 on the right picture gives along = -40, x = restX + 40 and 0.9 of the rest scale.
    const double scale = h.restScale * (step.dx > 0 ? scales.first : step.dx < 0 ? scales.second : 1);
    const double ms = step.duration;
    // The move starts where the picture is now but aims from its rest place, so steps that
    // interrupt each other don't add up to a drift.
    h.moves.x = FrameTween::to({key(pic->x(), h.restX + facing * along, [pic](double v) { pic->setX(v); })},
                               {.time = ms, .transition = easingNamed(step.easeX), .onComplete = {}});
    h.moves.y = FrameTween::to({key(pic->y(), kPictureTop + step.dy, [pic](double v) { pic->setY(v); })},
                               {.time = ms, .transition = easingNamed(step.easeY), .onComplete = {}});
    h.moves.t = FrameTween::to({key(pic->xScale(), scale, [pic](double v) { pic->setScale(v); })},
                               {.time = ms, .transition = {}, .onComplete = [this, side, stay = step.stay] {
                                    // x and y have the same duration and are advanced before t, so
                                    // they have reached their ends when this starts the return.
                                    returnToRest(side, stay);
                                }});
}

void Battlefield::returnToRest(Side side, double stay) {
    Half& h = half(side);
    auto back = [this, side] {
        Half& hh = half(side);
        auto pic = hh.picture;
        // The wait and the return both sit in t, with x and y empty, so a new step that overwrites
        // t cancels whichever is pending.
        hh.moves = {nullptr, nullptr,
                    FrameTween::to({key(pic->x(), hh.restX, [pic](double v) { pic->setX(v); }),
                                    key(pic->y(), kPictureTop, [pic](double v) { pic->setY(v); }),
                                    key(pic->xScale(), hh.restScale, [pic](double v) { pic->setScale(v); })},
                                   {.time = 150, .transition = {}, .onComplete = [this, side] {
                                        half(side).moves = {};
                                    }})};
    };
    if (stay > 0)
        h.moves = {nullptr, nullptr, FrameTween::timer(stay, back)};
    else
        back();
}

// ---- flashes, slides and the skip's fade ----

void Battlefield::flash(Side side, double ms) {
    Half& h = half(side);
    // The old tween is dropped before its completion can take down its veil, so that is done here.
    if (h.veil) h.veil->removeSelf();
    h.flash.reset();
    const double margin = mx_ + kOverhang;
    // Inside the half's group the veil lies over its picture, and the right one is cut by the mask
    // along with the rest of that half.
    auto veil = display_.newRect(h.group.get(), -margin, 0, W_ + 2 * margin, H_);
    veil->setFillColor(side == Side::Player ? platform::Color{255, 0, 0, 200}
                                            : platform::Color{255, 255, 255, 200});
    h.veil = veil;
    h.flash = FrameTween::to({key(1, 0, [veil](double a) { veil->setAlpha(a); })},
                             {.time = ms, .transition = platform::easing::inQuad, .onComplete = [this, side] {
                                  Half& hh = half(side);
                                  if (hh.veil) hh.veil->removeSelf();
                                  hh.veil.reset();
                              }});
}

void Battlefield::slide(Side winner, double seamX) {
    if (divider_) dividerTransition_ = tweenX(*divider_, seamX, 500);
    // The mask runs to the same x in the same 500 ms as the divider, so the seam and the cut stay
    // together. Its tween uses the slot that held the right backdrop's slide in the opening.
    rightTransition_ = FrameTween::to({key(maskX_, seamX, [this](double v) { setMaskX(v); })},
                                      {.time = 500, .transition = {}, .onComplete = {}});
    half(winner).moves = {tweenX(*half(winner).picture, W_ / 2, 500), nullptr, nullptr};
}

void Battlefield::slideToRight() {
    // The seam stops a full divider width past the side band: with W_ 640, no band and a 60 wide
    // divider that is 700, so the divider is out of sight and the left half has the screen.
    slide(Side::Player, W_ + mx_ + dividerWidth(divider_));
}

void Battlefield::slideToLeft() {
    slide(Side::Enemy, -(mx_ + dividerWidth(divider_)));
}

void Battlefield::skipBattle(bool lose, std::function<void()> done) {
    // This has to come first: it cancels the slides and puts the seam and pictures back to their
    // places in the fight, which would undo the end layout set below.
    doneOpening();
    if (fade_) fade_->removeSelf();
    fade_ = display_.newRect(base_.group.get(), -mx_, 0, W_ + 2 * mx_, H_);
    fade_->setFillColor({255, 255, 255, 255});
    auto fade = fade_;
    fadeIn_ = FrameTween::to({key(1, 0, [fade](double a) { fade->setAlpha(a); })},
                             {.time = 1000, .transition = {}, .onComplete = [this, done = std::move(done)] {
                                  if (fade_) fade_->removeSelf();
                                  fade_.reset();
                                  if (done) done();
                              }});
    const Side winner = lose ? Side::Enemy : Side::Player;
    const double seamX = lose ? -(mx_ + dividerWidth(divider_)) : W_ + mx_ + dividerWidth(divider_);
    if (divider_) divider_->setX(seamX);
    setMaskX(seamX);
    placePicture(half(winner), W_ / 2);
}

} // namespace battle
