#pragma once

// Plain text (no markup) wrapped into lines and pages, for descriptions, notices and questions in dialogs. It
// shares the markup text's character classifier and wrapping rule; blanks, unit placement, line alignment
// and the page test differ (see ComposedText::New).

#include "platform/display.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

class GameGlobal;

struct ComposedTextOptions {
    double width = 0;                // the widest a line may be
    std::optional<double> maxHeight; // the tallest a page may be; one page when absent
    std::string font = platform::kSystemFont;
    double fontSize = 20; // also the advance of an empty line; a run of blanks is a third of it
    // The point of each line's box placed at (0, y): TopCenter centres every line on x = 0.
    platform::ReferencePoint anchor = platform::ReferencePoint::TopLeft;
};

class ComposedText {
public:
    // None for an empty text; a text of blanks and line feeds only gives one without pages. Units of a line
    // share their top edge; a page ends when the running y, empty lines included, and the next line would
    // pass maxHeight. The result lives as long as its group.
    static std::shared_ptr<ComposedText> New(GameGlobal& gg, std::string_view text,
                                             ComposedTextOptions options);

    // One group per page, in order; only the first is visible.
    std::shared_ptr<platform::Group> group;
    std::vector<std::shared_ptr<platform::Group>> page;
};

} // namespace lib
