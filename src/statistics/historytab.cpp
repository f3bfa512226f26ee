/*
 * Builds a list of twelve rows from kRows and fills its right-hand column from the game's records.
 * The list asks makeRow for each row, which leaves a placeholder text in values; setValue later
 * replaces that text by the same index. activate fills the figures through refresh and starts the
 * timer that lets update rewrite the training time. The row numbers in refresh and update are
 * positions in kRows, so a row added or moved there means changing them too.
 */
#include "statistics/historytab.h"

#include "achievements/screenparts.h"
#include "achievements/trophytableview.h"
#include "game/jsonfields.h"
#include "lib/formattext.h"
#include "lib/ui.h"

#include <cstdio>

namespace statistics {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

namespace {

constexpr double kSize = 32;
constexpr platform::Color kLabelBand{64, 32, 32, 220};
constexpr platform::Color kOddStripe{32, 32, 32, 200};
constexpr platform::Color kEvenStripe{32, 64, 32, 200};

} // namespace

// A negative count becomes 0. Hours take as many digits as they need, minutes and seconds two:
// 3,725 seconds give 1:02:05.
std::string formatTrainingTime(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(0, seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return text;
}

WinLoss winLossOf(const json& winlose, const char* type) {
    const json& entry = jf::member(winlose, type);
    return {jf::integerOr(entry, "win", 0), jf::integerOr(entry, "lose", 0)};
}

std::shared_ptr<HistoryTab> HistoryTab::New(lib::GameGlobal& gg, game::Game& game, double top) {
    auto tab = std::make_shared<HistoryTab>(gg, game);
    tab->group = gg.engine.display().newGroup();
    tab->group->attach(tab);
    // Without the trophy table an empty array stands in, and the trophy row reads 0/0.
    tab->trophies_ = gg.json.loadDefault(achievements::kTrophyTable).value_or(json::array());
    // The tab owns the list, so a row maker holding the tab by shared pointer could close a circle
    // in which neither is freed.
    std::weak_ptr<HistoryTab> weak = tab;
    tab->tableView = achievements::newRowList(
        gg, kRows.size(),
        [weak](std::size_t i) -> std::shared_ptr<platform::DisplayObject> {
            auto t = weak.lock();
            return t ? t->makeRow(i) : nullptr;
        },
        top);
    tab->group->insert(tab->tableView->group);
    return tab;
}

std::shared_ptr<platform::Group> HistoryTab::makeRow(std::size_t index) {
    auto& d = gg_.engine.display();
    const Row& r = kRows[index];
    auto row = d.newGroup();
    // Made before the name so that it lies behind it; the height of 1 is provisional until the
    // name has been measured.
    auto stripe = d.newRect(row.get(), d.screenOriginX(), 0, d.actualContentWidth(), 1);
    const bool label = r.kind == Kind::Label;
    auto name = d.newText(row.get(),
                          {.text = gg_.Localizer.localize(r.name) + (label ? "" : ":"), .fontSize = kSize});
    // Narrowed before the height is read, because the row's height follows from the name.
    if (r.kind == Kind::TimedValue) achievements::narrow(*name, 320);
    const double h = name->height() + 32;
    stripe->setSize(d.actualContentWidth(), h);
    lib::placeBox(*stripe, ReferencePoint::TopLeft, d.screenOriginX(), 0);
    // The index counts from 0, so index 2 is the third row and takes the odd stripe.
    stripe->setFillColor(label ? kLabelBand : index % 2 == 0 ? kOddStripe : kEvenStripe);
    lib::placeBox(*name, ReferencePoint::CenterLeft, 32, h / 2);
    if (!label) {
        const std::string first =
            r.kind == Kind::WinLoss ? lib::format(gg_.Localizer.localize("winlose"), {0, 0}) : "-";
        values[index] = d.newText(row.get(), {.text = first, .fontSize = kSize});
        // Sets the same text once more for the sake of the placing, which setValue does.
        setValue(index, first);
    }
    return row;
}

void HistoryTab::setValue(std::size_t index, const std::string& text) {
    auto& t = values.at(index);
    // Labels and rows not built yet have no text, and setting them does nothing. An index beyond
    // the array throws in at().
    if (!t) return;
    t->setText(text);
    const double h = t->height() + 32;
    // Placed anew after each change, as a new text may have another width and its right edge has
    // to stay 32 from the content's edge.
    lib::placeBox(*t, ReferencePoint::CenterRight, gg_.engine.display().contentWidth() - 32, h / 2);
}

void HistoryTab::activate() {
    refresh();
    tableView->activate();
    // The count of 0 repeats until cancelled. The callback holds a bare this, so the timer must
    // end before the tab does; the destructor sees to that. The first tick comes after a second,
    // and until then the training row keeps its former text, at first "-".
    hTimer = gg_.engine.timers().performWithDelay(
        1000, [this] { update(); }, 0);
}

void HistoryTab::refresh() {
    // Kept in a local for the whole method, because winlose may refer into it.
    const json stats = game_.Player_GetPlayerStats();
    const json& winlose = jf::member(stats, "winlose");
    const WinLoss sf = winLossOf(winlose, "SF"), lg = winLossOf(winlose, "LG");
    const std::string pattern = gg_.Localizer.localize("winlose");
    setValue(1, lib::format(pattern, {sf.win, sf.lose}));
    setValue(2, lib::format(pattern, {lg.win, lg.lose}));
    // The total is added up here from the two types: 3 wins and 1 loss with 2 wins and 4 losses
    // give 5 and 5.
    setValue(3, lib::format(pattern, {sf.win + lg.win, sf.lose + lg.lose}));
    setValue(4, std::to_string(game_.Player_GetNumberOfApprentice()));
    // One less than the stored round: round 3 shows 2, and a missing round counts as 1 and shows
    // 0.
    setValue(6, std::to_string(jf::integerOr(game_.Player_GetQuestStats(), "round", 1) - 1));
    setValue(7, std::to_string(jf::integerOr(game_.GetFinishedQuestCount(), "Quest", 0)));
    std::size_t received = 0, total = 0;
    if (trophies_.is_array())
        for (const auto& row : trophies_) {
            // Each row of the table counts towards the total, even when the game has no record of
            // that trophy.
            ++total;
            const auto info = game_.Player_GetAchievementInfo(jf::text(row, "id").value_or(""));
            received += info && jf::flag(*info, "received").value_or(false);
        }
    setValue(9, std::to_string(received) + "/" + std::to_string(total));
}

void HistoryTab::update() {
    const json stats = game_.Player_GetPlayerStats();
    setValue(11, formatTrainingTime(jf::integerOr(jf::member(stats, "physicalData"), "totalWorkingSec", 0)));
}

} // namespace statistics
