/*
 * Builds the credits as a fixed table of rows and shows them as a scrolling list in a modal box.
 * The list's data are only indexes into that table; its callback turns each index into a text or
 * an empty gap. Opening pushes a list target that closing the box pops again, so the two must stay
 * paired.
 */
#include "setting/credit.h"

#include "lib/gameglobal.h"
#include "lib/tableView2.h"
#include "platform/platform.h"

namespace setting::credit {

namespace {

constexpr double kWidth = 520;
constexpr double kCreditRowHeight = 44;
constexpr double kMaskSize = 128; // data/ui/shop_mask.png

// A heading in red, its lines in white, and a spacer after them.
void addGroup(std::vector<CreditRow>& out, const std::string& heading,
              const std::vector<std::string>& lines) {
    out.push_back({heading, Colour::Red});
    for (const auto& line : lines)
        out.push_back({line, Colour::White});
    // A default row has an empty key, which is what spacer() tests, so its colour does not matter.
    out.push_back({});
}

std::vector<CreditRow> makeRows() {
    std::vector<CreditRow> out{{}, {"credit_00", Colour::Yellow}, {}};
    // Each group takes its lines plus two rows: this one gives a heading, two lines and a spacer,
    // four in all. The key numbers have gaps and suffixes, so a plain count could not produce
    // them.
    addGroup(out, "credit_01", {"credit_02", "credit_03"});
    addGroup(out, "credit_04", {"credit_05", "credit_06"});
    addGroup(out, "credit_07", {"credit_08"});
    addGroup(out, "credit_08_1", {"credit_08_2"});
    addGroup(out, "credit_09", {"credit_10"});
    addGroup(out, "credit_11", {"credit_12", "credit_13"});
    addGroup(out, "credit_14", {"credit_16_1", "credit_16_2", "credit_16_3"});
    addGroup(out, "credit_17", {"credit_19"});
    addGroup(out, "credit_20", {"credit_21", "credit_23"});
    std::vector<std::string> staff;
    // Both ends are included, which makes 15 lines and, with heading and spacer, 17 rows.
    for (int n = 25; n <= 39; ++n)
        staff.push_back("credit_" + std::to_string(n));
    addGroup(out, "credit_24", staff);
    return out;
}

} // namespace

const std::vector<CreditRow>& rows() {
    // Built on the first call and unchanged afterwards, so references and indexes into it stay
    // valid while a list is open.
    static const std::vector<CreditRow> table = makeRows();
    return table;
}

platform::Color colourOf(Colour colour) {
    switch (colour) {
    case Colour::Red: return {255, 0, 0, 255};
    case Colour::Yellow: return {255, 255, 0, 255};
    // White leaves the switch and shares the final return with any value outside the enumeration.
    case Colour::White: break;
    }
    return {255, 255, 255, 255};
}

std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg) {
    auto& d = gg.engine.display();
    const double height = 0.8 * platform::Display::kContentHeight;
    auto content = d.newGroup();
    // Invisible, but it gives the content the window's full extent from (0, 0), on which the
    // placing in the box relies.
    d.newRect(content.get(), 0, 0, kWidth, height)->setFillColor({0, 0, 0, 0});
    auto window = d.newGroup(content.get());
    if (window->setMask("data/ui/shop_mask.png")) {
        window->setMaskPosition(kWidth / 2, height / 2);
        // The mask image is stretched from its own size to the window's: 520 / 128 gives 4.0625
        // across. If it cannot be loaded, the list is shown unmasked.
        window->setMaskScale(kWidth / kMaskSize, height / kMaskSize);
    }
    nlohmann::json data = nlohmann::json::array();
    for (std::size_t i = 0; i < rows().size(); ++i)
        data.push_back(i);
    // The target is pushed before the list is created and popped in onClosed after the list's
    // clean-up.
    lib::tableView2::push_currentTarget2(gg);
    auto list = lib::tableView2::newList(
        gg, {.data = std::move(data),
             .callback =
                 [&gg, &d](const nlohmann::json& item, lib::ListView&) {
                     const CreditRow& row = rows().at(item.get<std::size_t>());
                     auto group = d.newGroup();
                     // The row's full height, so that spacers keep their gap.
                     d.newRect(group.get(), 0, 0, kWidth, kCreditRowHeight)->setFillColor({0, 0, 0, 0});
                     if (!row.spacer())
                         d.newText(group.get(), {.text = gg.Localizer.localize(row.key),
                                                 .x = kWidth / 2,
                                                 .y = kCreditRowHeight / 2,
                                                 .fontSize = 28,
                                                 .color = colourOf(row.colour)})
                             ->setName(row.key);
                     return lib::RowContent{.object = group};
                 },
             .bottom = height});
    // The box is 64 larger than the window both ways, so the centred content keeps a margin of 32
    // on each side.
    window->insert(list->group);
    // The rows reach far below the window, so the box is sized and placed by the window.
    return lib::newModalDialogBox(gg, content,
                                  {.fixedWidth = kWidth + 64,
                                   .fixedHeight = height + 64,
                                   .content = {platform::ReferencePoint::TopLeft, -kWidth / 2, -height / 2},
                                   .onClosed = [&gg, list] {
                                       // The captured pointer also keeps the list alive for as
                                       // long as the box holds this handler.
                                       list->cleanUp();
                                       lib::tableView2::pop_currentTarget2(gg);
                                   }});
}

} // namespace setting::credit
