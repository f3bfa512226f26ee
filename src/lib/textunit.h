#pragma once

// What the markup text and the plain composer share: the character classifier, their two tokenisers and the
// line-and-page layout. Nothing here touches the display, so it can be tested and fuzzed on its own; the
// two text modules make the display objects and place them where the layout says.

#include "platform/geometry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

// Whether the next ASCII double quote opens a quotation or closes one; every text starts outside.
enum class QuoteState { Outside, Inside };

// The markup text keeps a word with a right single quotation mark inside ("don’t") as one word; the
// composer makes the mark a unit of its own that never begins a line.
enum class ApostropheRule { JoinsWord, OwnUnit };

// One character of a text.
struct CharUnit {
    std::string_view text; // its bytes; empty for a byte that begins no valid character (then skipped)
    std::size_t next = 0;  // where the next character begins
    bool joinable = true;  // joins the word being read
    bool breakable = true; // may begin a new line
};

// Classifies the character that begins at byte pos (0-based, below text.size()). Accented Latin and the
// like join words as ASCII letters do; each CJK character is a unit of its own that may begin a line; the
// punctuation that must not begin a line, and a closing quote, are units of their own that never do. A lead
// byte whose character is cut short or has a bad continuation byte is skipped alone.
CharUnit nextCharUnit(std::string_view text, std::size_t pos, QuoteState& quote, ApostropheRule rule);

// One element of the token stream, in text order.
struct TextUnit {
    enum class Type {
        Text,    // a word, a wide character, a punctuation mark or a closing quote
        Space,   // one blank (the markup text), or a run of blanks (the composer)
        Crlf,    // a line feed
        NewPage, // the tag p
        Center,  // alignment marks
        Left,
        Image,  // the tag img
        Word,   // a piece of a link label
        Button, // the tag button
    };
    Type type = Type::Text;
    // Text and Word: what is shown; Image: the picture's path; Button: the label's localisation key.
    std::string text;
    bool breakable = true; // Text only; every other unit joins the line it meets
    // Text: the text colour, absent for the default; Word: the link colour.
    std::optional<platform::Color> color;
    // Image: the width it is scaled to (absent: the font size high); Button: its width.
    std::optional<double> width;
    // The link or button id: present on every unit of a link label and on a button.
    std::optional<std::string> link;

    friend bool operator==(const TextUnit&, const TextUnit&) = default;
};

// The markup language: blanks, line feeds and the tags p, center, left, img="path" [width=N],
// textcolor={r, g, b}, ref="id" [color={r, g, b}]>label</ref> and button="id" [width=N]>key</button>. A
// tag whose attribute lacks its closing quote or brace, a colour of fewer than three numbers and a link or
// button without its closing tag are dropped like unknown tags; a "<" with no ">" after it is an ordinary
// character. Colour channels stop at 255.
std::vector<TextUnit> tokenizeMarkup(std::string_view text);
// Plain text: words, blanks (one unit per run) and line feeds; "<" and ">" are ordinary characters.
std::vector<TextUnit> tokenizePlain(std::string_view text);

// A text unit that would pass the right edge begins a new line, when it may and the line holds something.
inline bool wrapsBefore(std::optional<double> width, double lineWidth, double x, double unitWidth,
                        bool breakable) {
    return width && lineWidth > 0 && breakable && x + unitWidth > *width;
}

// One thing to lay out: a unit with its displayed size, or a mark.
struct LayoutItem {
    enum class Kind { Unit, Space, LineFeed, NewPage, Center, Left };
    Kind kind = Kind::Unit;
    double width = 0; // Unit: its size; Space: how far it moves the pen
    double height = 0;
    bool breakable = true;
};

struct LayoutRules {
    std::optional<double> width;     // no wrapping and no squeezing when absent
    std::optional<double> maxHeight; // one page when absent
    double emptyLine = 20;           // how far an empty line moves down (the font size)
    // Units of a line: centred on one axis (the markup text), or sharing their top edge (the composer).
    bool centreUnits = true;
    // The page test adds the line to the page's content height (the markup text), or to the running y,
    // empty lines included (the composer).
    bool pageByContent = true;
    // The point of each line's box placed at (0, y), as fractions of its width and height.
    platform::Point anchor{0, 0};
};

struct PlacedUnit {
    std::size_t item = 0; // index into the items
    double left = 0;      // the unit's box in its line, before the line is squeezed
    double top = 0;
};

struct LaidLine {
    std::vector<PlacedUnit> units;
    platform::Bounds box; // of its units, in its own coordinates
    double xScale = 1;    // below 1 when squeezed to the width
    double x = 0;         // where the line's origin goes in its page
    double y = 0;
};

struct LaidPage {
    std::vector<LaidLine> lines;
};

// Wraps the items into lines and pages. Lines wider than the width are squeezed to it; lines after a Center
// mark are centred on half the widest line of all pages. A page ends at NewPage (kept even when empty) and
// when the next line would pass maxHeight; a line taller than a page gets a page of its own rather than an
// empty one before it. An empty last page is dropped.
std::vector<LaidPage> layOutUnits(const std::vector<LayoutItem>& items, const LayoutRules& rules);

} // namespace lib
