#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kSystemFont = "DejaVuSans";
inline constexpr const char* kSystemFontBold = "DejaVuSans-Bold";

struct FontSpec {
    std::string name = kSystemFont;
    double size = 20;
};

// Text metrics. The renderer of the desktop backend supplies the real fonts; tests use FixedFontProvider.
class FontProvider {
public:
    virtual ~FontProvider() = default;
    // Width in content pixels of one line of UTF-8 text.
    virtual double lineWidth(std::string_view utf8, const FontSpec& font) = 0;
    virtual double lineHeight(const FontSpec& font) = 0;
};

// Deterministic metrics: half the size per narrow character (0.55 in bold), the full size per wide (CJK)
// character, lines 1.25 times the size.
class FixedFontProvider final : public FontProvider {
public:
    double lineWidth(std::string_view utf8, const FontSpec& font) override;
    double lineHeight(const FontSpec& font) override { return font.size * 1.25; }
};

enum class TextAlign { Left, Center, Right };

struct TextLayout {
    std::vector<std::string> lines;
    std::vector<double> widths;
    double width = 0;
    double height = 0;
    double lineHeight = 0;
};

// Breaks text into lines at "\n" and, when wrapWidth is above 0, at spaces (or inside a word that is wider
// than wrapWidth, and between wide characters).
TextLayout layoutText(FontProvider& fonts, std::string_view utf8, const FontSpec& font, double wrapWidth);

// Decodes one code point at pos and advances pos; an invalid byte reads as itself and advances by one.
char32_t decodeUtf8(std::string_view s, std::size_t& pos);
bool isWideCodePoint(char32_t cp);

} // namespace platform
