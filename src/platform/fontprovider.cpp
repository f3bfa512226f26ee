/*
 * Measures text and breaks it into lines. layoutText cuts the text at newlines and hands each
 * paragraph to LineBreaker, which measures growing lines with the FontProvider and appends each
 * finished line and its width to the shared TextLayout; the totals are taken last.
 * FixedFontProvider works out widths from the font size and the kind of code point alone.
 */
#include "platform/fontprovider.h"

namespace platform {

// Needs pos < s.size() and moves pos on by at least one byte, so loops over malformed text still
// end. The bytes E2 82 AC start as 2, become 0x82 and end as 0x20AC.
char32_t decodeUtf8(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    // C0 and C1 are left out because they could only start overlong forms, and F4 is the last lead
    // byte that Unicode's range needs.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++pos; // ASCII, or a byte that cannot start a sequence
        return lead;
    }
    for (int i = 1; i <= extra; ++i) {
        // A sequence cut short or broken gives its lead byte as the value and skips only that
        // byte; decoding resumes at the next one.
        if (pos + i >= s.size() || (byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return lead;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += 1 + extra;
    return cp;
}

// Both ends of each range belong to it: U+4E00 is wide, while "A" is narrow.
bool isWideCodePoint(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

double FixedFontProvider::lineWidth(std::string_view utf8, const FontSpec& font) {
    // At size 20 a narrow code point takes 10, or 11 in bold, and a wide one 20 in either.
    const double narrow = font.size * (font.name == kSystemFontBold ? 0.55 : 0.5);
    double w = 0;
    for (std::size_t pos = 0; pos < utf8.size();)
        w += isWideCodePoint(decodeUtf8(utf8, pos)) ? font.size : narrow;
    return w;
}

namespace {

// Holds references only, so it must not outlive the call that made it.
struct LineBreaker {
    FontProvider& fonts;
    const FontSpec& font;
    double wrapWidth;
    TextLayout& out;

    void emit(std::string line) {
        // The width is measured before the line is moved away, and both lists grow together, so
        // widths[i] belongs to lines[i].
        out.widths.push_back(fonts.lineWidth(line, font));
        out.lines.push_back(std::move(line));
    }

    // Where the run of narrow, unbreakable code points from pos ends.
    static std::size_t wordEnd(std::string_view text, std::size_t pos) {
        while (pos < text.size()) {
            std::size_t next = pos;
            const char32_t cp = decodeUtf8(text, next);
            // pos has not yet moved past this code point, so a space or wide one at the start
            // gives back pos unchanged and the caller takes a single step.
            if (cp == U' ' || isWideCodePoint(cp)) break;
            pos = next;
        }
        return pos;
    }

    // Splits a paragraph (no "\n") greedily into lines no wider than wrapWidth. A line grows a code point at
    // a time; a whole word that fits is taken at once, since a line only grows wider as it grows longer.
    void paragraph(std::string_view text) {
        // A width of zero or less turns wrapping off and keeps the paragraph's spaces as they are.
        if (wrapWidth <= 0) {
            emit(std::string(text));
            return;
        }
        std::string line;
        std::size_t lastBreak = std::string::npos; // position in line after which a break may fall
        for (std::size_t pos = 0; pos < text.size();) {
            if (const std::size_t end = wordEnd(text, pos); end > pos && !line.empty()) {
                std::string whole = line + std::string(text.substr(pos, end - pos));
                if (fonts.lineWidth(whole, font) <= wrapWidth) {
                    line = std::move(whole);
                    pos = end;
                    continue;
                }
            }
            const std::size_t start = pos;
            const char32_t cp = decodeUtf8(text, pos);
            const std::string_view piece = text.substr(start, pos - start);
            if (cp == U' ' && line.empty()) continue; // no leading space on a wrapped line
            std::string candidate = line + std::string(piece);
            // A space never forces a break, so it may hang over the edge until it is trimmed. The
            // first code point of a line is taken even when it is too wide, or the loop could
            // never place it.
            if (!line.empty() && cp != U' ' && fonts.lineWidth(candidate, font) > wrapWidth) {
                // At 5 per letter and a width of 20, "ab cd" grows to "ab c"; the d would make 25,
                // so "ab" is emitted and "c" carried over to become "cd".
                if (lastBreak != std::string::npos && lastBreak > 0) {
                    std::string rest = line.substr(lastBreak);
                    std::string head = line.substr(0, lastBreak);
                    while (!head.empty() && head.back() == ' ')
                        head.pop_back();
                    emit(std::move(head));
                    std::size_t trim = 0;
                    while (trim < rest.size() && rest[trim] == ' ')
                        ++trim;
                    line = rest.substr(trim);
                } else {
                    // With no place to break, an overlong word is cut before the code point that
                    // did not fit.
                    emit(std::move(line));
                    line.clear();
                }
                // The old position belonged to the line just emitted.
                lastBreak = std::string::npos;
                candidate = line + std::string(piece);
            }
            line = std::move(candidate);
            if (cp == U' ' || isWideCodePoint(cp)) lastBreak = line.size();
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        // Runs even when nothing is left, so an empty paragraph still takes up a line.
        emit(std::move(line));
    }
};

} // namespace

TextLayout layoutText(FontProvider& fonts, std::string_view utf8, const FontSpec& font, double wrapWidth) {
    TextLayout out;
    out.lineHeight = fonts.lineHeight(font);
    LineBreaker breaker{fonts, font, wrapWidth, out};
    std::size_t start = 0;
    while (true) {
        // Empty text gives one empty line and "a\n" gives two, since the part after the last
        // newline counts as a paragraph.
        const std::size_t nl = utf8.find('\n', start);
        breaker.paragraph(
            utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    for (double w : out.widths)
        out.width = std::max(out.width, w);
    out.height = out.lineHeight * static_cast<double>(out.lines.size());
    return out;
}

} // namespace platform
