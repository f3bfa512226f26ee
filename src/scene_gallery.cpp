/*
 * Puts the toolkit's widgets on one scene where they can be looked at and tried by hand.
 * createScene fills three tab pages through small helpers that add to whichever page page_ names,
 * then lays the title and tab bars over them. Further full-screen pages wait in a queue behind the
 * More button and are made one per frame, or all together when More is tapped early. Callbacks of
 * the dialogs and pickers write what happened into status texts on the pages. Pages that need a
 * model, or a game with its cards, join the queue only when those were passed to showGallery.
 */
#include "scene_gallery.h"

#include "lib/animationwithsound.h"
#include "lib/buttonwithtext.h"
#include "lib/composetext.h"
#include "lib/confirmationdialog.h"
#include "lib/coverflow.h"
#include "lib/dropdownlist.h"
#include "lib/drumroll.h"
#include "lib/markuptext.h"
#include "lib/messagedialog.h"
#include "lib/notificationdialog.h"
#include "lib/questdialog.h"
#include "lib/quitdialog.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/tableView2.h"
#include "lib/tutorialdialog.h"
#include "lib/ui.h"
#include "scene_gallery_fighters.h"
#include "scene_gallery_progress.h"
#include "scene_gallery_tips.h"

#include <array>

namespace app {

namespace {

using platform::Group;
using platform::ReferencePoint;

// Shown from two places: the info button of the title bar and the Tutorial button on the third
// tab.
constexpr const char* kHelp =
    "<center><textcolor={255,220,120}>The widget gallery<textcolor={255,255,255}>\n<left>Every widget of the "
    "toolkit, on three tabs: Widgets, Text and Dialogs. The back key closes the newest box; with none open "
    "it "
    "asks whether to quit.<p>A link of a help text raises an app-wide event: <ref=\"FINISH PRACTICE\">this "
    "one</ref> raises one that no screen of the gallery hears.";

// The first colour list has spaces around its commas and the second has none, so both spellings go
// through the parser. The Japanese line has no spaces at which it could wrap.
constexpr const char* kMarkup =
    "<textcolor={255 , 220 , 120}>Rocky<textcolor={255,255,255}> says: \"Train hard, fight smart.\" Words "
    "wrap "
    "at the width; a line that cannot is squeezed. Pictures <img=\"data/ui/gold.png\"> sit in the line.\n"
    "Tap <ref=\"the link\" color={120,255,160}>this link</ref> or <button=\"the button\" "
    "width=150>OK</button>\n"
    "日本語の文章は一文字ずつ折り返します。「ボクシング」を選んでください！";

constexpr const char* kStory =
    "<center>Chapter 1\n<left>The gym is quiet before dawn. Old Sato sweeps the ring and watches the door, "
    "waiting for the fighter who promised to come back.\nToday you walk in with your gloves over your "
    "shoulder.<p>\"Took you long enough,\" he says. \"The Street Kings are in town, and they want a "
    "fight.\"\n<center>Win three street fights to face them.";

class SceneGallery final : public lib::SceneEx {
public:
    // The pointers may be null. The fighter views need the model, and the progress views need the
    // game and the cards together; where something is missing the optional stays empty and
    // listsAndPickers queues no page for it.
    SceneGallery(lib::GameGlobal& gg, game::Model* model, game::Game* game,
                 profile::opponent::OpponentCards* cards)
        : SceneEx(gg), model_(model) {
        if (model) fighterViews_.emplace(gg, *model);
        if (game && cards) progressViews_.emplace(gg, *game, *cards);
    }

    void createScene(const platform::SceneEvent&) override {
        auto& v = view();
        lib::newFullScreenBGImage(gg, &v, "data/ui/gallery/backdrop.png");
        auto& d = gg.engine.display();
        // The widgets of the first tab were laid out from the top of the screen: they move below the bars.
        for (double y : {90.0, 0.0, 0.0}) {
            // A widget placed at y 320 on the first page appears at 410 on the screen because of
            // the 90 added here, while positions on the other two pages are screen positions as
            // they stand.
            pages_.push_back(d.newGroup(&v));
            pages_.back()->setY(y);
        }
        // The helpers place and caption add to page_, so it has to be switched before each group
        // of calls. It stays on the third page after this method.
        page_ = pages_[0];
        frames();
        buttons();
        displayWidgets();
        place(lib::newGameButton(gg, "PLAY", [this](lib::GameButton&) { playEffect(); }, {.height = 28}), 250,
              752);
        // The heads-up display, on a sub-screen of its own.
        hud_ = place(lib::newGameButton(gg, "HUD",
                                        [this](lib::GameButton&) {
                                            gg.engine.scenes().gotoScene(
                                                "scene_galleryhud",
                                                platform::SceneOptions{.effect = "slideLeft", .time = 120});
                                        },
                                        {.height = 28}),
                     400, 752);
        page_ = pages_[1];
        texts();
        page_ = pages_[2];
        dialogs();
        textEntry();
        bars();
        showPage(1);
        // Comes last so that the More button lies above the tabs and bars. The extra pages are
        // inserted directly beneath that button and so cover everything added before it.
        listsAndPickers();
    }

    void enterScene(const platform::SceneEvent&) override {
        playEffect();
        // As the home screen does: the newest box takes the back key, and with none the game asks to quit.
        keys_ = gg.engine.input().addKeyListener([this](const platform::KeyEvent& e) {
            // Only the press of the back key is taken. Its release and the other keys answer
            // false, so one stroke cannot close two boxes or open the quit dialog on top of a box
            // it has just closed.
            if (e.key != platform::Key::Back || e.phase != platform::KeyPhase::Down) return false;
            if (!gg.toolkit.backButtonQueue.onListen()) lib::quitdialog::Open(gg);
            return true;
        });
    }

    // The listener captures this and belongs to the time on show; enterScene adds a new one on the
    // next visit.
    void exitScene(const platform::SceneEvent&) override { keys_.cancel(); }

private:
    // Adds to the page that page_ names at the time of the call. The text is handed back so that
    // it can serve as a status line, as answer_ and dialogAnswer_ do.
    std::shared_ptr<platform::Text> caption(const std::string& text, double x, double y, double size = 18) {
        return gg.engine.display().newText(page_.get(), {.text = text, .x = x, .y = y, .fontSize = size});
    }

    // Accepts a widget that has a group as well as a bare display object. The choice is made at
    // compile time: a widget calls place again with its group, and a display object is inserted
    // and positioned. The argument itself is returned, so a call can also initialise a variable,
    // as it does for hud_.
    template <class T>
    T place(T obj, double x, double y) {
        if constexpr (requires { obj->group; }) {
            place(obj->group, x, y);
        } else {
            page_->insert(obj);
            obj->setPosition(x, y);
        }
        return obj;
    }

    // The bars go into the view itself and not into a tab page, so they stay visible when the tabs
    // change.
    void bars() {
        auto& d = gg.engine.display();
        auto title = lib::newTitleLabel(gg, "Widget gallery", lib::InfoAction{std::function<void()>([this] {
                                            lib::tutorialdialog::open(gg, kHelp);
                                        })});
        view().insert(title->group);
        std::vector<lib::TabItem> items;
        for (const char* label : {"Widgets", "Text", "Dialogs"})
            items.push_back(
                {d.newText(nullptr, {.text = label, .font = platform::kSystemFontBold, .fontSize = 28})});
        // The starting tab given here has to agree with the showPage(1) that createScene calls
        // afterwards.
        tabs_ =
            lib::newTabBar(gg, std::move(items), 1, [this](int index, lib::ButtonEx&) -> std::optional<bool> {
                showPage(index);
                return false;
            });
        view().insert(tabs_->group);
        tabs_->group->setY(80);
        tabs_->putNotice(2, "UNLOCKED", true);
        tabs_->putNotice(3, "LIMITEDTIME", true);
    }

    // Tabs count from 1 and pages_ from 0, so index 2 shows pages_[1] and hides the others. An
    // index that matches no tab hides all of them.
    void showPage(int index) {
        for (std::size_t i = 0; i < pages_.size(); ++i)
            pages_[i]->setVisible(static_cast<int>(i) + 1 == index);
    }

    void texts() {
        caption("markup text: colours, quotes, a picture, a link, a button, Japanese", 320, 170, 16);
        auto markup = lib::MarkupText::New(
            gg, kMarkup, {.width = 560, .fontSize = 26, .onLink = [this](const std::string& id) {
                              answer("pressed " + id);
                          }});
        place(markup->group, 40, 190);
        // The height of the wrapped markup is not known in advance, so what follows is placed by
        // its measured lower edge, which requires the markup to be in position already. With an
        // edge at 500 and the page at y 0, the caption lands at 540 and the centred text at 564.
        const double below = markup->group->contentBounds().yMax - page_->y() + 40;
        caption("plain composer, lines centred on one axis", 320, below, 16);
        auto centred = lib::ComposedText::New(
            gg, "The composer wraps plain text, <tags> and all, and can centre every line on its own.",
            {.width = 420, .fontSize = 28, .anchor = ReferencePoint::TopCenter});
        place(centred->group, 320, below + 24);
        answer_ = caption("", 320, 920, 20);
    }

    void answer(const std::string& text) { answer_->setText(text); }

    void dialogs() {
        // One signature for all openers lets a single loop build the buttons. The position is
        // passed to each of them, though only tutorial makes use of it.
        struct Opener {
            const char* label;
            void (SceneGallery::*open)(const platform::Point& from);
        };
        const Opener openers[] = {
            {"Notification", &SceneGallery::notification},
            {"Confirmation", &SceneGallery::confirmation},
            {"Quest", &SceneGallery::quest},
            {"Tutorial", &SceneGallery::tutorial},
            {"Quit", &SceneGallery::quit},
            {"Modal box", &SceneGallery::box},
        };
        caption("ready-made dialogs: tap one", 320, 180, 20);
        for (std::size_t i = 0; i < std::size(openers); ++i) {
            // The remainder picks the column and the quotient the row. Entry 3, Tutorial, has
            // remainder 1 and quotient 1, which gives x 470 and y 370.
            const platform::Point at{170.0 + 300 * (i % 2), 260.0 + 110 * (i / 2)};
            // The member pointer is copied into the callback, since the openers array is local and
            // gone by the time of a tap.
            place(lib::newGameButton(
                      gg, openers[i].label,
                      [this, at, open = openers[i].open](lib::GameButton&) { (this->*open)(at); },
                      {.width = 260}),
                  at.x, at.y);
        }
        dialogAnswer_ = caption("", 320, 620, 22);
    }

    // ---- text entry: the name dialog and the battle's message box ----

    void textEntry() {
        caption("text entry: the on-screen keyboard, or type", 320, 690, 20);
        place(
            lib::newGameButton(gg, "Text dialog", [this](lib::GameButton&) { textDialog(); }, {.width = 260}),
            170, 760);
        place(
            lib::newGameButton(gg, "Message box", [this](lib::GameButton&) { messageBox(); }, {.width = 260}),
            470, 760);
        entryAnswer_ = caption("", 320, 840, 22);
    }

    void textDialog() {
        lib::newTextDialog(gg, "", "Your name", "OK",
                           [this](const std::string& name, lib::TextDialog& dialog) {
                               // An empty name brings the dialog up again instead of closing it,
                               // so it closes from here only once there is something to report.
                               if (name.empty()) return dialog.show();
                               entryAnswer_->setText("name: " + name);
                               dialog.closeSelf();
                           },
                           {.maxTextLength = 16});
    }

    // As the battle's result shows it: the field once the box has opened, gone when it closes.
    void messageBox() {
        auto& d = gg.engine.display();
        auto content = d.newGroup();
        auto message = lib::messagedialog::New(gg);
        content->insert(message->group);
        d.newText(content.get(), {.text = "Message to your opponent", .x = 231, .y = -70, .fontSize = 26});
        // Send sits inside the box and must be built before it, so it asks the link for the box at
        // the tap and not here.
        lib::BoxLink link;
        auto send = lib::newGameButton(gg, "Send", [this, link, message](lib::GameButton&) {
            auto box = link.get();
            // A tap after closing has begun is dropped. Without this, a quick second tap would
            // count another message and read a field that onStartClosing has already dealt with.
            if (!box || box->isAlreadyBeingClosed) return;
            const auto text = message->getText();
            // Sending without a text counts too, and the line then reads, for example, "sent 2:
            // nothing".
            ++sent_;
            entryAnswer_->setText(text ? "sent " + std::to_string(sent_) + ": " + *text
                                       : "sent " + std::to_string(sent_) + ": nothing");
            box->closeSelf();
        });
        content->insert(send->group);
        send->group->setPosition(231, 80);
        lib::ModalDialogBoxOptions o;
        o.onOpened = [message] { message->setVisible(true); };
        o.onStartClosing = [message] { message->onRemoved(); };
        link.set(lib::newModalDialogBox(gg, content, std::move(o)));
    }

    std::shared_ptr<platform::Text> entryAnswer_;
    // Runs on across message boxes, so sending the same text twice still gives two different
    // status lines.
    int sent_ = 0;

    void notification(const platform::Point&) {
        auto text =
            lib::ComposedText::New(gg, "Your training has finished. Your fighter is stronger now.",
                                   {.width = 400, .fontSize = 30, .anchor = ReferencePoint::TopCenter});
        lib::notificationdialog::open(gg, text->group,
                                      [this] { dialogAnswer_->setText("notification: OK"); });
    }

    void confirmation(const platform::Point&) {
        auto text =
            lib::ComposedText::New(gg, "Add Rocky to your rivals?",
                                   {.width = 400, .fontSize = 30, .anchor = ReferencePoint::TopCenter});
        lib::confirmationdialog::open(gg, text->group,
                                      {{"Yes", [this] { dialogAnswer_->setText("confirmation: Yes"); }},
                                       {"No", [this] { dialogAnswer_->setText("confirmation: No"); }}});
    }

    void quest(const platform::Point&) {
        lib::questdialog::open(gg, kStory, [this] { dialogAnswer_->setText("quest: read"); });
    }

    // Hands the centre of the tapped button to the dialog as cx and cy; the title bar opens the
    // same text without them.
    void tutorial(const platform::Point& from) {
        lib::tutorialdialog::open(gg, kHelp, [this] { dialogAnswer_->setText("tutorial: read"); },
                                  {.cx = from.x, .cy = from.y});
    }

    // The same dialog that the back key raises when no box is open.
    void quit(const platform::Point&) { lib::quitdialog::Open(gg); }

    // The frames keep their corners and stretch what lies between. At corners of 40 the two sides
    // need 80, which is more than the 60 of the yellow frame.
    void frames() {
        place(lib::newGraphicFrame(gg, 180, 110, "data/ui/color_box/UI_dialogue_box_blue.png", 128, 128, 40,
                                   40),
              20, 70);
        place(
            lib::newGraphicFrame(gg, 110, 110, "data/ui/color_box/UI_dialogue_box_red.png", 128, 128, 40, 40),
            215, 70);
        // Narrower than its corners: the middle shrinks to nothing.
        place(lib::newGraphicFrame(gg, 60, 110, "data/ui/color_box/UI_dialogue_box_yellow.png", 128, 128, 40,
                                   40),
              340, 70);
        place(lib::newGraphicFrame(gg, 100, 110, "data/ui/color_box/UI_dialogue_box_white.png", 128, 128, 40,
                                   40, platform::Color{160, 255, 160, 255}),
              415, 70);
        place(lib::newGraphicFrameBH(gg, 100, 64, "data/ui/color_box/UI_dialogue_box_blue.png", 128, 128, 32,
                                     32),
              530, 70);
        caption("frames", 110, 192);
        place(lib::newGraphicButton(gg, 240, 50, "data/ui/UI_template/player_name_box.png", 256, 50, 32), 20,
              210);
        caption("name plate", 140, 235);
        place(lib::newGraphicFrame(gg, 160, 60, "data/ui/UI_template/bottom_red_box.png", 168, 130, 32, 32),
              280, 205);
        place(lib::newGraphicFrame(gg, 160, 60, "data/ui/UI_template/bottom_blue_box.png", 168, 130, 32, 32),
              460, 205);
    }

    // The buttons on this page section have no action and are there for their looks. An icon name
    // that UiInfo does not know becomes an empty path instead of stopping the build.
    void buttons() {
        auto& icons = gg.UiInfo;
        place(lib::newGameButton(gg, "OK", nullptr), 70, 320);
        place(
            lib::newGameButton(gg, "Gold", nullptr, {.height = 32, .icon = icons.icon("Gold").value_or("")}),
            215, 320);
        // A long price and a price of zero share one fixed width of 300, so the layout shows how
        // it copes with both.
        place(lib::newGameButton(gg, "Buy", nullptr,
                                 {.height = 28,
                                  .width = 300,
                                  .cost = lib::CostList{{icons.icon("Money").value_or(""), 12345678},
                                                        {icons.icon("Gold").value_or(""), 0}}}),
              475, 320);
        auto off = place(lib::newGameButton(gg, "Off", nullptr), 70, 410);
        off->disable();
        auto held = place(lib::newGameButton(gg, "Held", nullptr), 190, 410);
        // Calls the press handler by hand and stores its answer as a real touch would. No release
        // follows, so the button keeps its pressed look.
        held->isHighlighted = held->onViewEvent(*held, true);
        auto& d = gg.engine.display();
        std::vector<std::shared_ptr<platform::DisplayObject>> states;
        for (const char* stat : {"Boxing", "Karate", "Wrestling"})
            states.push_back(d.newImageRect(nullptr, icons.icon(stat).value_or(""), 56, 56));
        place(lib::newToggleButton(gg, nullptr, states, nullptr, 2), 300, 410);
        place(lib::newDebugButton(gg, "DEBUG", nullptr), 425, 410);
        // Drawn around its own origin: 120 wide from -60 and 44 high from -22. The position given
        // to the button is therefore its middle.
        auto plate = d.newRoundedRect(nullptr, -60, -22, 120, 44, 10);
        plate->setFillColor({40, 110, 60, 255});
        auto classic =
            lib::newButton(gg, {.defaultObject = plate, .text = "Classic", .size = 24, .emboss = true});
        place(classic, 578, 410);
        caption("buttons: plain, icon, cost, disabled, pressed, toggle, debug, classic", 320, 460, 16);

        auto menu = lib::ButtonWithText::New(gg, "data/ui/gallery/sample.png", "MENU", 120, 120, 22, 1);
        place(menu, 80, 550);
        menu->blink(true);
        menu->setHighlight(true);
        auto locked = lib::ButtonWithText::New(gg, "data/ui/gallery/sample.png", "LOCKED", 120, 120, 22, 2);
        place(locked, 210, 550);
        locked->setDisable(true);

        // The handles are kept in windows_ beyond this method. The second window is collapsed
        // straight away, so both states can be seen side by side.
        windows_.push_back(window(310, 490, false));
        windows_.push_back(window(470, 490, true));
        windows_.back()->SetCollapsed(true);
        caption("image buttons, collapsible windows (open, collapsed)", 320, 625, 16);
    }

    std::shared_ptr<lib::CollapsibleWindow> window(double x, double y, bool touchForm) {
        auto& d = gg.engine.display();
        auto content = d.newGroup();
        content->insert(lib::newGraphicFrame(gg, 140, 110, "data/ui/color_box/UI_dialogue_box_white.png", 128,
                                             128, 40, 40));
        auto text = d.newText(content.get(), {.text = "window", .x = 52, .y = 62, .fontSize = 20});
        // Dark, because the frame behind the text is white.
        text->setTextColor({30, 30, 30, 255});
        auto icon = d.newImageRect(nullptr, gg.UiInfo.icon("FPI").value_or(""), 48, 48);
        auto w = lib::newCollapsibleWindow(gg, content, icon, {.bEnableTouchToCollapse = touchForm});
        place(w, x, y);
        return w;
    }

    // Widgets that take a parent are given page_ directly and need at most a position; the others
    // are made without one and go through place.
    void displayWidgets() {
        lib::newTextWithUnderbar(
            gg, page_.get(), "Underlined", 24,
            {.widthLimit = 150, .nLines = 3, .lineColor = platform::Color{255, 220, 60, 255}})
            ->setPosition(20, 650);
        place(lib::newRectWithGradient2V(gg, 0, 0, 120, 60, {40, 40, 160, 255}, {220, 220, 255, 255}, 0.4),
              190, 650);
        place(lib::newImageWithUV(gg, nullptr, "data/ui/gallery/backdrop.png", 420, 150, 160, 90), 410, 680);
        place(lib::newLoadingIcon(gg), 560, 690);
        lib::newRoundRectWithEffect(gg, page_.get(), 30, 730, 100, 30, 8, {80, 160, 80, 255},
                                    {{{255, 255, 255, 255}, 3}, {{40, 90, 40, 255}, 4}});
        caption("underbar, gradient, sprite, spinner, rings", 320, 785, 16);
    }

    void box(const platform::Point&) {
        auto& d = gg.engine.display();
        auto content = d.newGroup();
        d.newText(content.get(), {.text = "Modal dialog box", .fontSize = 26});
        lib::ModalDialogBoxOptions o;
        o.bg_alpha = 0.25;
        o.colorType = "red";
        o.fixedWidth = 420;
        o.center = platform::Point{320, 800};
        o.buttomButtons = {{.icon = gg.UiInfo.icon("Money").value_or(""), .align = "left"},
                           {.icon = gg.UiInfo.icon("Gold").value_or(""), .align = "right"}};
        auto box = lib::newModalDialogBox(gg, content, std::move(o));
        // The box is moved into the scene's view, where playEffect can look up its index and slip
        // the effect in beneath it.
        view().insert(box->group);
        // Only a weak pointer is kept, so the gallery does not hold a closed box in memory.
        box_ = box;
    }

    // ---- lists and pickers ----
    // Two more pages over the first, shown in turn by the button at the top right.

    // The pages behind More stay hidden until it is tapped: they are made in the frames after the first,
    // one a frame, so that opening the gallery does not stall, and all at once if More comes first.
    void listsAndPickers() {
        // Passed to the builders of the fighter, progress and tips pages, which cannot call
        // newPage and header themselves because those are private.
        const auto titledPage = [this](const std::string& title) {
            auto page = newPage();
            header(*page, title);
            return page;
        };
        using Pages = std::vector<std::shared_ptr<Group>>;
        // The order of the queue sets the page numbers: the lists become page 1 and the pickers
        // page 2. showExtraPage relies on that 2 to switch the carousel, so anything queued ahead
        // of the pickers would require a change there. An entry answers a vector because one
        // builder may bring several pages.
        pagesAhead_.push_back([this] { return Pages{listsPage()}; });
        pagesAhead_.push_back([this] { return Pages{pickersPage()}; });
        if (fighterViews_)
            pagesAhead_.push_back([this, titledPage] { return fighterViews_->pages(titledPage); });
        if (progressViews_)
            pagesAhead_.push_back([this, titledPage] { return progressViews_->pages(titledPage); });
        pagesAhead_.push_back([this, titledPage] { return Pages{galleryTipsPage(gg, model_, titledPage)}; });
        more_ = lib::newGameButton(gg, "More",
                                   [this](lib::GameButton&) {
                                       // The remaining pages are made before stepping on, so that
                                       // the count used for wrapping is final. Otherwise an early
                                       // tap could fall back to page 0 too soon. On later taps the
                                       // loop ends at once.
                                       while (makeNextPage()) {}
                                       showExtraPage(extraPage_ + 1);
                                   },
                                   {.height = 24});
        view().insert(more_->group);
        more_->group->setPosition(585, 30);
        // One queue entry is built per frame. The first frame that finds the queue used up ends
        // the subscription, also when More has emptied it in the meantime.
        ahead_ = gg.engine.onEnterFrame([this](double) {
            if (!makeNextPage()) ahead_.cancel();
        });
    }

    // Makes the next page behind More, below the button, hidden; false when there was none to make.
    bool makeNextPage() {
        if (nextAhead_ >= pagesAhead_.size()) return false;
        // The index moves on before the builder runs, so no builder is used twice.
        for (auto& page : pagesAhead_[nextAhead_++]()) {
            // newPage has already put the page on top of the view. Inserting it at the index of
            // the More button moves it just below, so the button stays within reach on each extra
            // page.
            view().insert(view().indexOf(*more_->group).value_or(view().numChildren()), page);
            extraPages_.push_back(page);
        }
        // The page number does not change here; the call hides the page just added and brings the
        // carousel into the matching state.
        showExtraPage(extraPage_);
        return true;
    }

    // Page 0 is the widgets underneath.
    void showExtraPage(int page) {
        // The widgets underneath count as a page too, hence the plus one. With five extra pages,
        // the step after page 5 gives 6 % 6 = 0 and returns to the tabs.
        extraPage_ = page % (static_cast<int>(extraPages_.size()) + 1);
        for (std::size_t i = 0; i < extraPages_.size(); ++i)
            extraPages_[i]->setVisible(extraPage_ == static_cast<int>(i) + 1);
        // Until the pickers page has been built there is no carousel. Afterwards it is enabled on
        // its own page alone, since it goes on existing while hidden.
        if (!carousel_) return;
        if (extraPage_ == 2)
            carousel_->enable();
        else
            carousel_->disable();
    }

    std::shared_ptr<Group> newPage() {
        auto page = gg.engine.display().newGroup(&view());
        lib::newFullScreenBGImage(gg, page.get(), "data/ui/gallery/backdrop.png");
        return page;
    }

    // A band over the top of the page with its title, over anything that scrolls beneath it.
    void header(Group& page, const std::string& title) {
        auto& d = gg.engine.display();
        // The band starts at the true top edge of the screen and its lower edge stays at 70. With
        // a screen origin of -40 the height becomes 110, which ends at 70 again.
        d.newRect(&page, d.screenOriginX(), d.screenOriginY(), d.actualContentWidth(), 70 - d.screenOriginY())
            ->setFillColor({20, 30, 60, 255});
        d.newText(&page, {.text = title, .x = 280, .y = 35, .fontSize = 30});
    }

    std::shared_ptr<platform::Text> status(Group& page, double x, double y, const std::string& text) {
        auto t = gg.engine.display().newText(&page, {.text = text, .x = x, .y = y, .fontSize = 22});
        t->setTextColor({255, 240, 160, 255});
        return t;
    }

    // A row: a plate, its pressed look and a label.
    std::optional<lib::RowContent> row(const std::string& label, double w, double h, platform::Color plate) {
        // The plate is 4 lower than the row, which leaves a gap between neighbours: a row of 74
        // gets a plate of 70. The pressed look has the same size and starts hidden; the list
        // receives both and can switch between them.
        auto& d = gg.engine.display();
        auto g = d.newGroup();
        auto body = d.newRoundedRect(g.get(), 0, 0, w, h - 4, 10);
        body->setFillColor(plate);
        auto over = d.newRoundedRect(g.get(), 0, 0, w, h - 4, 10);
        over->setFillColor({250, 200, 80, 255});
        over->setVisible(false);
        d.newText(g.get(), {.text = label, .x = w / 2, .y = (h - 4) / 2, .fontSize = 24});
        return lib::RowContent{.object = g, .over = over, .defaultObject = body};
    }

    // Gives the array 1 to n as list data; for n below 1 it is empty and not null.
    static nlohmann::json numbers(int n) {
        auto a = nlohmann::json::array();
        for (int i = 1; i <= n; ++i)
            a.push_back(i);
        return a;
    }

    // The returned handler keeps its own copy of the word but looks listStatus_ up at the tap.
    // This allows listsPage to create the lists first and the status text at the end.
    lib::RowRelease tell(const std::string& what) {
        return [this, what](const platform::TouchEvent&, const nlohmann::json& item) {
            listStatus_->setText("tapped: " + what + " " + item.dump());
            return true;
        };
    }

    std::shared_ptr<Group> listsPage() {
        auto& d = gg.engine.display();
        auto page = newPage();
        // The screen list: between the header and the bottom margin, drawn beyond them.
        screenList_ = lib::tableView::newList(
            gg, {.data = numbers(40),
                 .callback =
                     [this](const nlohmann::json& i, lib::ListView&) {
                         return row("Opponent " + i.dump(), 290, 74, {40, 70, 140, 255});
                     },
                 .onRelease = tell("opponent"),
                 .top = 90,
                 .bottom = 60});
        page->insert(screenList_->group);
        screenList_->group->setX(10);
        // Follows the list, because later children are drawn on top and the rows scroll up beneath
        // the band.
        header(*page, "Lists");

        // The clipped list, in a masked window.
        auto window = d.newGroup(page.get());
        window->setPosition(335, 130);
        // The mask is centred on the window of 290 by 360, hence 145 and 180. It is positioned
        // only if it could be set; without it the list is still built, just not clipped.
        if (window->setMask("data/ui/gallery/listwindow.png")) window->setMaskPosition(145, 180);
        d.newRect(window.get(), 0, 0, 290, 360)->setFillColor({0, 0, 0, 110});
        clippedList_ = lib::tableView2::newList(
            gg, {.data = numbers(30),
                 .callback =
                     [this](const nlohmann::json& i, lib::ListView&) {
                         return row("Offer " + i.dump(), 290, 60, {120, 50, 110, 255});
                     },
                 .onRelease = tell("offer"),
                 .bottom = 360});
        window->insert(clippedList_->group);
        // Indices count from 0, so the notices go to the second and fourth rows. This relies on
        // the list having made its rows already and on the data holding at least four items.
        clippedList_->rows()[1]->putNotice("UNLOCKED");
        clippedList_->rows()[3]->putNotice("LIMITEDTIME");
        caption("clipped list", 480, 105, *page);

        dropDown_ = lib::dropdownlist::New(gg, 290, {"All", "Battles", "Friends", "Messages"},
                                           [this](const std::string& text) {
                                               // The status text is made further down, so the check
                                               // covers a choice reported before it exists. Its
                                               // first text, "chosen: All", names the first entry
                                               // of the list.
                                               if (listStatus_) listStatus_->setText("chosen: " + text);
                                           });
        page->insert(dropDown_->group);
        dropDown_->group->setPosition(335, 540);
        caption("drop-down", 480, 585, *page);
        listStatus_ = status(*page, 480, 640, "chosen: All");
        return page;
    }

    std::shared_ptr<Group> pickersPage() {
        auto& d = gg.engine.display();
        auto page = newPage();
        std::vector<std::shared_ptr<platform::DisplayObject>> cards;
        const std::array<const char*, 5> stats{"Boxing", "KungFu", "Wrestling", "Jujutsu", "Karate"};
        for (std::size_t i = 0; i < stats.size(); ++i) {
            auto card = d.newGroup();
            // The red part rises by 30 from card to card, from 70 on the first to 190 on the
            // fifth, so neighbouring cards can be told apart.
            d.newRoundedRect(card.get(), 0, 0, 200, 300, 18)->setFillColor({70 + 30.0 * i, 90, 160, 255});
            d.newImageRect(card.get(), gg.UiInfo.icon(stats[i]).value_or(""), 120, 120)
                ->setPosition(100, 120);
            d.newText(card.get(),
                      {.text = "Fighter " + std::to_string(i + 1), .x = 100, .y = 250, .fontSize = 26});
            cards.push_back(card);
        }
        // The statuses come first, so that the pickers' first choices reach them.
        auto carouselStatus = status(*page, 320, 525, "");
        auto drumStatus = status(*page, 320, 860, "");
        // Both callbacks hold the status text through a copied shared pointer and do not use the
        // scene. Dragging writes "front" and choosing writes "picked" into the same line.
        carousel_ = lib::coverflow::New(
            gg, page.get(), cards,
            [=](int i) { carouselStatus->setText("front: Fighter " + std::to_string(i)); },
            [=](int i) { carouselStatus->setText("picked: Fighter " + std::to_string(i)); }, 2);
        carousel_->group->setY(470);
        caption("carousel: drag, flick, tap the front", 320, 492, *page);
        drum_ = lib::drumroll::New(
            gg, page.get(), {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
            [=](int i) { drumStatus->setText("drum: " + std::to_string(i)); },
            [=](int i) { drumStatus->setText("drum picked: " + std::to_string(i)); }, 3);
        drum_->group->setY(680);
        caption("drum: drag, flick, tap the middle", 320, 800, *page);
        header(*page, "Pickers"); // over the carousel's shades
        return page;
    }

    // For the extra pages, which are not page_: while they are being built, page_ still names the
    // third tab.
    void caption(const std::string& text, double x, double y, Group& page) {
        gg.engine.display().newText(&page, {.text = text, .x = x, .y = y, .fontSize = 18});
    }

    // Page k of the More button is extraPages_[k - 1], as page 0 stands for the tabs.
    std::vector<std::shared_ptr<Group>> extraPages_;
    // Entries stay here after they have run. nextAhead_ separates those already used from those
    // still waiting.
    std::vector<std::function<std::vector<std::shared_ptr<Group>>()>> pagesAhead_;
    std::size_t nextAhead_ = 0;
    platform::Subscription ahead_;
    // Not owned and possibly null; it is handed to the tips page as it is.
    game::Model* model_ = nullptr;
    std::optional<GalleryFighterViews> fighterViews_;
    std::optional<GalleryProgressViews> progressViews_;
    int extraPage_ = 0;
    std::shared_ptr<lib::GameButton> more_;
    std::shared_ptr<lib::GameButton> hud_;
    std::shared_ptr<lib::ListView> screenList_, clippedList_;
    std::shared_ptr<lib::DropDownList> dropDown_;
    // Null until the pickers page has been built, which showExtraPage has to allow for.
    std::shared_ptr<lib::Coverflow> carousel_;
    std::shared_ptr<lib::DrumRoll> drum_;
    std::shared_ptr<platform::Text> listStatus_;

    // The quest-cleared effect over the widgets, below the box; PLAY starts it again.
    void playEffect() {
        // The running effect is taken off first, so repeated taps on PLAY do not stack several of
        // them. If the new one cannot be made, the reason goes to the console and no effect is
        // shown.
        if (effect_) effect_->removeSelf();
        auto made = lib::AnimationWithSound::New(gg, "complete", "coin1");
        effect_ = made.value;
        if (!effect_) {
            gg.console.print(made.error);
            return;
        }
        // The insertion point is the index of an open modal box, or that of the tab bar when there
        // is none. If neither is in the view, the effect goes on top. The tab bar must exist by
        // now, which holds because createScene has finished before a scene is entered.
        auto box = box_.lock();
        // Over the widgets, below the bars and any box.
        const auto below =
            box && !box->isGone() ? view().indexOf(*box->group) : view().indexOf(*tabs_->group);
        view().insert(below.value_or(view().numChildren()), effect_->sprite());
    }

    platform::Subscription keys_;
    std::shared_ptr<lib::AnimationWithSound> effect_;
    std::vector<std::shared_ptr<lib::CollapsibleWindow>> windows_;
    std::vector<std::shared_ptr<Group>> pages_;
    // The target of place and caption while the tabs are being built; it does not tell which tab
    // is showing.
    std::shared_ptr<Group> page_;
    std::shared_ptr<lib::TabBar> tabs_;
    std::shared_ptr<platform::Text> answer_;
    std::shared_ptr<platform::Text> dialogAnswer_;
    std::weak_ptr<lib::ModalDialogBox> box_;
};

} // namespace

// The factory keeps the bare pointers and the reference to gg and uses them whenever the scene is
// created, so what they point to must outlive the registration. Null is accepted for the model,
// the game and the cards, and merely leaves out the pages that need them. Registering has to come
// first, because gotoScene finds the scene by its name.
void showGallery(lib::GameGlobal& gg, game::Model* model, game::Game* game,
                 profile::opponent::OpponentCards* cards) {
    auto& scenes = gg.engine.scenes();
    scenes.registerScene("scene_gallery", [&gg, model, game, cards] {
        return std::make_unique<SceneGallery>(gg, model, game, cards);
    });
    scenes.gotoScene("scene_gallery");
}

} // namespace app
