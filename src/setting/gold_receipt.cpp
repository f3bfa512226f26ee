/*
 * Turns a JSON list of gold movements into a table. New computes the column edges once and uses
 * them for body and header alike, so that the two line up; cellsOf turns an entry into four
 * strings and cell fits each one into its column. The whole body is drawn beforehand into one
 * group, which the list then scrolls as its only row. The header joins the table's group after the
 * list, which puts it in front.
 */
#include "setting/gold_receipt.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "platform/platform.h"

#include <array>

namespace setting::gold_receipt {

using nlohmann::json;
using platform::ReferencePoint;

namespace {

// Shares of the content width. They add up to 1, so the last edge falls on the right border, and
// their order is that of kCaptions and of texts in New.
constexpr std::array<double, 4> kColumns = {0.35, 0.12, 0.12, 0.41};
constexpr std::array<const char*, 4> kCaptions = {"DATE", "IN", "OUT", "NOTE"};
constexpr double kHeaderHeight = 44, kStripe = 40;

// Zero gives an empty string, which cell skips, so a column without movement stays blank.
std::string amount(std::int64_t n) {
    return n > 0 ? std::to_string(n) : std::string();
}

// The left edge of each column and the whole width.
std::array<double, 5> edges(const platform::Display& d) {
    std::array<double, 5> x{};
    x[0] = d.screenOriginX();
    // A running sum: with origin 0 and width 1000 the edges are 0, 350, 470, 590 and 1000.
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        x[i + 1] = x[i] + kColumns[i] * d.actualContentWidth();
    return x;
}

void cell(platform::Display& d, platform::Group* parent, const std::string& text, double left, double right,
          double y, bool bold) {
    if (text.empty()) return;
    auto t = d.newText(
        parent,
        {.text = text, .font = bold ? platform::kSystemFontBold : platform::kSystemFont, .fontSize = 20});
    // Leaves 3 units free on each side. Only the x scale shrinks, so the text keeps its height:
    // 150 wide in a column of 120 has room 114 and gets 0.76.
    const double room = right - left - 6;
    if (t->width() > room) t->setXScale(room / t->width());
    t->setPosition((left + right) / 2, y);
}

void dividers(platform::Display& d, platform::Group* parent, const std::array<double, 5>& x, double top,
              double height) {
    // The loop skips both outer edges and draws the three inner lines, each 2 wide and straddling
    // its edge.
    for (std::size_t i = 1; i < kColumns.size(); ++i) {
        auto line = d.newRect(parent, x[i] - 1, top, 2, height);
        line->setFillColor({90, 90, 90, 255});
    }
}

} // namespace

Cells cellsOf(lib::GameGlobal& gg, const json& entry) {
    const auto free = game::jsonfields::integer(entry, "amount_free").value_or(0);
    const auto real = game::jsonfields::integer(entry, "amount_real").value_or(0);
    // Each gold is split by sign before the sums, so opposite movements don't cancel out: free -30
    // with real 50 shows IN 50 and OUT 30, not a net 20.
    const auto gain = std::max<std::int64_t>(free, 0) + std::max<std::int64_t>(real, 0);
    const auto spent = -std::min<std::int64_t>(free, 0) - std::min<std::int64_t>(real, 0);
    const auto time = game::jsonfields::integer(entry, "time").value_or(0);
    return {gg.gtimer.GetFormattedTime(time), amount(gain), amount(spent),
            gg.Localizer.localize(entry.value("name", std::string()))};
}

Table New(lib::GameGlobal& gg, double top, const json& entries) {
    auto& d = gg.engine.display();
    const auto x = edges(d);
    const double width = d.actualContentWidth();
    Table table;
    table.group = d.newGroup();

    // The body: one block of stripes, the list's single row.
    auto block = d.newGroup();
    // Anything but an array counts as no entries: the table then has its header and a list without
    // rows.
    const std::size_t n = entries.is_array() ? entries.size() : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double y = static_cast<double>(i) * kStripe;
        auto stripe = d.newRect(block.get(), x[0], y, width, kStripe);
        stripe->setFillColor(i % 2 ? platform::Color{40, 40, 48, 220} : platform::Color{64, 64, 76, 220});
        const Cells c = cellsOf(gg, entries[i]);
        const std::array<const std::string*, 4> texts = {&c.date, &c.in, &c.out, &c.note};
        for (std::size_t k = 0; k < texts.size(); ++k)
            cell(d, block.get(), *texts[k], x[k], x[k + 1], y + kStripe / 2, false);
    }
    if (n > 0) dividers(d, block.get(), x, 0, static_cast<double>(n) * kStripe);
    // The value 0 is a mere token for the one row; the callback ignores it and returns the
    // finished block, which it keeps alive by its shared pointer.
    json rows = json::array();
    if (n > 0) rows.push_back(0);
    table.body = lib::tableView::newList(
        gg, {.data = rows,
             .callback = [block](const json&, lib::ListView&) -> std::optional<lib::RowContent> {
                 return lib::RowContent{.object = block};
             },
             .onRelease = [](const platform::TouchEvent&, const json&) { return true; },
             .top = top + kHeaderHeight,
             .bottom = 0});
    table.group->insert(table.body->group);

    // The header stays over the body as it scrolls.
    auto header = d.newGroup(table.group.get());
    auto bar = d.newRect(header.get(), x[0], top, width, kHeaderHeight);
    bar->setFillColor({16, 16, 20, 240});
    // Claims touches on the header so that they don't go on to the body scrolled beneath it.
    bar->addTouchListener([](const platform::TouchEvent&) { return true; });
    for (std::size_t k = 0; k < kCaptions.size(); ++k)
        cell(d, header.get(), kCaptions[k], x[k], x[k + 1], top + kHeaderHeight / 2, true);
    dividers(d, header.get(), x, top, kHeaderHeight);
    return table;
}

} // namespace setting::gold_receipt
