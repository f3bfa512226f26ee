// The battle scene's exchange widgets, hit effects, flying numbers and announcer.

#include "battle/combo.h"
#include "battle/scene_battle4.h"
#include "lib/animationwithsound.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"
#include "profile/large_character.h"
#include "profile/skillplate.h"

namespace battle {

using platform::Point;
using platform::ReferencePoint;

// ---- the fighter views ----

namespace {

// The reel's frame is 440 wide: the plates stay inside it.
constexpr double kPlateWidth = 420;

// Builds a plain figure from shapes for a fighter without picture files. The id only chooses the
// body colour: an unknown id, or one that is missing or not a string, gives the grey one.
std::shared_ptr<platform::Group> standInFighterPicture(lib::GameGlobal& gg,
                                                       const game::AppearanceData& fighter) {
    auto& d = gg.engine.display();
    const std::string id = fighter.id.is_string() ? fighter.id.get<std::string>() : "";
    const platform::Color color = id == "pc_box"   ? platform::Color{200, 60, 50, 255}
                                  : id == "pc_kar" ? platform::Color{235, 235, 225, 255}
                                  : id == "pc_jiu" ? platform::Color{60, 90, 200, 255}
                                  : id == "pc_kun" ? platform::Color{190, 40, 60, 255}
                                  : id == "pc_lch" ? platform::Color{230, 190, 60, 255}
                                                   : platform::Color{150, 150, 150, 255};
    auto g = d.newGroup();
    auto part = [&](std::shared_ptr<platform::Shape> s, platform::Color c) {
        s->setFillColor(c);
        s->setStrokeColor({30, 20, 20, 255});
        s->setStrokeWidth(4);
    };
    const platform::Color skin{225, 175, 135, 255};
    // Later shapes cover earlier ones, so the order matters: the legs start at y = 440 and the
    // trunk, drawn after them, reaches down to 140 + 320 = 460 and hides their tops.
    part(d.newRoundedRect(g.get(), -70, 440, 60, 260, 20), {40, 40, 60, 255});
    part(d.newRoundedRect(g.get(), 10, 440, 60, 260, 20), {40, 40, 60, 255});
    part(d.newRoundedRect(g.get(), -95, 140, 190, 320, 40), color);
    part(d.newCircle(g.get(), 0, 80, 62), skin);
    part(d.newCircle(g.get(), -120, 250, 42), color);
    part(d.newCircle(g.get(), 120, 250, 42), color);
    return g;
}

} // namespace

std::shared_ptr<platform::Group> fighterPicture(lib::GameGlobal& gg, const game::AccessoryDatabase& rules,
                                                const game::AppearanceData& fighter,
                                                std::shared_ptr<profile::FighterPicture>* view) {
    auto picture = profile::FighterPicture::New(gg, rules, nullptr, fighter);
    if (picture->folder().empty()) return standInFighterPicture(gg, fighter);
    if (view) *view = picture;
    return picture->group;
}

// Wraps the plate in an outer group whose origin is the plate's centre, so that the reel can place
// plates without knowing their size. The title is handed out separately because makeMoveLabel
// later takes it out of the plate.
PlateView movePlate(lib::GameGlobal& gg, const nlohmann::json& record) {
    auto plate = profile::SkillPlate::New(gg, record);
    auto centred = gg.engine.display().newGroup();
    centred->insert(plate->group);
    const platform::Bounds box = plate->group->localBox();
    if (box.width() > 0) plate->group->setScale(kPlateWidth / box.width());
    const double k = plate->group->xScale();
    // The box is in the plate's own unscaled units, hence the factor k. A box from 0 to 840 gets k
    // = 420 / 840 = 0.5 and moves by -(0 + 420) * 0.5 = -210, which puts its middle on the origin.
    plate->group->setPosition(-(box.xMin + box.width() / 2) * k, -(box.yMin + box.height() / 2) * k);
    return {centred, plate->title};
}

// ---- hit effects and flying numbers ----

Point SceneEffects::randomPoint(Side hit, const EffectBox& box) {
    // The box is given relative to the centre of the fighter's current bounds, and its x and y
    // name its middle, not a corner. With a width of 200, a draw of 0.75 lands 200 * 0.25 = 50 to
    // the right of that middle.
    const Point c = scene_.stage_->character(hit)->contentBounds().center();
    auto& r = scene_.random_->cosmetic;
    const double u = r.uniform(), v = r.uniform();
    return {c.x + box.x + box.width * (u - 0.5), c.y + box.y + box.height * (v - 0.5)};
}

// Follows the fighter sideways only; the height is fixed at 130 above the middle of the scene. The
// critical effect and its number both start here, so they stay together.
Point SceneEffects::criticalPoint(Side hit) const {
    return {scene_.stage_->character(hit)->contentBounds().center().x, scene_.H() / 2 - 130};
}

// Entries that have stopped showing are swept out on each addition, which keeps the list short
// without a per-frame update. An entry holds either an effect or a number, and the other pointer
// is null. Callers show the object first, since one that is not showing would be dropped by the
// next call.
void SceneEffects::track(Running r) {
    std::erase_if(running_,
                  [](const Running& x) { return x.effect ? !x.effect->showing() : !x.number->showing(); });
    running_.push_back(std::move(r));
}

void SceneEffects::hitEffect(Side hit, const std::string& name, const EffectBox& box, double scale,
                             int count) {
    for (int i = 0; i < count; ++i) {
        auto effect = HitEffect::New(scene_.gg, *scene_.effectTable_, name, randomPoint(hit, box), scale, {},
                                     scene_.effectLayer_.get());
        // The remaining copies would use the same name and table, so the loop ends at the first
        // one that cannot be made.
        if (!effect) return;
        effect->show();
        track({effect, nullptr});
    }
}

void SceneEffects::criticalEffect(Side hit, double scale, std::function<void()> onEnd) {
    auto effect = HitEffect::New(scene_.gg, *scene_.effectTable_, "critical", criticalPoint(hit), scale,
                                 std::move(onEnd), scene_.effectLayer_.get());
    if (!effect) return;
    effect->show();
    track({effect, nullptr});
}

// A critical number is larger, red and starts at the critical point, where the box plays no part.
// Both kinds fly to the bar of the side that was hit.
void SceneEffects::flyNumber(Side hit, std::int64_t value, bool fromCritical, const EffectBox& box) {
    const Point from = fromCritical ? criticalPoint(hit) : randomPoint(hit, box);
    const auto& bar = hit == Side::Player ? scene_.hud_.playerBar : scene_.hud_.opponentBar;
    auto number =
        PopUpText::New(scene_.gg, scene_.popUpLayer_.get(), std::to_string(value), fromCritical ? 100 : 80,
                       fromCritical ? platform::Color{255, 0, 0, 255} : platform::Color{255, 255, 255, 255},
                       from, bar->target());
    number->show();
    track({nullptr, number});
}

// Marks what is running now so that a later removeAll lets it play to its end. The entries stay in
// the list and still count in alive() while they show.
void SceneEffects::forget() {
    for (auto& r : running_)
        r.forgotten = true;
}

void SceneEffects::removeAll() {
    std::erase_if(running_, [](const Running& r) {
        if (r.forgotten) return false;
        r.effect ? r.effect->remove() : r.number->remove();
        return true;
    });
}

// Unlike removeAll, this also takes down forgotten entries. Marking them all first means that a
// removeAll reached from within a remove() call erases nothing while the loop is walking the list.
void SceneEffects::exit() {
    forget();
    for (auto& r : running_)
        r.effect ? r.effect->remove() : r.number->remove();
    running_.clear();
}

// Counts by state and not by list size, because finished entries stay in running_ until the next
// track() sweeps them.
std::size_t SceneEffects::alive() const {
    return static_cast<std::size_t>(std::count_if(running_.begin(), running_.end(), [](const Running& r) {
        return r.effect ? r.effect->showing() : r.number->showing();
    }));
}

// ---- the announcer ----

namespace {

// The handle controls how long the announcement is on screen: destroying it removes the sprite, so
// the caller must keep it for as long as it should show. A null animation counts as done from the
// start, which is what play() returns on failure.
class SceneAnnouncement final : public Announcement {
public:
    explicit SceneAnnouncement(std::shared_ptr<lib::AnimationWithSound> anim) : anim_(std::move(anim)) {}
    ~SceneAnnouncement() override {
        if (anim_) anim_->removeSelf();
    }
    bool isDone() const override { return !anim_ || anim_->isDone(); }
    void skipTransition() override {
        if (anim_) anim_->skipTransition();
    }

private:
    std::shared_ptr<lib::AnimationWithSound> anim_;
};

} // namespace

std::unique_ptr<Announcement> SceneAnnouncer::play(std::string_view timeline, std::string_view sound,
                                                   std::function<void()> onDone) {
    // onDone is passed as a copy, so the failure branch below still has it to schedule.
    auto made = lib::AnimationWithSound::New(scene_.gg, timeline, sound, onDone);
    if (!made) {
        // A missing animation must not hold the fight: it ends at once.
        scene_.gg.console.print("announcer " + std::string(timeline) + ": " + made.error);
        if (onDone) scene_.later(0, std::move(onDone));
        return std::make_unique<SceneAnnouncement>(nullptr);
    }
    scene_.layer().insert(made.value->sprite());
    // shown_ holds weak pointers: it lets exit() reach what is still on screen without keeping
    // finished animations alive.
    std::erase_if(shown_, [](const auto& w) { return w.expired(); });
    shown_.push_back(made.value);
    return std::make_unique<SceneAnnouncement>(made.value);
}

// onComplete runs when the sound completes or, if it could not be started, through scene_.later,
// so a step waiting for the voice goes on either way. The lambda takes a copy, which leaves the
// original for the second case.
void SceneAnnouncer::playVoice(std::string_view sound, std::function<void()> onComplete) {
    platform::PlayOptions options;
    options.onComplete = [onComplete](const platform::AudioCompletion&) {
        if (onComplete) onComplete();
    };
    if (!scene_.gg.audio.Play(std::string(sound), std::move(options)) && onComplete)
        scene_.later(0, std::move(onComplete));
}

void SceneAnnouncer::playSound(std::string_view sound) {
    scene_.gg.audio.Play(std::string(sound));
}

void SceneAnnouncer::exit() {
    for (auto& w : shown_)
        if (auto anim = w.lock()) {
            anim->skipTransition();
            anim->removeSelf();
        }
    shown_.clear();
}

// ---- the exchange's widgets ----

void SceneExchangeView::update(double dtMs) {
    if (skillIcon) skillIcon->update(dtMs);
    // The local copy keeps the tween alive through its own update. A false result means the slide
    // has ended, and it is then dropped.
    if (auto slide = comboSlide_; slide && !slide->update(dtMs)) comboSlide_.reset();
}

// Only the player's blow gets a power meter, so the other methods test powerMeter before use. The
// icon is 100 wide and starts at the left edge, -mx; the meter's origin goes to its right edge,
// -mx + 100.
void SceneExchangeView::showSkillIcon(Side attacker, const std::string& skill, std::optional<double> value) {
    removeSkillIcon();
    const bool player = attacker == Side::Player;
    skillIcon = std::make_unique<SkillIcon>(scene_.gg, skill, value, player);
    scene_.view().insert(skillIcon->group);
    if (player) {
        skillIcon->place(ReferencePoint::TopLeft, -scene_.mx(), 100);
        powerMeter = std::make_unique<PowerMeter>(scene_.gg);
        scene_.view().insert(powerMeter->group);
        powerMeter->group->setPosition(-scene_.mx() + 100, 100);
    } else {
        skillIcon->place(ReferencePoint::TopRight, scene_.W() + scene_.mx(), 100);
    }
}

void SceneExchangeView::setCharge(double glowAlpha, double meterRatio) {
    if (skillIcon) skillIcon->setAlpha(glowAlpha);
    if (powerMeter) powerMeter->setPowerMeterRatio(meterRatio);
}

void SceneExchangeView::fadeOutSkillIcon() {
    if (skillIcon) skillIcon->fadeOut();
}

void SceneExchangeView::offFader() {
    if (skillIcon) skillIcon->offFader();
}

void SceneExchangeView::lockPowerMeter(double ratio) {
    if (powerMeter) powerMeter->setPowerMeterRatio(ratio, true);
}

void SceneExchangeView::removeSkillIcon() {
    if (skillIcon) skillIcon->group->removeSelf();
    if (powerMeter) powerMeter->group->removeSelf();
    skillIcon.reset();
    powerMeter.reset();
}

// The old combo goes first, so when newCombo gives nothing for this count, the view is left
// without one.
void SceneExchangeView::showCombo(int count, Side hit) {
    removeCombo();
    combo = newCombo(scene_.gg, count);
    if (!combo) return;
    scene_.view().insert(combo);
    combo->setScale(0.8);
    // It slides in from beyond the edge of the side that was hit to the middle of that half.
    const double W = scene_.W(), mx = scene_.mx(), half = lib::shownBox(*combo).width() / 2;
    const bool right = hit == Side::Enemy;
    const double from = right ? W + mx + half : -mx - half;
    const double to = right ? W / 2 + (W / 2 + mx) / 2 : W / 2 - (W / 2 + mx) / 2;
    lib::placeBox(*combo, ReferencePoint::Center, from, 180);
    auto g = combo;
    // The slide is reckoned in box centres, but setX moves the object's own origin. The offset
    // between the two is measured once and added at each step.
    const double offset = g->x() - from;
    comboSlide_ = FrameTween::to({{from, to - from, [g, offset](double x) { g->setX(x + offset); }}},
                                 {.time = 200, .transition = {}, .onComplete = {}});
}

void SceneExchangeView::removeCombo() {
    if (combo) combo->removeSelf();
    combo.reset();
    comboSlide_.reset();
}

void SceneExchangeView::showSlot(const std::vector<Plate>& plates) {
    removeSlot();
    oldSlot_.reset();
    plates_.clear();
    std::vector<std::shared_ptr<platform::Group>> groups;
    for (const auto& p : plates) {
        // plates_ keeps the order of the reel, because makeMoveLabel finds the chosen title by its
        // number.
        plates_.push_back(movePlate(scene_.gg, p.record));
        groups.push_back(plates_.back().group);
    }
    auto& controller = scene_.controller_;
    // The callback captures a reference to the scene's controller pointer, not the controller
    // itself. It is tested at each touch, and a touch without a controller returns false.
    slot = std::make_unique<SlotMachineView>(scene_.gg, std::move(groups),
                                             [&controller] { return controller && controller->touchReel(); });
    scene_.view().insert(slot->group);
    slot->group->setPosition(scene_.W() / 2, scene_.H() / 2);
}

void SceneExchangeView::drawReel(const SlotReel& reel) {
    if (slot) slot->draw(reel.drumrollY());
}

// Hides the reel and notes where its titles stand. A second call finds no slot and returns at
// once, so the noted centres are kept.
void SceneExchangeView::removeSlot() {
    if (!slot) return;
    // The chosen plate's title flies on as the move label: the reel stays hidden until then.
    titleCenters_.clear();
    for (const auto& p : plates_)
        titleCenters_.push_back(p.title->contentBounds().center());
    slot->group->setVisible(false);
    if (oldSlot_) oldSlot_->group->removeSelf();
    oldSlot_ = std::move(slot);
}

// Needs removeSlot() first, since that fills titleCenters_. Plates are numbered from 1: plate 2 is
// index 1, and plate 0 becomes a huge unsigned value that the range check turns away.
void SceneExchangeView::makeMoveLabel(int plate) {
    removeMoveLabel();
    const auto i = static_cast<std::size_t>(plate - 1);
    if (i >= plates_.size() || i >= titleCenters_.size()) return;
    moveLabel = plates_[i].title;
    // The title leaves its scaled plate for the view, so its scale and position are set anew.
    // Placing it by the noted centre starts the flight where the title stood in the reel.
    scene_.view().insert(moveLabel);
    moveLabel->setScale(1);
    lib::placeBox(*moveLabel, ReferencePoint::Center, titleCenters_[i].x, titleCenters_[i].y);
    labelFrom_ = {moveLabel->x(), moveLabel->y()};
    // Lets the title's centre, not its origin, end at the middle of the scene. With a centre at
    // 300, an origin at 280 and W = 640, the offset is -20 and the origin flies to 300, which puts
    // the centre at 320.
    const Point offset{moveLabel->x() - titleCenters_[i].x, moveLabel->y() - titleCenters_[i].y};
    labelTo_ = {scene_.W() / 2 + offset.x, labelFrom_.y + 250};
    if (oldSlot_) oldSlot_->group->removeSelf();
    oldSlot_.reset();
}

void SceneExchangeView::placeMoveLabel(double p) {
    if (moveLabel)
        moveLabel->setPosition(labelFrom_.x + (labelTo_.x - labelFrom_.x) * p,
                               labelFrom_.y + (labelTo_.y - labelFrom_.y) * p);
}

// Also takes down the reel that removeSlot() left hidden.
void SceneExchangeView::removeMoveLabel() {
    if (moveLabel) moveLabel->removeSelf();
    moveLabel.reset();
    if (oldSlot_) oldSlot_->group->removeSelf();
    oldSlot_.reset();
}

// Clears the earlier veil, circle and blink before anything else, so repeated calls do not stack
// up and false simply ends the lesson display.
void SceneExchangeView::showLessonVeil(bool shown) {
    if (veil_) veil_->removeSelf();
    if (circle_) circle_->removeSelf();
    veil_.reset();
    circle_.reset();
    blink_.cancel();
    if (!shown) return;
    auto& d = scene_.gg.engine.display();
    veil_ = lib::newScreenCover(d, &scene_.view(), {0, 0, 0, 100});
    // The cover was just laid over the whole view. Bringing the meter forward keeps it undimmed,
    // and the circle, made next, lies above both.
    if (powerMeter) powerMeter->group->toFront();
    circle_ = d.newImage(&scene_.view(), "data/image/tutorial/circle.png");
    if (!circle_) return;
    circle_->setScale(2);
    if (powerMeter) {
        const Point c = powerMeter->group->contentBounds().center();
        circle_->setPosition(c.x, c.y);
    }
    auto circle = circle_;
    // The count of 0 repeats the timer until blink_ is cancelled. The circle changes every 500 ms,
    // so a full blink takes one second.
    blink_ = scene_.gg.engine.timers().performWithDelay(
        500, [circle] { circle->setVisible(!circle->isVisible()); }, 0);
}

// removeSlot() only hides the reel, so removeMoveLabel() has to come after it to take the hidden
// reel off the view.
void SceneExchangeView::exit() {
    removeSkillIcon();
    removeCombo();
    removeSlot();
    removeMoveLabel();
    showLessonVeil(false);
}

} // namespace battle
