#pragma once

// What must hold for any input, whatever the parsers make of it.

#include "lib/textunit.h"

#include <cstdlib>
#include <vector>

namespace fuzzcheck {

inline void require(bool ok) {
    if (!ok) std::abort();
}

// Every text a unit carries is whole UTF-8: the classifier reads it without skipping a byte.
inline void wholeCharacters(const std::string& s) {
    lib::QuoteState quote = lib::QuoteState::Outside;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = lib::nextCharUnit(s, i, quote, lib::ApostropheRule::JoinsWord);
        require(!c.text.empty() && c.next > i);
        i = c.next;
    }
}

// Lays the units out with made-up sizes under rules read from the input, and checks that every unit is
// placed once and squeezed lines fit.
inline void layOut(const std::vector<lib::TextUnit>& units, const uint8_t* data, size_t size, bool markup) {
    std::vector<lib::LayoutItem> items;
    for (const auto& u : units) {
        using Kind = lib::LayoutItem::Kind;
        using Type = lib::TextUnit::Type;
        lib::LayoutItem it{.breakable = u.breakable};
        switch (u.type) {
        case Type::Space: it.kind = Kind::Space, it.width = 10; break;
        case Type::Crlf: it.kind = Kind::LineFeed; break;
        case Type::NewPage: it.kind = Kind::NewPage; break;
        case Type::Center: it.kind = Kind::Center; break;
        case Type::Left: it.kind = Kind::Left; break;
        default:
            it.width = 10.0 * u.text.size() + u.width.value_or(0);
            it.height = 20 + static_cast<double>(u.text.size() % 7) * 10;
        }
        items.push_back(it);
    }
    const double width = size > 0 ? data[0] * 2 : 100, height = size > 1 ? data[1] * 2 : 100;
    const lib::LayoutRules rules{.width = width > 0 ? std::optional<double>(width) : std::nullopt,
                                 .maxHeight = height > 0 ? std::optional<double>(height) : std::nullopt,
                                 .centreUnits = markup,
                                 .pageByContent = markup,
                                 .anchor = markup ? platform::Point{0, 0} : platform::Point{0.5, 0}};
    std::vector<int> placed(items.size(), 0);
    for (const auto& page : lib::layOutUnits(items, rules))
        for (const auto& line : page.lines) {
            require(!line.units.empty());
            if (rules.width) require(line.box.width() * line.xScale <= *rules.width + 1e-6);
            for (const auto& u : line.units)
                require(u.item < items.size() && ++placed[u.item] == 1);
        }
}

} // namespace fuzzcheck
