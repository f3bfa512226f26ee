/*
 * Plays the whole app from a script of steps, on a virtual clock and against loopback servers, and
 * reads back what the app has saved. run carries out one step and then reports a stray finding or
 * an unexpected pop-up ahead of the step's own error. Game time moves through frame, so
 * animations, timers and servers advance together while a step waits. Controls are found by
 * walking the display tree and are tapped where they are drawn. A Launch step has to build the app
 * before other steps can touch it, and setStage has to name the pop-ups that the steps may close.
 */
#include "careerfixture.h"

#include "battle/battlecontroller.h"
#include "game/jsonfields.h"
#include "lib/gameglobal.h"
#include "pane/shortcutmenu.h"
#include "platform/files.h"
#include "platform/store.h"
#include "support/appfixture.h"
#ifdef FC_HAVE_SDL
#include "platform/sdl/screenshot.h"
#include "platform/sdl/ttffonts.h"
#endif

#include <chrono>
#include <sstream>
#include <thread>

namespace career {

namespace {

namespace fs = std::filesystem;
using platform::DisplayObject;
using platform::Point;

// One second counted in frames: a limit of 10 * kSecond is 600 frames of game time, however long
// they really take.
constexpr int kSecond = 60;
// A touch on the fight's stage, where the tap layer takes it, and on the slot's reel.
constexpr Point kStage{320, 330};
constexpr Point kReel{320, 480};

// The objects under the root that the test picks, topmost last.
void collect(DisplayObject& o, const std::function<bool(DisplayObject&)>& pick,
             std::vector<DisplayObject*>& out) {
    // A hidden group is left out with everything inside it. A parent is added before its children
    // and children in their order, which is why callers take the last find as the topmost.
    if (!o.isVisible()) return;
    if (pick(o)) out.push_back(&o);
    if (o.kind() == DisplayObject::Kind::Group)
        for (const auto& c : static_cast<platform::Group&>(o).children())
            if (c) collect(*c, pick, out);
}

} // namespace

// Members are initialised in the order the class declares them, so servers_ has to be declared
// before h_, which reads its settings. The servers ask for the time through wallMs_, which frame
// keeps in step with the virtual clock.
Career::Career(const std::string& shots)
    : servers_(support::LoopbackOptions{.clockMs = [this] { return wallMs_.load(); }, .receipts = true}),
      h_(support::HarnessOptions{.settings = servers_.settings}),
      shotDir_(fs::current_path() / "shots" / shots) {
    // Pictures of an earlier run would otherwise mix with the new ones. A folder that does not
    // exist yet is no error here.
    fs::remove_all(shotDir_);
    fs::create_directories(shotDir_);
}

Career::~Career() = default;

// Starts the app afresh, as after closing it on the phone. The watch was made from the old app and
// goes before it. h_ with its folders and wallMs_ outlive the restart, so the new app finds the
// saved files and time runs on from where it was.
void Career::launch() {
    watch_.reset();
    game_.reset();
    auto v = support::virtualPlatform(h_, wallMs_.load());
    clock_ = v.clock;
    auto& po = v.options;
    auto device = platform::testDeviceInfo();
    device.targetStore = servers_.settings.text("targetStore").value_or("google");
    po.device = device;
#ifdef FC_HAVE_SDL
    po.fonts = platform::sdl::TtfFonts::provider(platform::sdl::TtfFonts::open());
#endif
    platform::Files files(h_.dirs());
    // The phone's store as the program makes it: its receipts signed with the settings' key, its book kept
    // among the profile's documents.
    platform::StandInStoreOptions store{.target = device.targetStore,
                                        .receiptKey = servers_.settings.text("storeReceiptKey").value_or(""),
                                        .ledger = h_.dirs().documents / "store_ledger.json",
                                        .catalogue = platform::StandInStore::catalogueFromResource(files),
                                        .answerDelayMs = 300};
    // The store's options are captured by value, so the factory does not depend on the locals of
    // launch.
    po.makeStore = [store](platform::Timers& timers, const platform::Clock& clock) mutable {
        return std::make_unique<platform::StandInStore>(timers, clock, store);
    };
    game_ = std::make_unique<app::App>(std::move(po), servers_.settings, app::AppOptions{.startUp = true});
    watch_.emplace(gg());
}

// The clock moves first, so the app's step sees the new time, and wallMs_ then hands it to the
// servers. Only the first stray finding is kept until run reports it. With a request in flight
// each frame also takes at least 0.3 ms of real time, so a wait of 600 frames gives the servers at
// least 180 ms to answer.
void Career::frame() {
    clock_->advanceFrames(1);
    game_->step();
    wallMs_ = clock_->wallTimeMs();
    if (!stray_) stray_ = watch_->look();
    // An answer from the servers' threads comes in real time: a request in flight gets a moment of it.
    if (game_->platform().http().inFlight() > 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
}

void Career::frames(int n) {
    for (int i = 0; i < n; ++i)
        frame();
}

// The condition is tested before each frame and once more after the last, so a limit of 0 still
// tests it once. A new scene or box makes shotIfNew run 30 frames of its own, which do not count
// towards maxFrames.
bool Career::until(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        frame();
        shotIfNew();
    }
    return done();
}

// The name is empty before the first launch, so a caller can ask without an app.
std::string Career::scene() {
    return game_ ? game_->platform().scenes().currentSceneName() : "";
}

// Press and release fall in separate frames, so the app sees the finger down before it goes up.
void Career::tap(Point at) {
    auto& input = game_->platform().input();
    input.queueTouch(platform::TouchPhase::Began, at);
    frame();
    input.queueTouch(platform::TouchPhase::Ended, at);
    frame();
}

// The pointer leads into the live display tree. Once frames have run the object may be gone, so
// callers search again instead of keeping it.
platform::DisplayObject* Career::topmost(const std::function<bool(platform::DisplayObject&)>& pick) {
    std::vector<DisplayObject*> found;
    collect(game_->platform().display().stage(), pick, found);
    return found.empty() ? nullptr : found.back();
}

platform::DisplayObject* Career::topText(const std::string& words) {
    return topmost([&](DisplayObject& o) {
        return o.kind() == DisplayObject::Kind::Text &&
               static_cast<platform::Text&>(o).text().find(words) != std::string::npos;
    });
}

platform::DisplayObject* Career::topImage(const std::string& part) {
    return topmost([&](DisplayObject& o) {
        return o.kind() == DisplayObject::Kind::Image &&
               static_cast<platform::Image&>(o).path().find(part) != std::string::npos;
    });
}

platform::DisplayObject* Career::topNamed(const std::string& name) {
    return topmost([&](DisplayObject& o) { return o.name() == name; });
}

// Finds the button that closes the topmost pop-up, known by its exact picture. Outside a fight it
// counts only while a modal box is open, so the same picture on a plain screen is not taken for a
// pop-up.
platform::DisplayObject* Career::popUpButton() {
    // In a fight every pop-up counts: the gifts of its lessons come without a modal box.
    const bool fighting = dynamic_cast<battle::SceneBattle4*>(game_->platform().scenes().currentScene());
    if (gg().toolkit.ui.bModalDialogBoxOpend <= 0 && !fighting) return nullptr;
    std::vector<DisplayObject*> found;
    collect(
        game_->platform().display().stage(),
        [](DisplayObject& o) {
            if (o.kind() != DisplayObject::Kind::Image) return false;
            const auto& path = static_cast<platform::Image&>(o).path();
            return path == "data/ui/ok.png" || path == "data/ui/forward.png";
        },
        found);
    return found.empty() ? nullptr : found.back();
}

// dialogsSeen_ runs parallel to dialogs_, one counter for each expected pop-up, and both have to
// be replaced together. Picture numbers start again because the stage's name leads the file name.
void Career::setStage(const Stage& stage) {
    stage_ = stage.name;
    shotNumber_ = 0;
    dialogs_ = stage.dialogs;
    dialogsSeen_.assign(dialogs_.size(), 0);
}

// Meaningful only after the stage's steps have run. Pop-ups marked maybe are allowed to stay away.
std::optional<std::string> Career::missedDialogs() const {
    std::string missed;
    for (std::size_t i = 0; i < dialogs_.size(); ++i)
        if (!dialogs_[i].maybe && dialogsSeen_[i] == 0) missed += " \"" + dialogs_[i].words + "\"";
    if (missed.empty()) return std::nullopt;
    return "expected pop-ups that never came:" + missed;
}

// Climbs from the given object to its ancestor directly under the stage and joins the visible
// texts found there with spaces, in drawing order. This way a button leads to the words of its
// whole box.
std::string Career::dialogText(const DisplayObject& inside) {
    const DisplayObject* top = &inside;
    while (top->parent() && top->parent() != &game_->platform().display().stage())
        top = top->parent();
    std::vector<DisplayObject*> texts;
    collect(
        const_cast<DisplayObject&>(*top),
        [](DisplayObject& o) { return o.kind() == DisplayObject::Kind::Text && o.isVisibleOnStage(); },
        texts);
    std::string out;
    for (auto* t : texts)
        out += (out.empty() ? "" : " ") + static_cast<platform::Text*>(t)->text();
    return out;
}

// Counts each listed pop-up whose words occur in the text. For a text that matches none it returns
// false and keeps the first such text, so unexpected_ is set whenever the answer is false.
bool Career::expected(const std::string& text) {
    // A box may hold more than one of them: a lesson's words over the dialog it explains.
    bool known = false;
    for (std::size_t i = 0; i < dialogs_.size(); ++i)
        if (text.find(dialogs_[i].words) != std::string::npos) {
            ++dialogsSeen_[i];
            known = true;
        }
    if (!known && !unexpected_) unexpected_ = "an unexpected pop-up: \"" + text + "\"";
    return known;
}

bool Career::tapTopmost(const std::function<platform::DisplayObject*()>& find) {
    // What the player aims at has finished moving in.
    if (!until([&] { return find() != nullptr; }, 10 * kSecond)) return false;
    frames(30);
    // Searched again, since the 30 frames may have moved, replaced or removed what was found
    // first.
    auto* o = find();
    if (!o) return false;
    tap(o->contentBounds().center());
    frames(2);
    return true;
}

// A pop-up's OK, once the pop-up has finished opening; false when none comes within waitFrames. A level-up
// that brings skill points has them spent first, all on the first skill (the fighter's boxing), as the
// lesson of the first level-up asks.
bool Career::dismissOne(int waitFrames) {
    if (!until([&] { return popUpButton() != nullptr; }, waitFrames)) return false;
    frames(25);
    // A box that zooms in takes no tap until it stands still.
    for (int i = 0; i < 2 * kSecond; ++i) {
        // The box stands still once the same button has the same width before and after a frame.
        // After 120 tries the method goes on regardless.
        auto* b = popUpButton();
        const double w = b ? b->contentBounds().width() : 0;
        frame();
        if (auto* now = popUpButton(); now == b && now && now->contentBounds().width() == w) break;
    }
    shotIfNew();
    // The road closes only what it expects: an error box or a pop-up out of turn stops it.
    if (auto* allocate = topText("Allocate SP")) {
        // The skill-point dialog has to be on the stage's list like any other pop-up, and it is
        // checked before the first tap.
        if (!expected(dialogText(*allocate))) return false;
        tap(allocate->contentBounds().center());
        frames(40);
        spendPoints();
        shot("skill_points");
    }
    // The button is looked up anew because frames have run since. A missing button and an
    // unexpected pop-up both return false, but only the second sets unexpected_, and callers tell
    // them apart by that.
    auto* o = popUpButton();
    if (!o || !expected(dialogText(*o))) return false;
    tap(o->contentBounds().center());
    frames(20);
    return true;
}

// The skill-point dialog's points, every one on the first skill.
void Career::spendPoints() {
    // One point is spent per pass, and the label is read again each time because a tap changes it.
    // The limit of 200 ends the loop if the number never falls.
    for (int i = 0; i < 200; ++i) {
        auto* points = topText("Pts.");
        if (!points) return;
        const std::string line = static_cast<platform::Text*>(points)->text();
        const auto slash = line.find('/');
        // The number stands between the last space before the slash and the slash itself: in a
        // line such as "SP 3/10 Pts." the slash is at 4 and the space at 2, which leaves "3". The
        // next line rejects a text without either.
        const auto start = line.find_last_of(' ', slash);
        if (slash == std::string::npos || start == std::string::npos) return;
        if (std::stoi(line.substr(start + 1, slash - start - 1)) <= 0) return;
        std::vector<DisplayObject*> plus;
        collect(
            game_->platform().display().stage(),
            [](DisplayObject& o) {
                return o.kind() == DisplayObject::Kind::Image &&
                       static_cast<platform::Image&>(o).path() == "data/ui/plus.png";
            },
            plus);
        // The buttons come in drawing order, so the front one belongs to the first skill.
        if (plus.empty()) return;
        tap(plus.front()->contentBounds().center());
    }
}

// What follows a won fight comes in an order of its own (the result, a level-up, a recruit offer): each is
// closed as it comes, an offer declined, until the words show.
std::optional<std::string> Career::through(const std::string& words) {
    for (int i = 0; i < 100; ++i) {
        if (!until([&] { return topText(words) || topText("Convince") || popUpButton(); }, 20 * kSecond))
            break;
        // The words are looked for before anything is closed, so a pop-up that shows them stays
        // open for the next step.
        if (topText(words)) return std::nullopt;
        if (auto* card = topText("Convince")) {
            frames(30);
            shotIfNew();
            // unexpected_ can be read directly, because expected sets it whenever it returns
            // false.
            if (!expected(dialogText(*card))) return *unexpected_;
            if (auto* close = topImage("data/ui/close.png")) tap(close->contentBounds().center());
            frames(30);
            continue;
        }
        if (!dismissOne(10 * kSecond))
            return unexpected_ ? *unexpected_ : "a pop-up would not close before \"" + words + "\"";
    }
    return "no text \"" + words + "\"";
}

void Career::settle() {
    frames(30);
}

// Numbers run within a stage: with the label "failed" the first picture's name ends in
// _01_failed.png. Only pictures that were really saved are listed in shots_, and a build without
// FC_HAVE_SDL takes none.
void Career::shot(const std::string& label) {
#ifdef FC_HAVE_SDL
    char name[160];
    std::snprintf(name, sizeof name, "%s_%02d_%s.png", stage_.c_str(), ++shotNumber_, label.c_str());
    platform::sdl::Screenshotter shooter(game_->platform().dirs());
    if (shooter.save(game_->platform().display(), shotDir_ / name)) shots_.push_back(name);
#else
    (void)label;
#endif
}

// A picture of every screen and every pop-up the road passes: one whenever the scene or the number of open
// boxes changes.
void Career::shotIfNew() {
    // The key joins the scene and the count of open boxes, as in "scene_title#0". One pop-up
    // replaced by another leaves the count as it was and brings no new picture.
    const std::string key = scene() + "#" + std::to_string(gg().toolkit.ui.bModalDialogBoxOpend);
    if (key == lastShotKey_) return;
    lastShotKey_ = key;
    // Let what just changed finish its entrance before it is drawn.
    frames(30);
    std::string label = scene();
    if (gg().toolkit.ui.bModalDialogBoxOpend > 0) label += "_popup";
    shot(label);
}

// Every tap in the critical window, or, with a plan, the plan's taps as a player times them.
std::optional<std::string> Career::fight(const std::vector<battle::TapPlan>& taps) {
    if (!until([&] { return dynamic_cast<battle::SceneBattle4*>(game_->platform().scenes().currentScene()); },
               10 * kSecond))
        return "no fight started";
    bool tappedOpening = false, shotWindow = false;
    int spinning = 0, offWindow = 0;
    battle::FightScript script;
    // The plan is repeated 100 times, three taps becoming 300, so a long fight does not run out of
    // them.
    for (int round = 0; round < 100 && !taps.empty(); ++round)
        script.taps.insert(script.taps.end(), taps.begin(), taps.end());
    battle::FightScriptPlayer player(script);
    for (int i = 0; i < 600 * kSecond; ++i) {
        auto* s = dynamic_cast<battle::SceneBattle4*>(game_->platform().scenes().currentScene());
        // When the fight's scene has already given way to another, the fight counts as over
        // without an error.
        if (!s) return std::nullopt;
        auto& c = s->controller();
        using battle::BattleState;
        const BattleState state = c.state();
        // The knock-out: what follows it is the road's to tap through.
        if (state == BattleState::processWaitVoice || state == BattleState::processGameOver ||
            state == BattleState::processContinue || state == BattleState::processSkipped) {
            if (!c.playerBar().isAlive()) return "the fight was lost";
            // A plan has to put at least one tap outside the critical window, or the fight has not
            // shown what such a tap does.
            if (!taps.empty() && offWindow == 0) return "no tap outside the critical window";
            return std::nullopt;
        }
        // A lesson stops the fight until its OK.
        if (popUpButton()) {
            // A pop-up that merely fails to close is tried again on the next pass; only an
            // unexpected one ends the fight.
            if (!dismissOne(10 * kSecond) && unexpected_) return *unexpected_;
            continue;
        }
        // A lesson's arrow on a drink button: the one it switched on is the one to press.
        if (topNamed("tutorialArrow")) {
            auto& bar = *s->hud().bar;
            bool pressed = false;
            // Only the first enabled button is pressed, stamina before rage.
            for (auto* b : {bar.staminaButton.get(), bar.rageButton.get()})
                if (!pressed && b && b->enabled()) {
                    shot("battle_drink_lesson");
                    tap(b->group->contentBounds().center());
                    pressed = true;
                }
            if (pressed) {
                frames(10);
                continue;
            }
        }
        if (state == BattleState::processOpening && !tappedOpening && i > 20) {
            tappedOpening = true;
            tap(kStage);
            continue;
        }
        const bool planned = player.next(c, clock_->nowMs()).tapLayer;
        const bool critical = c.tap().windowOpen() && c.tap().criticalOpened;
        // Without a plan a tap needs the drawing state, the player as attacker, a listening layer
        // and the open critical window, all at once. With a plan the script player alone decides.
        if (taps.empty() ? state == BattleState::processDrawing &&
                               c.tap().attacker() == battle::Side::Player && c.tap().listening() && critical
                         : planned) {
            if (!shotWindow && critical) {
                shotWindow = true;
                shot("battle_critical_window");
            }
            offWindow += !critical;
            tap(kStage);
            continue;
        }
        // Counts the passes spent in the slot state. The reel is tapped when the count is exactly
        // 40, so it gets one tap for each spin; the count starts again after another state.
        spinning = state == BattleState::processSlotmachine ? spinning + 1 : 0;
        if (spinning == 40) {
            shot("battle_slot");
            tap(kReel);
            continue;
        }
        frame();
        shotIfNew();
    }
    return "the fight did not end";
}

// "home:ID": the home menu leaves only that button (and OPTION) on; "home:all": every button is on;
// "home:fighter": the fighter stands under the header, head and all; "drawn:ASSET": the asset's picture is
// shown.
std::optional<std::string> Career::check(const std::string& name) {
    static const std::vector<std::string> kMenu{"BUSINESS", "QUEST",  "BATTLE",    "TRAINING", "NEWS",
                                                "FRIENDS",  "CUSTOM", "CHALLENGE", "DEALER",   "OPTION"};
    if (name == "home:fighter") {
        auto* fighter = topNamed("home.fighter");
        if (!fighter || !gg().playerStatsView) return "no fighter on the home hub";
        const double headerBottom = pane::headerBottom(gg());
        if (fighter->contentBounds().yMin < headerBottom) return "the fighter's head is under the header";
        return std::nullopt;
    }
    if (name.starts_with("drawn:")) {
        // The picture of the asset is on the screen, not only named in the record.
        auto* asset = topImage("/" + name.substr(6) + ".png");
        if (!asset || !asset->isVisibleOnStage()) return "no picture " + name.substr(6) + " drawn";
        return std::nullopt;
    }
    if (name.starts_with("home:")) {
        const std::string only = name.substr(5);
        std::string lit, expected;
        // Both lists are built in the menu's order, so comparing the strings compares the sets.
        // "home:QUEST" expects "QUEST OPTION ", and a button counts as on when it has touch
        // listeners.
        for (const auto& id : kMenu) {
            auto* b = topNamed("menu." + id);
            if (!b) return "no menu button " + id;
            if (b->hasTouchListeners()) lit += id + " ";
            if (only == "all" || id == only || id == "OPTION") expected += id + " ";
        }
        if (lit != expected) return "lit: " + lit + "; expected: " + expected;
        return std::nullopt;
    }
    return "no check " + name;
}

// Findings are cleared as they are returned, so the next step starts without them. They fail an
// optional step too, since only the step's own error is forgiven.
std::optional<std::string> Career::run(const Step& step) {
    auto error = perform(step);
    if (stray_) return *std::exchange(stray_, std::nullopt);
    if (unexpected_) return *std::exchange(unexpected_, std::nullopt);
    return error;
}

std::optional<std::string> Career::perform(const Step& step) {
    // An optional step turns its failure into success here; otherwise the scene is added to the
    // message.
    auto fail = [&](const std::string& what) -> std::optional<std::string> {
        if (step.optional) return std::nullopt;
        return what + " (scene " + scene() + ")";
    };
    std::optional<std::string> error;
    switch (step.what) {
    case Do::Launch:
        launch();
        if (!support::runUntil([&] { return scene() == "scene_title"; }, 30, [&] { frame(); }))
            return fail("no title");
        settle();
        break;
    case Do::TapAt: tap({step.x, step.y}); break;
    case Do::TapText:
        if (!tapTopmost([&] { return topText(step.arg); })) return fail("no text \"" + step.arg + "\"");
        break;
    case Do::TapNamed:
        if (!tapTopmost([&] { return topNamed(step.arg); })) return fail("nothing named " + step.arg);
        break;
    case Do::TapImage:
        if (!tapTopmost([&] { return topImage(step.arg); })) return fail("no picture " + step.arg);
        break;
    case Do::Type:
        game_->platform().input().queueText(step.arg);
        frames(2);
        break;
    case Do::Key:
        game_->platform().input().queueKey(step.arg == "menu" ? platform::Key::Menu : platform::Key::Back,
                                           platform::KeyPhase::Down);
        frames(2);
        break;
    case Do::Scene:
        if (!support::runUntil([&] { return scene() == step.arg; }, 30,
                               [&] {
                                   frame();
                                   shotIfNew();
                               }))
            return fail("not on " + step.arg);
        settle();
        break;
    case Do::Text:
        if (!until([&] { return topText(step.arg) != nullptr; }, 20 * kSecond))
            return fail("no text \"" + step.arg + "\"");
        break;
    case Do::Dismiss: {
        // The first pop-up may wait on a server or an animation; the next of a chain opens as the last
        // closes.
        int closed = 0;
        // The first pop-up may take 10 seconds and each later one 3, so the step ends about 3
        // seconds after the last of a chain, or after 30 of them.
        while (closed < 30 && dismissOne(closed > 0 ? 3 * kSecond : 10 * kSecond))
            ++closed;
        if (closed == 0) return fail("no pop-up to close");
        break;
    }
    case Do::Through: error = through(step.arg); break;
    case Do::Fight: error = fight(step.taps); break;
    // Milliseconds become frames: 500 gives 30, and a fraction of a frame is dropped.
    case Do::Wait: frames(static_cast<int>(step.ms * kSecond / 1000)); break;
    case Do::Skip:
        // Unlike Wait, the time passes in one jump without the frames between. The second of
        // frames that follows lets the app react and brings wallMs_ up to date.
        clock_->advanceMs(step.ms);
        frames(kSecond);
        break;
    case Do::Check: error = check(step.arg); break;
    case Do::Note: noted_[step.arg] = game_->game().Player_GetPlayerStats(step.arg); break;
    case Do::Changed: {
        // The difference must match exactly: noted at 10 and now 15 passes only with a step.by of
        // 5. A value never noted is null here and fails the number check.
        const json now = game_->game().Player_GetPlayerStats(step.arg);
        const json was = noted_.contains(step.arg) ? noted_[step.arg] : json();
        if (!now.is_number() || !was.is_number()) return fail("no " + step.arg + " noted");
        if (now.get<double>() - was.get<double>() != step.by)
            return fail(step.arg + " went from " + was.dump() + " to " + now.dump() + ", not by " +
                        json(step.by).dump());
        break;
    }
    }
    if (error) return fail(*error);
    shotIfNew();
    return std::nullopt;
}

// Reads a fact from the saved files rather than from the running app, except for the level, which
// the game is asked for. The key's prefix picks the file, and a key without a known prefix is a
// path in the saved session.
json Career::factValue(const std::string& key) {
    auto& g = gg();
    const std::string uid = g.uid.GetUID().value_or("");
    if (key == "level") return game_->game().Player_GetPlayerLevel();
    for (const std::string kind : {"owned:", "worn:"}) {
        if (!key.starts_with(kind)) continue;
        const bool worn = kind == "worn:";
        // Worn items are a list inside their file, while the inventory file is itself the list.
        // The result is a count of the entries whose id and variation, joined by a dot, equal the
        // rest of the key; a missing file gives 0.
        const json file = g.json.load((worn ? "appearance_" : "inventory_") + uid + ".json").value_or(json());
        const json* list = worn ? game::jsonfields::find(file, "equippedAccessories") : &file;
        int count = 0;
        if (list && list->is_array())
            for (const auto& a : *list)
                count += a.is_object() &&
                         a.value("id", std::string()) + "." + a.value("variation", std::string()) ==
                             key.substr(kind.size());
        return count;
    }
    if (key.starts_with("physicaldata:")) {
        // The training set's own file: a stat's record and its field ("physicaldata:Stamina.current").
        json set = g.json.load("physicaldata" + uid + ".json").value_or(json::object());
        // 13 is the length of the prefix. "Stamina.current" splits at the dot into the record and
        // its field, and a key without a dot, or a name not found, gives null.
        const std::string path = key.substr(13);
        const auto dot = path.find('.');
        const json* stat = game::jsonfields::find(set, path.substr(0, dot));
        const json* field =
            stat && dot != std::string::npos ? game::jsonfields::find(*stat, path.substr(dot + 1)) : nullptr;
        return field ? *field : json();
    }
    if (key.starts_with("tutorial:")) {
        const auto state = g.json.load("tutorial_" + uid + ".json").value_or(json::object());
        const json* step = game::jsonfields::find(state, key.substr(9));
        // A lesson counts as done only when its flag is stored as false; a missing lesson or a
        // missing flag means not done.
        return step && step->is_object() && step->value("firsttime", true) == false;
    }
    json value = g.json.load("savedsession_" + uid + ".json").value_or(json::object());
    std::istringstream path(key);
    for (std::string part; std::getline(path, part, '.');) {
        const json* next = game::jsonfields::find(value, part);
        if (!next) return nullptr;
        // next points into value, but the json assignment takes its argument by value, so the
        // child is copied before the parent lets go of it.
        value = *next;
    }
    return value;
}

// Sums up the screen for a failure message: the scene, the open boxes and each visible text in
// brackets, in drawing order. It needs a launched app.
std::string Career::describe() {
    std::string out = "scene " + scene() + ", boxes " + std::to_string(gg().toolkit.ui.bModalDialogBoxOpend);
    std::vector<DisplayObject*> texts;
    collect(
        game_->platform().display().stage(),
        [](DisplayObject& o) { return o.kind() == DisplayObject::Kind::Text && o.isVisibleOnStage(); },
        texts);
    out += ", texts:";
    for (auto* t : texts)
        out += " [" + static_cast<platform::Text*>(t)->text() + "]";
    return out;
}

} // namespace career
