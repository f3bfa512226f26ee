#pragma once

// Prose with markup (lib/textunit.h has the language) laid out into a drawable MarkupText: words wrapped to a
// width, lines squeezed to fit it, pages cut at a height, lines left-aligned or centred, inline pictures,
// underlined links and inline buttons. The text renderer of every dialog and pop-up that shows prose.

#include "lib/textunit.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

class GameGlobal;

struct MarkupTextOptions {
    std::optional<double> width;     // the widest a line may be; no wrapping and no squeezing when absent
    std::optional<double> maxHeight; // the tallest a page may be; one page when absent
    std::string font = platform::kSystemFont;
    // The text size; also the height of a picture without width=, the side of the missing-picture mark and
    // the advance of an empty line.
    double fontSize = 20;
    // Called with the id when a link is tapped or a button pressed. Without it links are inert.
    std::function<void(const std::string& id)> onLink;
};

class MarkupText : public std::enable_shared_from_this<MarkupText> {
public:
    static constexpr double kSpace = 10;
    static constexpr platform::Color kLinkHighlight{0, 0, 0, 128};

    // None when nothing with a width results (an empty text, blanks and line feeds only, unknown tags only).
    // Pictures come from the resource directory, else from the downloaded content; any other path, or a
    // picture that cannot be loaded, shows the missing-picture mark. The result lives as long as its group.
    static std::shared_ptr<MarkupText> New(GameGlobal& gg, std::string_view text,
                                           MarkupTextOptions options = {});

    // One group per page, in order; only the first is visible. Owners page by setting their visibility.
    std::shared_ptr<platform::Group> group;
    std::vector<std::shared_ptr<platform::Group>> page;
    // The highlight over the link piece being pressed.
    std::shared_ptr<platform::Rect> mask;

    explicit MarkupText(GameGlobal& gg) : gg_(gg) {}

private:
    std::shared_ptr<platform::DisplayObject> makeUnit(const TextUnit& unit, const MarkupTextOptions& o);
    std::shared_ptr<platform::DisplayObject> makeImage(const TextUnit& unit, double fontSize);
    std::shared_ptr<platform::DisplayObject> placeholder(double fontSize);
    std::shared_ptr<platform::DisplayObject> linkPiece(const TextUnit& unit, const MarkupTextOptions& o);
    void listen(const std::shared_ptr<platform::DisplayObject>& piece, const std::string& id);
    bool onLinkTouch(platform::DisplayObject& piece, const std::string& id, const platform::TouchEvent& e);
    void removeHighlight();

    GameGlobal& gg_;
    std::function<void(const std::string&)> onLink_;
    platform::DisplayObject* pressed_ = nullptr;
};

// What the plain composer shares with the markup text: one text unit's object, and the page and line
// groups that hold the objects where the layout put them (pages after the first hidden).
std::shared_ptr<platform::Text> newTextUnit(platform::Display& display, const std::string& text,
                                            const std::string& font, double fontSize,
                                            std::optional<platform::Color> color);
std::vector<std::shared_ptr<platform::Group>>
buildPages(platform::Display& display, platform::Group& parent, const std::vector<LaidPage>& pages,
           const std::vector<std::shared_ptr<platform::DisplayObject>>& objects);

} // namespace lib
