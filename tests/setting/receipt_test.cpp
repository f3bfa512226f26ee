/*
 * Checks how a gold history entry becomes the cells of a receipt row, and how the receipt screen
 * splits the history into pages. The entries are made through the player's UpdateGold, so the
 * model's own bookkeeping is tested along with the display.
 */
#include "setting/gold_receipt.h"
#include "setting/scene_receipt.h"
#include "shop/shopapp.h"

namespace {

using shoptest::ShopApp;
constexpr const char* kReceipts = "setting.scene_receipt";

// findTexts also returns texts that merely contain the search text, so "entry1" could be met by
// "entry10". Only an exact match counts here.
bool shows(ShopApp& t, const std::string& text) {
    for (auto* x : support::findTexts(t.display(), text))
        if (x->text() == text) return true;
    return false;
}

TEST(GoldReceipt, ShowsGainsAndSpendingOfBothGolds) {
    ShopApp t;
    struct Case {
        nlohmann::json entry;
        const char* in;
        const char* out;
        const char* note;
    };
    // Gains and spending are added up separately and not netted: free +4 with real -6 shows 4 in
    // and 6 out, not 2 out. A zero leaves its cell empty, and a name without a text of its own,
    // such as "mixed", is shown as it is.
    const std::vector<Case> cases = {
        {{{"name", "shop_gold"}, {"amount_free", 0}, {"amount_real", 55}}, "55", "", "Gold purchased"},
        {{{"name", "shop_gold_bonus"}, {"amount_free", 5}, {"amount_real", 0}},
         "5",
         "",
         "Bonus gold of a purchase"},
        // Bought gold goes first, the rest from free gold: one entry, the whole amount out.
        {{{"name", "change_name"}, {"amount_free", -3}, {"amount_real", -7}}, "", "10", "Name changed"},
        {{{"name", "mixed"}, {"amount_free", 4}, {"amount_real", -6}}, "4", "6", "mixed"},
        {{{"name", "nothing"}, {"amount_free", 0}, {"amount_real", 0}}, "", "", "nothing"},
    };
    for (const auto& c : cases) {
        const auto cells = setting::gold_receipt::cellsOf(t.gg(), c.entry);
        EXPECT_EQ(cells.in, c.in) << c.entry.dump();
        EXPECT_EQ(cells.out, c.out) << c.entry.dump();
        EXPECT_EQ(cells.note, c.note) << c.entry.dump();
    }
    // The model books a split spending as one change.
    t.player().UpdateGold(7, "test", true);
    t.player().UpdateGold(5, "test");
    t.player().UpdateGold(-10, "change_name");
    // Offset 0 is the newest entry. Had the spending been booked as two changes, this one entry
    // would hold only a part of the 10.
    const auto newest = t.game().GetReceiptsOfGold(0, 1).at(0);
    EXPECT_EQ(setting::gold_receipt::cellsOf(t.gg(), newest).out, "10");
}

TEST(SceneReceipt, PagesTheHistoryByFifty) {
    struct Case {
        int entries;
        std::vector<std::string> indicators; // page by page, turning with ">"
        std::size_t lastPageRows;
    };
    // The edges of the page size: an empty history still has one page, 50 entries fill it exactly,
    // and the 51st opens a second page with a single row.
    const std::vector<Case> cases = {{0, {"1/1"}, 0}, {50, {"1/1"}, 50}, {51, {"1/2", "2/2"}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        ShopApp t;
        for (int i = 1; i <= c.entries; ++i)
            t.player().UpdateGold(i, "entry" + std::to_string(i));
        t.go(kReceipts);
        auto* s = t.scene<setting::SceneReceipt>(kReceipts);
        ASSERT_TRUE(s);
        std::vector<std::string> seen;
        // Each arrow listens only while there is a page on its side. The last round doesn't tap,
        // so the loop ends on the last page, which the checks below rely on.
        for (std::size_t p = 0; p < c.indicators.size(); ++p) {
            seen.push_back(s->indicator().text());
            EXPECT_EQ(s->previous().isListening(), p > 0);
            EXPECT_EQ(s->next().isListening(), p + 1 < c.indicators.size());
            if (p + 1 < c.indicators.size()) t.tap(*s->next().group);
        }
        EXPECT_EQ(seen, c.indicators);
        // The oldest entry is on the last page only.
        if (c.entries > 0) {
            EXPECT_TRUE(shows(t, "entry1"));
            EXPECT_EQ(support::findTexts(t.display(), "entry").size(), c.lastPageRows);
        }
        // Leaving from page 2 and coming back has to start at page 1 again, with the newest entry.
        // The pointer s is used across the change, so the scene object must outlive it.
        if (c.entries == 51) {
            t.shot("receipts_page_2");
            t.go("setting.scene_option");
            t.go(kReceipts);
            EXPECT_EQ(s->indicator().text(), "1/2");
            EXPECT_FALSE(shows(t, "entry1"));
            EXPECT_TRUE(shows(t, "entry51"));
        }
    }
}

} // namespace
