/*
 * Shows a tip from a JSON table as a dialog with a title, a message and an optional row of
 * pictures, the first of which may be a button leading to a scene. Pressing that button or OK goes
 * through one function, which stores the choice and closes the box. The caller's callback can be
 * reached both from that close and from the removal of the content, so a shared record makes sure
 * it runs once and gets the stored choice. The tile and banner makers can also be used without the
 * dialog.
 */
#include "profile/tips.h"

#include "game/jsonfields.h"
#include "lib/markuptext.h"
#include "lib/util.h"

#include <algorithm>

namespace profile::tips {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;

namespace {

// The names must be in capitals, because shortcutOf compares them with the upper-case form of the
// picture name.
constexpr Shortcut kShortcuts[] = {
    {"BATTLE", "data/ui/battle.png", true, "matchmaking.scene_battlemenu"},
    {"BUSINESS", "data/ui/business.png", true, "business.scene_business"},
    {"QUEST", "data/ui/quest.png", true, "quest.scene_questarea"},
    {"TRAINING", "data/ui/training.png", true, "training.scene_training"},
    {"FRIENDS", "data/ui/friends.png", false, "friend.scene_friends"},
    {"CHALLENGE", "data/ui/challenge.png", false, "achievements.scene_achievements"},
};
constexpr const char* kChampionship = "Championship";
constexpr const char* kChampionshipScene = "matchmaking.scene_championship";
constexpr double kContentShare = 0.8;

// Narrows the object without changing its height, and leaves one that fits alone. A title 680 wide
// in a room of 340 gets an x scale of 0.5.
void squeeze(platform::DisplayObject& object, double room) {
    if (object.width() > room && object.width() > 0) object.setXScale(room / object.width());
}

// Calls the caller once, with the choice made before the box went.
struct Once {
    OnClose onClose;
    // Empty unless a shortcut or the banner was pressed; OK and a removal from outside leave it
    // empty.
    std::optional<std::string> choice;
    bool called = false;
    void operator()() {
        // The flag is set before onClose runs, so a callback that causes another call cannot run
        // twice.
        if (std::exchange(called, true) || !onClose) return;
        onClose(choice);
    }
};

} // namespace

// Upper and lower case do not matter: "Quest" finds the QUEST entry. The pointer leads into a
// constant table and stays valid; null means the name is no shortcut.
const Shortcut* shortcutOf(std::string_view picture) {
    const std::string upper = [&] {
        std::string s(picture);
        // toupper is undefined for negative values, so the characters are taken as unsigned.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
        return s;
    }();
    for (const auto& s : kShortcuts)
        if (upper == s.name) return &s;
    return nullptr;
}

// At a content width of 640 a large tile is 160 by 135, and a small one is a square of about 107.
std::shared_ptr<lib::ButtonWithText> newMenuTile(lib::GameGlobal& gg, const std::string& icon,
                                                 const std::string& caption, bool large) {
    const double w = gg.engine.display().contentWidth() / (large ? 4 : 6);
    const double h = large ? w * 0.84375 : w;
    return lib::ButtonWithText::New(gg, icon, caption, w, h, h * (large ? 0.16 : 0.2), 1);
}

// With a frame the banner spans the content width and is 40 higher than its picture; without one
// it has the picture's size. If the picture cannot be made, 560 by 120 is used, so the texts still
// have a layout to stand in.
std::shared_ptr<Group> newChampionshipBanner(lib::GameGlobal& gg, bool onFrame) {
    auto& d = gg.engine.display();
    auto banner = d.newGroup();
    auto icon = d.newImage(nullptr, "data/ui/UI_template/championship_tab.png");
    const double iconW = icon ? icon->width() : 560, iconH = icon ? icon->height() : 120;
    const double w = onFrame ? d.contentWidth() : iconW, h = onFrame ? iconH + 40 : iconH;
    if (onFrame)
        banner->insert(
            lib::newGraphicFrame(gg, w, h, "data/ui/color_box/UI_dialogue_box_blue.png", 128, 128, 40, 40));
    if (icon) {
        banner->insert(icon);
        icon->setPosition(w / 2, h / 2);
    }
    const std::string name = gg.Localizer.localize(kChampionship);
    auto title = d.newGroup(banner.get());
    // Made before the white text so that it lies beneath it. Both are in one group, so squeezing
    // the title narrows text and shadow together.
    auto shadow =
        d.newText(title.get(),
                  {.text = name, .font = platform::kSystemFontBold, .fontSize = 68, .color = {0, 0, 0, 200}});
    auto text = d.newText(title.get(), {.text = name, .font = platform::kSystemFontBold, .fontSize = 68});
    shadow->setPosition(6, 6);
    squeeze(*title, 340);
    lib::placeBox(*title, ReferencePoint::TopRight, w - 30, 8);
    auto help = d.newEmbossedText(banner.get(),
                                  {.text = gg.Localizer.localize("Join Tournaments to become champion!"),
                                   .width = 0.9 * d.contentWidth(),
                                   .fontSize = 28,
                                   .align = platform::TextAlign::Center,
                                   .color = {255, 220, 160, 255}});
    lib::placeBox(*help, ReferencePoint::BottomCenter, w / 2, h - 10);
    (void)text;
    return banner;
}

std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, const std::string& tipId, OnClose onClose) {
    auto& d = gg.engine.display();
    const double width = kContentShare * d.contentWidth();
    // A table that cannot be loaded becomes an empty object, and the dialog then still opens with
    // the tip id as its message.
    const json table = gg.json.loadDefault(kTable).value_or(json::object());
    const json& tip = jf::member(table, tipId);
    auto once = std::make_shared<Once>(Once{std::move(onClose)});
    // Copied into choose before the dialog exists and filled by box.set at the end; choose does
    // nothing while it is empty.
    lib::BoxLink box;
    auto choose = [&gg, box, once](std::optional<std::string> scene) {
        // The first press wins: later ones are ignored while the box closes and after the callback
        // has run.
        if (once->called || box.get() == nullptr || box.get()->isAlreadyBeingClosed) return;
        gg.audio.Play("decide");
        // Stored before closing starts, so the choice is in place whichever of the close callback
        // and the removal handler comes first.
        once->choice = std::move(scene);
        box.close([once] { (*once)(); });
    };

    auto content = d.newGroup();
    auto title = d.newText(content.get(), {.text = gg.Localizer.localize("Tips"),
                                           .font = platform::kSystemFontBold,
                                           .fontSize = 60,
                                           .color = {255, 0, 0, 255}});
    squeeze(*title, width);
    lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    double y = lib::shownBox(*title).yMax + 10;
    if (auto message =
            lib::MarkupText::New(gg, gg.Localizer.localize(jf::text(tip, "message").value_or(tipId)),
                                 {.width = width, .fontSize = 40})) {
        content->insert(message->group);
        lib::placeBox(*message->group, ReferencePoint::TopCenter, 0, y);
        y = lib::shownBox(*message->group).yMax;
    }

    auto row = d.newGroup();
    std::shared_ptr<lib::ButtonEx> button; // the shortcut or the banner
    const std::string picture1 = jf::text(tip, "picture1").value_or("");
    // picture1 is tried as a shortcut name, then as the exact word "Championship", and otherwise
    // as an image path below data/. An empty one leaves the row without children, and the row is
    // then not added.
    if (const Shortcut* s = picture1.empty() ? nullptr : shortcutOf(picture1)) {
        auto tile = newMenuTile(gg, s->icon, gg.Localizer.localize(picture1), s->large);
        const std::string scene = s->scene;
        button = lib::newButtonEx(gg, tile->group,
                                  {.onViewEvent =
                                       [tile](lib::ButtonEx&, bool on) {
                                           tile->setHighlight(on);
                                           return on;
                                       }},
                                  [choose, scene](lib::ButtonEx&) { choose(scene); });
    } else if (picture1 == kChampionship) {
        auto banner = newChampionshipBanner(gg, true);
        // Measured before the glow is added, so the glow covers exactly the banner. It brightens
        // the banner by additive blending while the button reports itself as pressed.
        const auto box = banner->contentBounds();
        auto glow = d.newRect(banner.get(), box.xMin, box.yMin, box.width(), box.height());
        glow->setFillColor({128, 128, 128, 96});
        glow->setBlendMode(platform::BlendMode::Add);
        glow->setVisible(false);
        button = lib::newButtonEx(gg, banner,
                                  {.onViewEvent =
                                       [glow](lib::ButtonEx&, bool on) {
                                           glow->setVisible(on);
                                           return on;
                                       }},
                                  [choose](lib::ButtonEx&) { choose(std::string(kChampionshipScene)); });
    } else if (!picture1.empty()) {
        // A plain picture gets no button, so OK is the one choice left in the dialog.
        d.newImage(row.get(), "data/" + picture1);
    }
    if (button) row->insert(button->group);
    const auto picture2 = jf::text(tip, "picture2");
    // The arrow and picture2 need something to their left, so picture2 is ignored when the first
    // picture is missing.
    if (row->numChildren() > 0 && picture2) {
        auto place = [&](const std::shared_ptr<platform::DisplayObject>& next) {
            if (!next) return;
            // The right edge is read anew on each call, so that picture2 is placed after the arrow
            // and not on top of it.
            const double right = row->contentBounds().xMax;
            lib::placeBox(*next, ReferencePoint::CenterLeft, right + 20, row->contentBounds().center().y);
        };
        auto arrow = d.newImage(row.get(), "data/ui/arrow_2.png");
        if (arrow) arrow->setRotation(90);
        place(arrow);
        place(d.newImage(row.get(), "data/" + *picture2));
    }
    if (row->numChildren() > 0) {
        content->insert(row);
        const double w = row->contentBounds().width();
        // The row shrinks as a whole, which keeps its proportions: at a content width of 640 the
        // room is 512, and a row 640 wide is scaled to 0.8.
        if (w > width) row->setScale(width / w);
        lib::placeBox(*row, ReferencePoint::TopCenter, 0, y + 40);
    }
    // Covers a dialog that is removed without a press, so the caller still hears of it. After a
    // normal close the record has already been called and this does nothing.
    content->onRemoved([once] { (*once)(); });

    lib::ModalDialogBoxOptions o;
    o.fixedWidth = width + 40;
    o.bDisableCancelButton = true;
    // OK passes no scene, which tells the caller to stay where it is.
    o.buttomButtons = {{.icon = "data/ui/ok.png",
                        .onSelected = [choose](lib::GameButton&) { choose(std::nullopt); },
                        .align = "right"}};
    auto made = lib::newModalDialogBox(gg, content, std::move(o));
    // From here on choose can find the box and close it.
    box.set(made);
    return made;
}

} // namespace profile::tips
