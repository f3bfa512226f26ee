#pragma once

// The widget kit: frames and basic display widgets (ui.cpp), buttons (ui_buttons.cpp) and the modal dialog
// box with its cover stack (ui_modaldialogbox.cpp). Sizes are content pixels; every maker puts what it
// makes on top of the display unless it takes a parent, and the caller moves it where it belongs. Widgets
// live as long as their display group: removing the group releases them.

#include "lib/backbuttonqueue.h"
#include "lib/keyboard.h"
#include "lib/toolkit.h"
#include "platform/display.h"
#include "platform/handle.h"
#include "platform/nativetextfield.h"
#include "platform/timers.h"
#include "platform/tweens.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace lib {

class GameGlobal;
using platform::Color;

// ---- frames and basic display widgets ----

// A nine-piece frame of width by height, cut from an image of imageW by imageH in pieces of cornerW by
// cornerH: corners keep their size, edges stretch along their length, the centre both ways. Top-left corner
// at its origin.
std::shared_ptr<platform::Group> newGraphicFrame(GameGlobal& gg, double width, double height,
                                                 const std::string& path, int imageW, int imageH, int cornerW,
                                                 int cornerH, std::optional<Color> tint = {});
// The same frame without its top row, as a tab hanging under a box.
std::shared_ptr<platform::Group> newGraphicFrameBH(GameGlobal& gg, double width, double height,
                                                   const std::string& path, int imageW, int imageH,
                                                   int cornerW, int cornerH, std::optional<Color> tint = {});
// A three-piece image (caps capW wide and a stretched middle) of width by height. Top-left at its origin.
std::shared_ptr<platform::Group> newGraphicButton(GameGlobal& gg, double width, double height,
                                                  const std::string& path, int imageW, int imageH, int capW);
// Tints every piece of a frame.
void setFillColor(platform::Group& frame, Color tint);

// The rectangle (u, v, w, h) of an image, kept inside the image, referenced by its centre.
std::shared_ptr<platform::Image> newImageWithUV(GameGlobal& gg, platform::Group* parent,
                                                const std::string& path, double u, double v, double w,
                                                double h);
// The picture cut evenly on the two sides that stick out and stretched over the whole screen.
std::shared_ptr<platform::Image> newFullScreenBGImage(GameGlobal& gg, platform::Group* parent,
                                                      const std::string& path);
// The loading spinner, centred on the content area; it turns for 100 minutes.
std::shared_ptr<platform::Group> newLoadingIcon(GameGlobal& gg);
// The spinner's curves of opacity and horizontal scale over the milliseconds t.
double easeRot(double t, double d, double b, double c);
double easeScaleX(double t, double d, double b, double c);

struct TextWithUnderbarOptions {
    std::string font = platform::kSystemFont;
    std::optional<double> widthLimit;
    std::optional<Color> textColor;
    int nLines = 1;
    std::optional<Color> lineColor;
};
// A text by its top-left corner at (0, 0) with nLines lines of 2 pixels under it, 4 pixels apart.
std::shared_ptr<platform::Group> newTextWithUnderbar(GameGlobal& gg, platform::Group* parent,
                                                     const std::string& text, double size,
                                                     const TextWithUnderbarOptions& options = {});
// Two gradient rectangles: colourA to colourB over h x ratio, then back to colourA. x and y are not applied.
std::shared_ptr<platform::Group> newRectWithGradient2V(GameGlobal& gg, double x, double y, double w, double h,
                                                       Color colourA, Color colourB, double ratio);
struct RoundRectStroke {
    Color color;
    double width = 1;
};
// A filled rounded rectangle with rings around it, each grown outwards by 0.8 of the ring before it.
std::shared_ptr<platform::Group> newRoundRectWithEffect(GameGlobal& gg, platform::Group* parent, double x,
                                                        double y, double w, double h, double radius,
                                                        Color fill,
                                                        const std::vector<RoundRectStroke>& strokes,
                                                        std::optional<platform::BlendMode> blendMode = {});

// Moves the object so that the point of its box, as shown in its parent, lands at (x, y); its reference
// point stays as it is.
void placeBox(platform::DisplayObject& object, platform::ReferencePoint point, double x, double y);
// The box of the object as shown in its parent (scale and rotation applied).
platform::Bounds shownBox(const platform::DisplayObject& object);
// Whether the touch lies on the object's box in content coordinates.
bool touchInside(const platform::DisplayObject& object, const platform::TouchEvent& e);
// Puts the object into the group, centred on x = 0, gap pixels under what the group already shows (at
// y = 0 in an empty group): the way a dialog's content is laid out from the top down.
void stackBelow(platform::Group& group, const std::shared_ptr<platform::DisplayObject>& object, double gap);

// Alpha 1 of 255: practically invisible, yet a cover of it takes every touch.
inline constexpr Color kTouchBlockerColor{0, 0, 0, 1};
// A rectangle over the whole screen, letterbox bands included, that swallows every touch.
std::shared_ptr<platform::Rect> newScreenCover(platform::Display& display, platform::Group* parent,
                                               Color color);

void SetNativeActivityIndicator(GameGlobal& gg, bool on);
bool GetNativeActivityIndicatorMode(const GameGlobal& gg);

// ---- buttons ----

// A press callback that may answer whether to keep the press look; one that answers nothing keeps nothing.
template <class T>
class KeepFn {
public:
    KeepFn() = default;
    KeepFn(std::nullptr_t) {}
    template <class F>
    requires std::invocable<F&, T&> &&(!std::is_same_v<std::decay_t<F>, KeepFn>)KeepFn(F f) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, T&>>)
            fn_ = [f = std::move(f)](T& t) mutable {
                f(t);
                return false;
            };
        else
            fn_ = [f = std::move(f)](T& t) mutable { return static_cast<bool>(f(t)); };
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    bool operator()(T& t) const { return fn_ && fn_(t); }

private:
    std::function<bool(T&)> fn_;
};

class ButtonEx;
// A look: called with true when a press starts and false when it ends without keeping the look; for the
// disabled look with true by disable and false by enable. The result is kept in isHighlighted.
using ButtonLook = std::function<bool(ButtonEx& button, bool on)>;

// Press looks.
struct ButtonViewEvent {
    static bool NoEffect(ButtonEx& button, bool pressed);
    // Opacity 0.5 while pressed.
    static bool LowerAlha(ButtonEx& button, bool pressed);
    // Moved right and down by 7.5 % of its size while pressed.
    static bool OffsetPosition(ButtonEx& button, bool pressed);
};
// Disabled looks.
struct ButtonDisabledEvent {
    static bool LowerAlha(ButtonEx& button, bool disabled);
};

struct ButtonExParams {
    ButtonLook onViewEvent; // ButtonViewEvent::LowerAlha when empty
    ButtonLook onDisabled;  // ButtonDisabledEvent::LowerAlha when empty
};

// Any display object made pressable: it takes the touch focus when a press starts on it, loses the press for
// good when the touch leaves it, and calls onRelease when the touch ends on it.
class ButtonEx : public std::enable_shared_from_this<ButtonEx> {
public:
    ButtonEx(GameGlobal& gg, std::shared_ptr<platform::DisplayObject> obj, ButtonExParams params,
             KeepFn<ButtonEx> onRelease);
    virtual ~ButtonEx();
    ButtonEx(const ButtonEx&) = delete;
    ButtonEx& operator=(const ButtonEx&) = delete;

    // The button's own group, which holds the wrapped object and listens to touches.
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::DisplayObject> obj;
    ButtonExParams params;
    ButtonLook onViewEvent;
    ButtonLook onDisabled;
    bool isFocus = false;
    bool isHighlighted = false;

    // Stops listening (the display objects stay).
    void Delete();
    void disable();
    void enable();
    bool isListening() const { return listener_ != 0; }

    // OffsetPosition's record of where the button moved.
    std::optional<platform::Point> offsetMoved;

protected:
    GameGlobal& gg_;
    KeepFn<ButtonEx> onRelease_;

private:
    bool onTouch(const platform::TouchEvent& e);
    void dropFocus();
    int listener_ = 0;
    int touchId_ = 0;
};

// Makes the object pressable; the object goes into the button's group at its present position.
std::shared_ptr<ButtonEx> newButtonEx(GameGlobal& gg, std::shared_ptr<platform::DisplayObject> object,
                                      ButtonExParams params, KeepFn<ButtonEx> onRelease);

// One price of a button: a currency icon (UiInfo) and an amount; a price of 0 is not shown.
struct CostEntry {
    std::string icon;
    double price = 0;
};
using CostList = std::vector<CostEntry>;

// The face of a button: icon, label, cost icon and cost text on one centre line, centred on its origin,
// texts squeezed when the whole is wider than the room.
class ButtonFace {
public:
    ButtonFace(GameGlobal& gg, const std::string& label, const std::string& icon,
               const std::optional<CostList>& cost, double maxWidth, double size);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Group> iconGraphic;
    std::shared_ptr<platform::Text> label;
    std::shared_ptr<platform::Group> costIcon;
    std::shared_ptr<platform::Text> costText;

    void align(std::optional<double> maxWidth = {});
    void updateLabel(const std::string& text, double maxWidth, double size);
    void updateIcon(const std::string& path, double maxWidth, double size);
    // Writes the price in the short form, which abbreviates large amounts.
    void updateCost(const CostList& cost, double maxWidth, double size);

private:
    void makeCost(const CostList& cost, double size, bool inFull);
    GameGlobal& gg_;
};

struct GameButtonOptions {
    std::optional<double> height; // 40: the size of the texts and icons
    std::optional<double> width;  // the face's width plus 48
    std::string icon;
    std::optional<CostList> cost;
    std::optional<double> buttonMarginHeigh; // 24
    std::optional<double> buttonMarginX;     // 0: the face's offset from the centre
};

// The standard button: a stretchable button image with a face, a pressed image and a disable mask.
class GameButton final : public ButtonEx {
public:
    GameButton(GameGlobal& gg, const std::string& label, KeepFn<GameButton> onPress,
               GameButtonOptions options);

    std::shared_ptr<ButtonFace> buttonFace;
    std::shared_ptr<platform::Rect> disableMask;
    std::shared_ptr<platform::Group> bg;  // the normal image
    std::shared_ptr<platform::Group> alt; // the pressed image
    GameButtonOptions options;

    // A button made without a label gets one.
    void setText(const std::string& text);
    void setIcon(const std::string& path);
    void setCost(const CostList& cost);
    double buttonWidth() const { return width_; }
    double buttonHeight() const { return height_; }

private:
    double size() const { return options.height.value_or(40); }
    KeepFn<GameButton> onPress_;
    double width_ = 0;
    double height_ = 0;
};

std::shared_ptr<GameButton> newGameButton(GameGlobal& gg, const std::string& label,
                                          KeepFn<GameButton> onPress, GameButtonOptions options = {});

// Shows one of its objects at a time and moves on by one on every release.
class ToggleButton final : public ButtonEx {
public:
    using ChangeFn = std::function<void(ToggleButton& button, int index)>;
    ToggleButton(GameGlobal& gg, std::shared_ptr<platform::DisplayObject> wrapped, ChangeFn onChange);

    std::vector<std::shared_ptr<platform::DisplayObject>> aListOfObj;
    int nItemSelected = 0; // from 1
    // Selects that position, or the next one (then telling onChange); 0 or less wraps to the last, one
    // beyond the last to the first.
    void selectNext(std::optional<int> index = {});

private:
    ChangeFn onChange_;
};

std::shared_ptr<ToggleButton> newToggleButton(GameGlobal& gg,
                                              std::shared_ptr<platform::DisplayObject> baseObject,
                                              std::vector<std::shared_ptr<platform::DisplayObject>> objects,
                                              ToggleButton::ChangeFn onChange,
                                              std::optional<int> startIndex = {});

// The debug menu's button: a text of size 40 on a ringed frame.
class DebugButton final : public ButtonEx {
public:
    DebugButton(GameGlobal& gg, std::shared_ptr<platform::Group> face, std::shared_ptr<platform::Text> label,
                KeepFn<DebugButton> onPress);
    std::shared_ptr<platform::Text> label;
    void setText(const std::string& text) { label->setText(text); }

private:
    KeepFn<DebugButton> onPress_;
};

std::shared_ptr<DebugButton> newDebugButton(GameGlobal& gg, const std::string& label,
                                            KeepFn<DebugButton> onPress);
// Five rounded rectangles nested 2 pixels apart, from black through colourA to colourB.
std::shared_ptr<platform::Group> newDebugFrameForButton(GameGlobal& gg, double width, double height,
                                                        Color colourA, Color colourB);

struct ButtonWithFrameOptions {
    std::optional<double> w; // the object's width plus 16
    std::optional<double> h; // the object's height plus 8
    std::optional<double> obj_x;
};
// An object on a green debug frame, made pressable.
std::shared_ptr<ButtonEx> newButtonWithFrame(GameGlobal& gg, std::shared_ptr<platform::DisplayObject> object,
                                             ButtonWithFrameOptions options, KeepFn<ButtonEx> onRelease);

// The classic two-image button.
struct ButtonEvent {
    std::string phase; // "press" or "release"
    std::string id;
};
struct ButtonParams {
    std::shared_ptr<platform::DisplayObject> defaultObject; // `default`
    std::shared_ptr<platform::DisplayObject> over;
    std::string text;
    double size = 20;
    std::string font = platform::kSystemFontBold;
    Color textColor{255, 255, 255, 255};
    double offset = 0;
    bool emboss = false;
    std::function<void(const ButtonEvent&)> onPress;
    std::function<void(const ButtonEvent&)> onRelease;
    std::function<void(const ButtonEvent&)> onEvent;
    double x = 0;
    double y = 0;
    std::string id;
};
class Button {
public:
    Button(GameGlobal& gg, ButtonParams params);
    std::shared_ptr<platform::Group> group;
    ButtonParams params;
    std::vector<std::shared_ptr<platform::Text>> texts; // the text, then its highlight and shadow copies
    void setText(const std::string& text);

private:
    bool onTouch(const platform::TouchEvent& e);
    void showOver(bool over);
    GameGlobal& gg_;
    bool held_ = false;
};
std::shared_ptr<Button> newButton(GameGlobal& gg, ButtonParams params);

// A window that shrinks into its own button and grows back out of it.
struct CollapsibleWindowParams {
    double alphaWhenCollapsed = 0.3;
    // A touch held 500 ms collapses the window and a shorter one reports "onPressed"; otherwise a minimize
    // button does it.
    bool bEnableTouchToCollapse = false;
};
class CollapsibleWindow : public std::enable_shared_from_this<CollapsibleWindow> {
public:
    static constexpr double kAnimationMs = 133;
    static constexpr double kHoldToCollapseMs = 500;
    // "beginMin", "endMin", "beginMax", "endMax", "onPressed".
    using Listener = std::function<void(CollapsibleWindow& window, const std::string& phase)>;

    CollapsibleWindow(GameGlobal& gg, CollapsibleWindowParams params, Listener listener);

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Group> frame;
    std::shared_ptr<ButtonEx> maxButton;
    std::shared_ptr<ButtonEx> miniButton; // the button form only
    CollapsibleWindowParams params;
    bool bOnMinimizing = false;
    bool bOnMaximing = false;
    double orgY = 0;

    void SetCollapsed(bool collapsed);
    bool IsCollapsed() const;

private:
    friend std::shared_ptr<CollapsibleWindow> newCollapsibleWindow(GameGlobal&,
                                                                   std::shared_ptr<platform::DisplayObject>,
                                                                   std::shared_ptr<platform::DisplayObject>,
                                                                   CollapsibleWindowParams, Listener);
    void collapse();
    void expand();
    bool onFrameTouch(const platform::TouchEvent& e);
    void tell(const char* phase);
    GameGlobal& gg_;
    Listener listener_;
    bool held_ = false;
    platform::TimerHandle holdTimer_;
    std::vector<platform::TweenHandle> tweens_;
    std::vector<platform::TimerHandle> timers_;
};

std::shared_ptr<CollapsibleWindow>
newCollapsibleWindow(GameGlobal& gg, std::shared_ptr<platform::DisplayObject> content,
                     std::shared_ptr<platform::DisplayObject> maxButtonObject,
                     CollapsibleWindowParams params = {}, CollapsibleWindow::Listener listener = {});

// ---- the modal dialog box ----

// An icon button hanging under the box's frame.
struct BottomButtonInfo {
    std::string icon;
    std::function<void(GameButton& target)> onSelected;
    // Runs for every bottom button when the box is built, after any of them is pressed, and on forceUpdate.
    std::function<void(GameButton& target)> onUpdate;
    std::string align; // "left", "center", anything else: right
};

// The values the frame group is tweened from when the box opens, or to when it closes.
struct BoxAnimation {
    platform::TweenProps props{.xScale = 0.1, .yScale = 0.1, .alpha = 0};
    double time = 160;
};

struct ContentPlacement {
    platform::ReferencePoint referencePoint = platform::ReferencePoint::Center;
    double dx = 0; // from the frame's centre
    double dy = 0;
};

struct ModalDialogBoxOptions {
    std::string colorType = "blue"; // data/ui/color_box/UI_dialogue_box_<colorType>.png
    std::optional<Color> tintingColor;
    std::optional<double> fixedWidth;  // content width + 64
    std::optional<double> fixedHeight; // content height + 64
    double bg_alpha = 0.75;
    ContentPlacement content;
    std::optional<platform::Point> center; // of the frame group, in place of the screen's centre
    BoxAnimation animOpeningParams;
    BoxAnimation animClosingParams;
    // The box grows out of this point and shrinks back into it.
    std::optional<platform::Point> animationCenter;
    bool bDisableCancelButton = false;
    // Whether the back key may close the box; making the close button sets it.
    bool bCloseWithPhysicalButton = false;
    // Asked when the back key closes the box; true keeps it open (the caller closes it itself).
    std::function<bool()> onPhysicalButtonPressed;
    bool bEnableCancelWithBGMask = false;
    bool bEnableCancelWithFrame = false;
    std::vector<BottomButtonInfo> buttomButtons;
    std::function<void()> onOpened;
    std::function<void()> onStartClosing;
    std::function<void()> onClosed;
    std::function<void(const OverlayEvent&)> onOverlay;
    // An app-wide event on which the box closes itself.
    std::string eventToClose;
    bool bPerformGCWhenClosed = false;
    // The content's closing(): runs before the closing animation (dialogs disable their buttons there).
    std::function<void()> closing;
};

// The name of a modal dialog box's group in the display tree, by which a screen can tell the box from its
// content.
inline constexpr const char* kModalDialogBoxName = "modalDialogBox";
// The modal dialog boxes in a tree (not those inside another), and with `shownOnly` only those under no
// hidden group: what a person sees.
std::vector<std::shared_ptr<platform::DisplayObject>> modalDialogBoxesIn(const platform::Group& root,
                                                                         bool shownOnly);

// The one modal box behind every dialog: a dark background over the whole screen, a frame sized to the
// content, an optional close button and bottom buttons, a zoom-and-fade opening and closing, an entry in the
// back-key queue and in the cover stack. It counts in bModalDialogBoxOpend from its making until it is gone.
// Its registrations are released when its closing ends, or when its group is removed first (with a scene's
// view, for instance).
class ModalDialogBox final : public BackButtonListener, public std::enable_shared_from_this<ModalDialogBox> {
public:
    ModalDialogBox(GameGlobal& gg, ModalDialogBoxOptions options, std::function<void()> onCancel);
    ~ModalDialogBox() override;

    std::shared_ptr<platform::Group> group;
    int id = 0;
    std::shared_ptr<platform::Group> frameGroup;
    std::shared_ptr<platform::Group> frame;
    std::shared_ptr<platform::Image> closeButton;
    std::vector<std::shared_ptr<GameButton>> bottomButtons;
    bool bPerformGCWhenClosed = false;
    // Whether the back key closes the box now: false while it opens and from the moment it starts closing.
    bool bCloseWithPhysicalButton = false;
    bool isAlreadyBeingClosed = false;

    // Starts closing; onClose runs after the box is gone. A second call only says so on the console.
    void closeSelf(std::function<void()> onClose = {});
    void forceUpdate();
    // The bottom button at that position, from 1; null outside.
    GameButton* getBottomButton(int index);
    bool _physicalBackButtonPressed() override;

    const ModalDialogBoxOptions& options() const { return options_; }
    bool isGone() const { return gone_; }

private:
    friend std::shared_ptr<ModalDialogBox> newModalDialogBox(GameGlobal&, std::shared_ptr<platform::Group>,
                                                             ModalDialogBoxOptions, std::function<void()>);
    void build(const std::shared_ptr<platform::Group>& content);
    void makeBottomButtons(double frameW, double frameH);
    void makeCloseButton(double frameW);
    bool onCloseButtonTouch(const platform::TouchEvent& e);
    void finishClosing(const std::function<void()>& onClose);
    void leaveBackQueue();
    void releaseRegistrations();
    Toolkit* toolkit() const; // none once the toolkit has gone

    GameGlobal& gg_;
    std::weak_ptr<void> toolkitAlive_;
    ModalDialogBoxOptions options_;
    std::function<void()> onCancel_;
    bool queued_ = false;
    bool finishing_ = false;
    bool gone_ = false; // its registrations are released: it has closed, or its group went first
    bool closeHeld_ = false;
    std::shared_ptr<platform::Rect> openingBlocker_;
    platform::TweenHandle tween_;
    platform::TimerHandle armBackKey_;
    platform::Subscription eventToClose_;
};

std::shared_ptr<ModalDialogBox> newModalDialogBox(GameGlobal& gg, std::shared_ptr<platform::Group> content,
                                                  ModalDialogBoxOptions options = {},
                                                  std::function<void()> onCancel = {});

// A dark cover over the whole screen with the loading icon, over everything, that swallows every touch and
// the back key while it lives.
class BusyCover final : public BackButtonListener {
public:
    static std::shared_ptr<BusyCover> show(GameGlobal& gg);
    explicit BusyCover(GameGlobal& gg);
    ~BusyCover() override;
    bool _physicalBackButtonPressed() override { return true; }

    std::shared_ptr<platform::Group> group;

private:
    GameGlobal& gg_;
};

// Hands a box to callbacks that are made before it (its buttons, its content): set it once the box exists.
class BoxLink {
public:
    void set(const std::shared_ptr<ModalDialogBox>& box) { *box_ = box; }
    std::shared_ptr<ModalDialogBox> get() const { return box_->lock(); }
    // Closes the box, when it is still there, and runs onClose once it has closed.
    void close(std::function<void()> onClose = {}) const {
        if (auto box = box_->lock()) box->closeSelf(std::move(onClose));
    }

private:
    std::shared_ptr<std::weak_ptr<ModalDialogBox>> box_ = std::make_shared<std::weak_ptr<ModalDialogBox>>();
};

// ---- text fields and the text dialog ----

// What a text field tells its listener: "began" (editing starts), "editing" (the text changed from oldText
// to text), "submitted" (the player pressed return; text is the field's text) and, from a native field,
// "ended" (editing stopped).
struct TextFieldEvent {
    std::string phase;
    std::string oldText;
    std::string text;
};

class TextField;
using TextFieldListener = std::function<void(TextField& field, const TextFieldEvent& event)>;

// One line of text entry: the phone's own field, or a field the app draws and the on-screen keyboard (and a
// desktop's keyboard) types into. Callers do not care which one they got.
class TextField {
public:
    virtual ~TextField() = default;
    virtual std::string getText() const = 0;
    // As the program sets it: no edit is reported.
    virtual void setText(const std::string& text) = 0;
    // Starts editing: the platform's keyboard, or the on-screen keyboard.
    virtual void setFocus() = 0;
    virtual void loseFocus() = 0;
    // Ends editing and removes the field.
    virtual void closeSelf() = 0;
    virtual bool isSimulated() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Moves the field's centre there, in content coordinates.
    virtual void setCenter(platform::Point centre) = 0;
    virtual platform::Point center() const = 0;
    virtual void setTextColor(Color color) = 0;
};

// The look of a field the app draws.
struct SimulatedFieldStyle {
    double size = 20;
    std::string font = platform::kSystemFontBold;
    Color textColor{0, 0, 0, 255};
    Color frameColor{255, 255, 255, 255};
    Color strokeColor{0, 0, 0, 255};
    std::string align = "center"; // "left", "right", anything else centred
    // A text box: the text wraps at the width and the frame takes the height given.
    std::optional<double> boxHeight;
};

// The field the app draws: a frame with the text, clipped to the frame, typed into with the on-screen
// keyboard. It keeps the text it shows.
class SimulatedTextField final : public TextField,
                                 public KeyboardField,
                                 public std::enable_shared_from_this<SimulatedTextField> {
public:
    // At (x, y) of w: the text's top at y, the whole centred on (x, y) once made.
    static std::shared_ptr<SimulatedTextField> make(GameGlobal& gg, double x, double y, double w,
                                                    SimulatedFieldStyle style, const std::string& text,
                                                    TextFieldListener listener);
    SimulatedTextField(GameGlobal& gg, SimulatedFieldStyle style, TextFieldListener listener);
    ~SimulatedTextField() override;

    // Referenced by its centre.
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Text> labelText;
    std::shared_ptr<platform::Rect> rect;
    const SimulatedFieldStyle& style() const { return style_; }
    // Whether the on-screen keyboard edits this field now.
    bool hasKeyboard() const;

    std::string getText() const override { return text_; }
    void setText(const std::string& text) override { setText(text, false); }
    // fromKeyboard: what was typed, reported as an edit; otherwise an open keyboard takes the text over.
    void setText(const std::string& text, bool fromKeyboard) override;
    void setFocus() override;
    void loseFocus() override;
    void closeSelf() override;
    bool isSimulated() const override { return true; }
    void setVisible(bool visible) override { group->setVisible(visible); }
    bool isVisible() const override { return group->isVisible(); }
    void setCenter(platform::Point centre) override { group->setPosition(centre.x, centre.y); }
    platform::Point center() const override { return {group->x(), group->y()}; }
    void setTextColor(Color color) override;
    void setRectColor(double r, double g, double b);

    // What the keyboard reads.
    const std::string& text() const override { return text_; }
    double fontSize() const override { return style_.size; }
    platform::DisplayObject& displayObject() override { return *group; }
    double labelWidth() const override { return labelText->width(); }
    int fieldId() const override { return id_; }

private:
    void build(double x, double y, double w, const std::string& text);
    void align();
    bool onTouch(const platform::TouchEvent& e);
    void tell(const TextFieldEvent& event);

    GameGlobal& gg_;
    SimulatedFieldStyle style_;
    TextFieldListener listener_;
    std::string text_;
    int id_ = 0;
    double x_ = 0, w_ = 0;
    platform::Subscription submit_;
};

// A one-line field at (x, y), w wide: the native field (80 high whatever h is; (x, y) its top-left corner)
// where the platform has one, else the simulated field (size + 16 high, centred on (x, y)). inputType:
// "email", "default".
std::shared_ptr<TextField> newTextFieldEx(GameGlobal& gg, double x, double y, double w, double h,
                                          const std::string& inputType, const std::string& align, double size,
                                          const std::string& text, TextFieldListener listener);
// The multi-line form: the platform's text box, or a simulated box of w by h with white text on a dark
// frame.
std::shared_ptr<TextField> newTextBoxEx(GameGlobal& gg, double x, double y, double w, double h,
                                        const std::string& inputType, const std::string& align, double size,
                                        const std::string& text, TextFieldListener listener);

struct TextDialogOptions {
    // In bytes; a change that makes the text longer (and longer than before) is undone.
    std::optional<std::size_t> maxTextLength;
    // The close button and the back key close the box without submitting.
    bool bEnableCancel = false;
};

// A modal box asking for one line of text, with a title and a submit button.
class TextDialog : public std::enable_shared_from_this<TextDialog> {
public:
    std::shared_ptr<ModalDialogBox> box;
    std::shared_ptr<platform::Group> content;
    std::shared_ptr<GameButton> button;
    // Over the box while the keyboard is up: the first tap beside the field only puts the keyboard away, one
    // on the button puts it away and presses the button.
    std::shared_ptr<platform::Rect> touchCover;
    // Made once the box has opened.
    std::shared_ptr<TextField> field;

    // Makes the field when it does not exist yet, gives it the focus and shows it (again, after an error).
    void show();
    void closeSelf(std::function<void()> onClose = {}) { box->closeSelf(std::move(onClose)); }

private:
    friend std::shared_ptr<TextDialog> newTextDialog(GameGlobal&, const std::string&, const std::string&,
                                                     const std::string&,
                                                     std::function<void(const std::string&, TextDialog&)>,
                                                     TextDialogOptions);
    explicit TextDialog(GameGlobal& gg) : gg_(gg) {}
    void onField(TextField& field, const TextFieldEvent& e);
    void dismissKeyboard();

    GameGlobal& gg_;
    std::string defaultText_;
    TextDialogOptions options_;
};

// The dialog does not close itself on submit: onSubmit closes it, or shows an error and calls show later.
// Callers pass localised title and button texts.
std::shared_ptr<TextDialog>
newTextDialog(GameGlobal& gg, const std::string& defaultText, const std::string& title,
              const std::string& buttonLabel,
              std::function<void(const std::string& text, TextDialog& dialog)> onSubmit,
              TextDialogOptions options = {});

// ---- title bar, tab bar and badges ----

// What a help button does: a localisation key, whose text opens in the tutorial dialog, or the caller's call.
using InfoAction = std::variant<std::string, std::function<void()>>;

struct TitleLabel {
    std::shared_ptr<platform::Group> group;
    std::shared_ptr<platform::Group> infoButton;          // when one was made
    std::shared_ptr<platform::DisplayObject> rightObject; // when placed instead of a help button
    std::shared_ptr<platform::Text> shadow;
    std::shared_ptr<platform::Text> text;
    double room = 0; // the width the title may take before it is squeezed
};

// The bar at the top of a sub-screen: the title (callers localise it) and, at its right, the help button
// made from info, or else the caller's rightObject. A key whose text is empty gives neither. The group is
// referenced by its top centre and stands at x = 320; the caller sets its y (sub-screens put it under the
// header). It swallows every touch on it.
std::shared_ptr<TitleLabel> newTitleLabel(GameGlobal& gg, const std::string& title,
                                          std::optional<InfoAction> info = std::nullopt,
                                          std::shared_ptr<platform::DisplayObject> rightObject = nullptr);

// A pulsing badge: the picture by its top-left corner at the group's origin, growing to 1.2 times its size
// and back about its centre once a second for as long as it is shown. The badge modules of pane/ make them.
std::shared_ptr<platform::Group> newBadge(GameGlobal& gg, const std::string& path);
// The badge of a notice kind on tabs and list rows: "LIMITEDTIME" or "UNLOCKED"; none for any other kind.
std::shared_ptr<platform::Group> newNoticeBadge(GameGlobal& gg, const std::string& kind);

struct TabItem {
    std::shared_ptr<platform::DisplayObject> object; // a label or an icon
    bool bNoMask = false;                            // never darkened
};

class TabBar : public std::enable_shared_from_this<TabBar> {
public:
    static constexpr double kMinHeight = 69;
    static constexpr Color kMaskColor{0, 0, 0, 160};
    static constexpr Color kFillerTint{100, 100, 100, 255};

    struct Tab {
        std::shared_ptr<platform::Group> group;
        std::shared_ptr<platform::Image> box; // the background
        std::shared_ptr<platform::DisplayObject> item;
        std::shared_ptr<platform::Rect> mask; // the darkening cover; none with bNoMask
        std::shared_ptr<platform::Group> notice;
        std::optional<std::string> currentnotice;
        std::shared_ptr<ButtonEx> button; // the pressable wrapper
        int _index = 0;                   // from 1
    };

    explicit TabBar(GameGlobal& gg) : gg_(gg) {}

    std::shared_ptr<platform::Group> group;
    std::vector<Tab> tabs;
    std::shared_ptr<platform::Image> filler; // the grey rest of a last row that is not full
    std::shared_ptr<platform::Rect> disableMask;

    // on true shows the badge of the kind ("LIMITEDTIME", "UNLOCKED"; any other kind is recorded and shows
    // none) at the tab's top-right corner, unless that kind is shown already; false removes it. Index from 1.
    void putNotice(int index, const std::string& kind, bool on);
    // Darkens every tab but this one.
    void SetActiveItem(int index);
    platform::DisplayObject* GetItem(int index);
    // A disabled bar swallows every touch on any of its tabs.
    void disable();
    void enable();

private:
    friend class TabBarMaker;
    Tab* tab(int index);
    GameGlobal& gg_;
};

// Called on a release on a tab with its index (from 1) and its pressable wrapper. The tab becomes active
// (with the sound "menu") only when the answer is exactly false; true or no answer leaves the tabs as they
// are, for the screen to decide.
using TabSelect = std::function<std::optional<bool>(int index, ButtonEx& tab)>;

struct TabBarOptions {
    std::optional<int> nItemsInRow; // all in one row when absent
};

// One tab per item, rows of equal tabs across the whole screen width, letterbox bands included; the bar's
// origin is the content area's top-left corner. Starts enabled with activeIndex active.
std::shared_ptr<TabBar> newTabBar(GameGlobal& gg, std::vector<TabItem> items, int activeIndex,
                                  TabSelect onSelect = {}, TabBarOptions options = {});

} // namespace lib
