#include "lib/textunit.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lib {

namespace {

using Type = TextUnit::Type;

// The bytes of the character whose lead byte is at pos, or 0 when none begins there or it is cut short.
std::size_t charLength(std::string_view s, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    const std::size_t n = lead < 128   ? 1
                          : lead < 192 ? 0
                          : lead < 224 ? 2
                          : lead < 240 ? 3
                          : lead < 248 ? 4
                          : lead < 252 ? 5
                          : lead < 254 ? 6
                                       : 0;
    if (n == 0 || pos + n > s.size()) return 0;
    for (std::size_t k = pos + 1; k < pos + n; ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 0;
    return n;
}

// Marks that never begin a line.
constexpr std::array<std::string_view, 11> kPunctuation = {"。", "、", "」", "！", "，", ".",
                                                           ",",  "!",  "?",  ":",  ";"};
constexpr std::string_view kApostrophe = "’";

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A run of decimal digits from pos, stopping at limit rather than overflowing; pos moves past the run.
double readDigits(std::string_view s, std::size_t& pos, double limit) {
    double value = 0;
    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos)
        value = std::min(limit, value * 10 + (s[pos] - '0'));
    return value;
}

constexpr double kMaxLength = 100000; // content pixels: more than any screen, far from overflowing

// The first run of digits after "width=" in the attribute text.
std::optional<double> widthAttribute(std::string_view attrs) {
    const auto at = attrs.find("width=");
    if (at == std::string_view::npos) return std::nullopt;
    auto pos = attrs.find_first_of("0123456789", at);
    if (pos == std::string_view::npos) return std::nullopt;
    return readDigits(attrs, pos, kMaxLength);
}

// Red, green and blue from the digit runs of the text, each at most 255; none for fewer than three.
std::optional<platform::Color> colorOf(std::string_view digits) {
    std::array<double, 3> c{};
    std::size_t n = 0, pos = 0;
    while (n < 3 && (pos = digits.find_first_of("0123456789", pos)) != std::string_view::npos)
        c[n++] = readDigits(digits, pos, 255);
    if (n < 3) return std::nullopt;
    return platform::Color{c[0], c[1], c[2], 255};
}

// The text after the prefix up to the closing character, inside the tag's body; none when it is not closed.
std::optional<std::string_view> enclosed(std::string_view body, std::string_view prefix, char close,
                                         std::size_t* end = nullptr) {
    const auto stop = body.find(close, prefix.size());
    if (stop == std::string_view::npos) return std::nullopt;
    if (end) *end = stop + 1;
    return body.substr(prefix.size(), stop - prefix.size());
}

// The valid characters of a text; the bytes that begin none are dropped.
std::string validText(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = charLength(s, i);
        if (n) out.append(s.substr(i, n));
        i += n ? n : 1;
    }
    return out;
}

// Reads characters into words: a joinable character joins the word being read, any other ends it and is a
// unit of its own.
class WordReader {
public:
    WordReader(std::vector<TextUnit>& out, ApostropheRule rule) : out_(out), rule_(rule) {}

    // Reads the character at i in the colour (absent: the default); answers where the next one begins.
    std::size_t read(std::string_view s, std::size_t i, const std::optional<platform::Color>& color) {
        const CharUnit ch = nextCharUnit(s, i, quote_, rule_);
        if (ch.text.empty()) return ch.next;
        if (ch.joinable) {
            word_ += ch.text;
        } else {
            flush(color);
            out_.push_back({.type = Type::Text,
                            .text = std::string(ch.text),
                            .breakable = ch.breakable,
                            .color = color});
        }
        return ch.next;
    }
    void flush(const std::optional<platform::Color>& color) {
        if (!word_.empty())
            out_.push_back({.type = Type::Text, .text = std::exchange(word_, {}), .color = color});
    }

private:
    std::vector<TextUnit>& out_;
    ApostropheRule rule_;
    std::string word_;
    QuoteState quote_ = QuoteState::Outside;
};

class MarkupReader {
public:
    explicit MarkupReader(std::string_view s) : s_(s) {}

    std::vector<TextUnit> read() {
        std::size_t i = 0;
        while (i < s_.size()) {
            const char c = s_[i];
            if (c == ' ' || c == '\n') {
                flush();
                add({.type = c == ' ' ? Type::Space : Type::Crlf});
                ++i;
                continue;
            }
            if (c == '<') {
                if (const auto close = s_.find('>', i + 1); close != std::string_view::npos) {
                    flush();
                    i = tag(s_.substr(i + 1, close - i - 1), close + 1);
                    continue;
                }
            }
            i = words_.read(s_, i, color_);
        }
        flush();
        return std::move(out_);
    }

private:
    void add(TextUnit u) { out_.push_back(std::move(u)); }
    void flush() { words_.flush(color_); }

    // Reads the tag whose body is given; answers where reading goes on (after the tag's ">" unless the tag
    // spans a label).
    std::size_t tag(std::string_view body, std::size_t after) {
        if (body == "p") add({.type = Type::NewPage});
        if (body == "center") add({.type = Type::Center});
        if (body == "left") add({.type = Type::Left});
        if (startsWith(body, "img=\"")) image(body, std::nullopt);
        if (startsWith(body, "textcolor={")) textColor(body);
        if (startsWith(body, "ref=\"")) return link(body, after);
        if (startsWith(body, "button=\"")) return button(body, after);
        return after; // anything else is dropped
    }

    void image(std::string_view body, const std::optional<std::string>& link) {
        std::size_t end = 0;
        const auto path = enclosed(body, "img=\"", '"', &end);
        if (!path) return;
        // Inside a link label a picture is always a line high.
        const auto width = link ? std::nullopt : widthAttribute(body.substr(end));
        add({.type = Type::Image, .text = validText(*path), .width = width, .link = link});
    }

    void textColor(std::string_view body) {
        if (const auto digits = enclosed(body, "textcolor={", '}'))
            if (const auto c = colorOf(*digits)) color_ = c;
    }

    // The label runs to the closing tag; without one the tag is dropped and its label read as plain text.
    std::optional<std::pair<std::string_view, std::size_t>> label(std::size_t after,
                                                                  std::string_view closing) {
        const auto end = s_.find(closing, after);
        if (end == std::string_view::npos) return std::nullopt;
        return std::pair{s_.substr(after, end - after), end + closing.size()};
    }

    std::size_t link(std::string_view body, std::size_t after) {
        std::size_t end = 0;
        const auto id = enclosed(body, "ref=\"", '"', &end);
        const auto text = label(after, "</ref>");
        if (!id || !text) return after;
        platform::Color linkColor{128, 128, 255, 255};
        const auto rest = body.substr(end);
        if (const auto at = rest.find("color={"); at != std::string_view::npos)
            if (const auto digits = enclosed(rest.substr(at), "color={", '}'))
                linkColor = colorOf(*digits).value_or(linkColor);
        linkText(text->first, std::string(*id), linkColor);
        return text->second;
    }

    // A label is cut only at tags and line feeds: a run of words with their blanks is one piece.
    void linkText(std::string_view s, const std::string& id, platform::Color linkColor) {
        std::string piece;
        auto flushPiece = [&] {
            if (!piece.empty())
                add({.type = Type::Word,
                     .text = validText(std::exchange(piece, {})),
                     .color = linkColor,
                     .link = id});
        };
        std::size_t i = 0;
        while (i < s.size()) {
            const auto close = s[i] == '<' ? s.find('>', i + 1) : std::string_view::npos;
            if (s[i] == '\n') {
                flushPiece();
                add({.type = Type::Crlf, .link = id});
                ++i;
            } else if (close != std::string_view::npos) {
                flushPiece();
                linkTag(s.substr(i + 1, close - i - 1), id);
                i = close + 1;
            } else {
                piece += s[i++];
            }
        }
        flushPiece();
    }

    void linkTag(std::string_view body, const std::string& id) {
        if (body == "p") add({.type = Type::NewPage, .link = id});
        if (body == "center") add({.type = Type::Center, .link = id});
        if (body == "left") add({.type = Type::Left, .link = id});
        if (startsWith(body, "img=\"")) image(body, id);
        // Colours the plain text after the link, not the label.
        if (startsWith(body, "textcolor={")) textColor(body);
    }

    std::size_t button(std::string_view body, std::size_t after) {
        std::size_t end = 0;
        const auto id = enclosed(body, "button=\"", '"', &end);
        const auto text = label(after, "</button>");
        if (!id || !text) return after;
        add({.type = Type::Button,
             .text = validText(text->first),
             .width = widthAttribute(body.substr(end)),
             .link = std::string(*id)});
        return text->second;
    }

    std::string_view s_;
    std::vector<TextUnit> out_;
    WordReader words_{out_, ApostropheRule::JoinsWord};
    std::optional<platform::Color> color_;
};

// ---- layout ----

class Layouter {
public:
    Layouter(const std::vector<LayoutItem>& items, const LayoutRules& rules) : items_(items), rules_(rules) {}

    std::vector<LaidPage> run() {
        for (std::size_t i = 0; i < items_.size(); ++i)
            take(i);
        if (lineWidth() > 0) {
            pageTest();
            closeLine();
        }
        if (!page_.lines.empty()) closePage();
        centreLines();
        return std::move(pages_);
    }

private:
    void take(std::size_t i) {
        const LayoutItem& it = items_[i];
        using Kind = LayoutItem::Kind;
        switch (it.kind) {
        case Kind::Unit: unit(i, it); break;
        case Kind::Space: x_ += it.width; break;
        case Kind::LineFeed:
            pageTest();
            if (lineWidth() > 0) {
                closeLine();
            } else {
                y_ += rules_.emptyLine;
                x_ = 0;
            }
            break;
        case Kind::Center:
        case Kind::Left:
            pageTest();
            if (lineWidth() > 0) closeLine();
            centre_ = it.kind == Kind::Center;
            break;
        case Kind::NewPage:
            if (!line_.units.empty()) {
                pageTest();
                closeLine();
            }
            closePage();
            break;
        }
    }

    void unit(std::size_t i, const LayoutItem& it) {
        if (wrapsBefore(rules_.width, lineWidth(), x_, it.width, it.breakable)) {
            pageTest();
            closeLine();
        }
        const double top = rules_.centreUnits ? -it.height / 2 : 0;
        const platform::Bounds box{x_, top, x_ + it.width, top + it.height};
        line_.box = line_.units.empty() ? box : line_.box.united(box);
        line_.units.push_back({i, x_, top});
        x_ += it.width;
    }

    double lineWidth() const { return line_.units.empty() ? 0 : line_.box.width(); }

    void pageTest() {
        // An empty page stays: a line taller than a page then has that page to itself.
        if (!rules_.maxHeight || page_.lines.empty() || line_.units.empty()) return;
        const double used = rules_.pageByContent ? pageBottom_ - pageTop_ : y_;
        if (used + line_.box.height() > *rules_.maxHeight) closePage();
    }

    void closeLine() {
        if (line_.units.empty()) return;
        LaidLine& l = line_;
        const double w = l.box.width(), h = l.box.height();
        if (rules_.width && w > *rules_.width) l.xScale = *rules_.width / w;
        l.x = -(l.box.xMin + rules_.anchor.x * w) * l.xScale;
        l.y = y_ - (l.box.yMin + rules_.anchor.y * h);
        const double top = l.y + l.box.yMin;
        pageTop_ = page_.lines.empty() ? top : std::min(pageTop_, top);
        pageBottom_ = page_.lines.empty() ? top + h : std::max(pageBottom_, top + h);
        y_ += h;
        if (centre_) centred_.push_back({pages_.size(), page_.lines.size()});
        page_.lines.push_back(std::exchange(line_, {}));
        x_ = 0;
    }

    void closePage() {
        pages_.push_back(std::exchange(page_, {}));
        y_ = 0;
    }

    // Centred lines share one axis across pages: half the widest line of the whole text.
    void centreLines() {
        double widest = 0;
        for (const auto& p : pages_)
            for (const auto& l : p.lines)
                widest = std::max(widest, l.box.width() * l.xScale);
        for (const auto& [p, n] : centred_) {
            LaidLine& l = pages_[p].lines[n];
            l.x = widest / 2 - (l.box.xMin + l.box.width() / 2) * l.xScale;
        }
    }

    const std::vector<LayoutItem>& items_;
    const LayoutRules& rules_;
    std::vector<LaidPage> pages_;
    LaidPage page_;
    LaidLine line_;
    double x_ = 0, y_ = 0;
    double pageTop_ = 0, pageBottom_ = 0;
    bool centre_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> centred_;
};

} // namespace

CharUnit nextCharUnit(std::string_view text, std::size_t pos, QuoteState& quote, ApostropheRule rule) {
    const std::size_t n = charLength(text, pos);
    if (n == 0) return {.text = {}, .next = pos + 1};
    CharUnit c{.text = text.substr(pos, n), .next = pos + n};
    if (n == 2) return c;
    c.joinable = n == 1;
    if (c.text == "\"") {
        const bool opening = quote == QuoteState::Outside;
        c.joinable = c.breakable = opening;
        quote = opening ? QuoteState::Inside : QuoteState::Outside;
    }
    if (std::find(kPunctuation.begin(), kPunctuation.end(), c.text) != kPunctuation.end())
        c.joinable = c.breakable = false;
    if (c.text == kApostrophe) {
        c.joinable = rule == ApostropheRule::JoinsWord;
        c.breakable = c.joinable;
    }
    return c;
}

std::vector<TextUnit> tokenizeMarkup(std::string_view text) {
    return MarkupReader(text).read();
}

std::vector<TextUnit> tokenizePlain(std::string_view text) {
    std::vector<TextUnit> out;
    WordReader words(out, ApostropheRule::OwnUnit);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            words.flush(std::nullopt);
            out.push_back({.type = Type::Crlf});
            ++i;
        } else if (text[i] == ' ') {
            words.flush(std::nullopt);
            out.push_back({.type = Type::Space});
            i = std::min(text.size(), text.find_first_not_of(' ', i));
        } else {
            i = words.read(text, i, std::nullopt);
        }
    }
    words.flush(std::nullopt);
    return out;
}

std::vector<LaidPage> layOutUnits(const std::vector<LayoutItem>& items, const LayoutRules& rules) {
    return Layouter(items, rules).run();
}

} // namespace lib
