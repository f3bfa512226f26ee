/*
 * Shows two large buttons, one for street fights and one for championships, and sends the player
 * to the scene behind the one tapped. The table kRows drives it: createScene builds a button for
 * each entry and then gives the captions a common size, while the step names in the table decide
 * whether a tap is stopped and whether a row gets a badge. Buttons are built disabled, enabled in
 * enterScene and disabled again in exitScene. rows_, badges_ and kRows share one index, so the
 * order of the table is also the order on screen.
 */
#include "matchmaking/scene_battlemenu.h"

#include "lib/sceneex.h"
#include "lib/ui.h"
#include "pane/shortcutmenu.h"

#include <algorithm>
#include <array>
#include <vector>

namespace matchmaking {

namespace {

using nlohmann::json;

struct Row {
    const char* caption;
    const char* help;
    const char* picture;
    const char* target;
    const char* lockStep;   // none: never locked
    const char* unlockStep; // marks the row as newly unlocked
};

// willEnterScene points its arrow at rows 0 and 1 by number, so reordering this table means
// changing that method too. lockStep may be null, as tap checks it; unlockStep is handed on
// without a check, so each row needs one.
constexpr std::array<Row, 2> kRows{{
    {"Street Fight", "Find fighters in the street and get Exp.", "data/ui/UI_template/street_tab.png",
     "matchmaking.scene_matchmaking", nullptr, "StreetFightUnlocked"},
    {"Championship", "Join Tournaments to become champion!", "data/ui/UI_template/championship_tab.png",
     "matchmaking.scene_championship", "LeagueLocked", "LeagueUnlocked"},
}};

// A row is laid out around its own centre: x runs from -300 to 300 and y from -115 to 115, with
// negative y above the middle.
constexpr double kRowWidth = 600, kRowHeight = 230, kRowGap = 16;
// The picture's box and middle line, which the caption shares, above the help text.
constexpr double kPictureY = -12, kPictureWidth = 220, kPictureHeight = 150;
constexpr double kCaptionSize = 48, kCaptionGap = 16, kCaptionRight = kRowWidth / 2 - 24;

class SceneBattleMenu final : public lib::SceneEx {
public:
    explicit SceneBattleMenu(lib::GameGlobal& gg) : SceneEx(gg) {}

    void createScene(const platform::SceneEvent&) override {
        auto& v = view();
        auto& d = gg.engine.display();
        lib::newFullScreenBGImage(gg, &v, "data/quest/worldmap.jpg");
        auto dark = d.newRect(&v, d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(),
                              d.actualContentHeight());
        dark->setFillColor({0, 0, 0, 140});
        pane::NewFooter_1(gg, *this, "scene_home");
        auto title =
            lib::newTitleLabel(gg, gg.Localizer.localize("Battle"), lib::InfoAction{"scene_battlemenu"});
        v.insert(title->group);
        title->group->setY(pane::headerBottom(gg));
        double y = pane::headerBottom(gg) + title->group->contentBounds().height() + 24;
        for (std::size_t i = 0; i < kRows.size(); ++i) {
            rows_[i] = makeRow(kRows[i]);
            v.insert(rows_[i]->group);
            // y is the row's top edge, but the group is placed by its centre, hence the half
            // height. A top of 200 gives a centre of 315, and the next row starts at 446.
            rows_[i]->group->setPosition(320, y + kRowHeight / 2);
            y += kRowHeight + kRowGap;
        }
        // One large size for every caption, the one that fits in each row beside its picture.
        double scale = 1;
        // This needs every row built first, as any caption may be the tightest. Starting from 1,
        // captions shrink but never grow: fits of 1.3 and 0.8 give both rows 0.8.
        for (const auto& c : captions_)
            scale = std::min(scale, c.fits);
        for (const auto& c : captions_)
            for (auto [t, dx] : {std::pair{c.shadow.get(), 2.0}, std::pair{c.text.get(), 0.0}}) {
                // With the reference point at the right edge, captions of different lengths end at
                // the same x after scaling. The shadow sits 2 units right of and below the text.
                t->setReferencePoint(platform::ReferencePoint::CenterRight);
                t->setScale(scale, scale);
                t->setPosition(kCaptionRight + dx, kPictureY + dx);
            }
        // Over the title bar, which would hide BACK and HOME.
        if (footer && footer->group()) footer->group()->toFront();
    }

    // At most one arrow is placed, the street row taking precedence; the championship row gets it
    // only when "LeagueLocked" is not positive. exitScene removes it.
    void willEnterScene(const platform::SceneEvent&) override {
        if (auto* t = gg.Tutorial.get()) {
            if (t->isPositive("1stStreetFightMatchmake"))
                t->putArrow(*rows_[0]->group);
            else if (!t->isPositive("LeagueLocked") && t->isPositive("1stLeague"))
                t->putArrow(*rows_[1]->group);
        }
        gg.audio.PlayBGM("match_making");
    }

    void enterScene(const platform::SceneEvent&) override {
        footer->enableButtons({"BACK", "HOME"});
        for (auto& r : rows_)
            r->enable();
        if (auto* t = gg.Tutorial.get()) {
            // A true answer ends the method here, so the header mode and the badges stay as they
            // were, while the buttons enabled above remain enabled.
            if (t->is("BattleScreenLocked", [this] { pane::virtualPushBackButton(gg); })) return;
            t->is("1stBattleScreen");
        }
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        for (std::size_t i = 0; i < kRows.size(); ++i) {
            const bool fired = gg.Tutorial && gg.Tutorial->is(kRows[i].unlockStep);
            putBadge(i, fired);
        }
    }

    void exitScene(const platform::SceneEvent&) override {
        if (gg.Tutorial) gg.Tutorial->removeArrow();
        footer->disableButtons({"BACK", "HOME"});
        for (auto& r : rows_)
            r->disable();
    }

private:
    std::shared_ptr<lib::ButtonEx> makeRow(const Row& row) {
        auto& d = gg.engine.display();
        auto g = d.newGroup(nullptr);
        auto frame = lib::newGraphicFrame(gg, kRowWidth, kRowHeight,
                                          "data/ui/color_box/UI_dialogue_box_blue.png", 128, 128, 40, 40);
        g->insert(frame);
        frame->setPosition(-kRowWidth / 2, -kRowHeight / 2);
        // The picture at the row's left, fitted into its box; the caption at the right on the picture's
        // middle line, in the size createScene gives every row's caption.
        const double left = -kRowWidth / 2 + 24;
        double pictureRight = left;
        if (auto pic = d.newImage(g.get(), row.picture)) {
            // Shrinks to the tighter of the two limits and never enlarges: a 440 by 200 picture
            // gets min(1, 0.5, 0.75) = 0.5 and is shown at 220 by 100. The inner max avoids a
            // division by zero.
            pic->setScale(std::min({1.0, kPictureWidth / std::max(1.0, pic->width()),
                                    kPictureHeight / std::max(1.0, pic->height())}));
            // Placed after scaling, because the box depends on the shown size. A picture of the
            // full 220 width ends at -276 + 220 = -56; with no picture, pictureRight stays at the
            // left margin and the caption gains that room.
            lib::placeBox(*pic, platform::ReferencePoint::CenterLeft, left, kPictureY);
            pictureRight = lib::shownBox(*pic).xMax;
        }
        const auto caption = gg.Localizer.localize(row.caption);
        Caption c;
        c.shadow = d.newText(g.get(), {.text = caption,
                                       .font = platform::kSystemFontBold,
                                       .fontSize = kCaptionSize,
                                       .color = {0, 0, 0, 200}});
        c.text = d.newText(g.get(),
                           {.text = caption, .font = platform::kSystemFontBold, .fontSize = kCaptionSize});
        // Measured while the text is still unscaled. With the picture ending at -56 the room is
        // 276 + 56 - 16 = 316, so a caption 400 wide fits at 0.79.
        c.fits = (kCaptionRight - pictureRight - kCaptionGap) / std::max(1.0, lib::shownBox(*c.text).width());
        captions_.push_back(c);
        auto help = d.newText(
            g.get(),
            {.text = gg.Localizer.localize(row.help), .x = 0, .y = kRowHeight / 2 - 28, .fontSize = 24});
        auto over = d.newRect(g.get(), -kRowWidth / 2, -kRowHeight / 2, kRowWidth, kRowHeight);
        over->setFillColor({255, 255, 255, 70});
        over->setVisible(false);
        lib::ButtonExParams params;
        params.onViewEvent = [over](lib::ButtonEx&, bool pressed) {
            over->setVisible(pressed);
            return true;
        };
        // The handler keeps a reference to the row, which works because kRows has static storage;
        // a temporary Row passed to makeRow would dangle.
        auto b = lib::newButtonEx(gg, g, params, [this, &row](lib::ButtonEx&) { tap(row); });
        b->disable();
        return b;
    }

    void tap(const Row& row) {
        if (row.lockStep && gg.Tutorial && gg.Tutorial->is(row.lockStep)) return;
        // Only the street fight sets its type here; the championship scene fills gg.matchmaking
        // itself once a championship is entered.
        if (std::string(row.target) == "matchmaking.scene_matchmaking") gg.matchmaking["type"] = "SF";
        gg.toolkit.sounds().Play("menu");
        gg.engine.scenes().gotoScene(row.target, platform::SceneOptions{.effect = "slideLeft", .time = 100});
    }

    // Removes the old badge before adding another, so entering the scene repeatedly never stacks
    // them, and a step that no longer fires clears its badge.
    void putBadge(std::size_t i, bool on) {
        if (badges_[i]) badges_[i]->removeSelf();
        badges_[i] = nullptr;
        if (!on) return;
        badges_[i] = lib::newNoticeBadge(gg, "UNLOCKED");
        if (!badges_[i]) return;
        rows_[i]->group->insert(badges_[i]);
        badges_[i]->setPosition(kRowWidth / 2 - 90, -kRowHeight / 2 - 10);
    }

    struct Caption {
        std::shared_ptr<platform::Text> shadow, text;
        double fits = 1; // the scale at which it fits beside its row's picture
    };
    std::vector<Caption> captions_;
    std::array<std::shared_ptr<lib::ButtonEx>, kRows.size()> rows_;
    std::array<std::shared_ptr<platform::Group>, kRows.size()> badges_;
};

} // namespace

// The factory keeps a reference to gg, which must outlive the registration.
void registerSceneBattleMenu(lib::GameGlobal& gg) {
    gg.engine.scenes().registerScene("matchmaking.scene_battlemenu",
                                     [&gg] { return std::make_unique<SceneBattleMenu>(gg); });
}

} // namespace matchmaking
