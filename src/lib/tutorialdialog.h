#pragma once

#include "lib/markuptext.h"
#include "lib/ui.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

// The content of the two paged dialogs (this one and the quest dialog): a markup text 512 wide in pages of
// 512 at size 40, shown a page at a time, with the OK/forward and back buttons under the box.
class PagedContent : public std::enable_shared_from_this<PagedContent> {
public:
    static constexpr double kTextWidth = 512; // 0.8 of the content width
    static constexpr double kFontSize = 40;

    // contents is none when the text has nothing to show.
    static std::shared_ptr<PagedContent> New(GameGlobal& gg, std::string_view text,
                                             std::function<void(const std::string& id)> onLink);

    std::shared_ptr<MarkupText> contents;
    int currentPage = 1;
    int pageCount() const;
    // One page back with the sound "menu"; false on the first page.
    bool rewind();
    // One page on with the sound "menu"; nothing on the last page.
    void forward();
    // The right button walks forward and, on the last page, closes the box with "decide" and then runs
    // onClosed; the left one walks back and is disabled on the first page. For the box's buttomButtons.
    std::vector<BottomButtonInfo> bottomButtons(const BoxLink& box, std::function<void()> onClosed);

    explicit PagedContent(GameGlobal& gg) : gg_(gg) {}

private:
    void show();
    GameGlobal& gg_;
};

namespace tutorialdialog {

struct Options {
    std::string colorType = "red";
    // With both, the box grows out of this point and shrinks back into it; else from the screen's centre.
    std::optional<double> cx;
    std::optional<double> cy;
};

// Help and tutorial text in pages, 600 wide, without a close button (the back key leaves it open). A tap on
// a link or a press of a button of the text raises the app-wide event named by its id, if that name is one
// of the toolkit's tutorialLinkEvents, and leaves the dialog open. A text with nothing to show opens nothing
// and runs onClosed at once. The box is returned so that the tutorial engine can close it.
std::shared_ptr<ModalDialogBox> open(GameGlobal& gg, std::string_view text,
                                     std::function<void()> onClosed = {}, Options options = {});

} // namespace tutorialdialog

} // namespace lib
