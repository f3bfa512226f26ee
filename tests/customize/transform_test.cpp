/*
 * Plays the paid changes of a fighter's look and name through their scenes and checks the gold,
 * the team, the name and the log afterwards. A test first sets the gold; where it will fall short,
 * it also queues the shop's answers before pressing OK, because that press is what opens the shop.
 * The game owns the scripted shop, while the fixture keeps a plain pointer to fill the queue and
 * read the amounts asked for. Prices come from the game's tuning values, so the balances are set
 * relative to them.
 */
#include "../charactercreation/flowfixture.h"
#include "lib/shopdialogs.h"
#include "platform/platform.h"

#include <deque>
#include <gtest/gtest.h>
#include <optional>

namespace {

using creationtest::FlowFixture;
using nlohmann::json;

// The gold shop as the change of look meets it: each opening takes the next scripted answer, the gold a
// purchase brings or none for leaving without one.
class ScriptedGoldShop final : public lib::ShopDialogs {
public:
    explicit ScriptedGoldShop(game::Player& player) : player_(player) {}
    // The amount is noted before the answer is chosen, so openings that end in a cancel are
    // counted too. An empty queue acts like a queued nullopt: the player leaves without buying.
    void Open_GoldBarShop(std::int64_t minimum, Callback onDone, Callback onCancel) override {
        asked.push_back(minimum);
        const auto answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (!answer) return onCancel();
        // The gold is booked before onDone, because the flow weighs the balance again in that
        // callback: with 5 missing and an answer of 2, it asks for 3 next.
        player_.UpdateGold(*answer, "shop", true);
        onDone();
    }
    // The remaining shops do nothing and never call back, so a flow that waited for one of them
    // would not go on.
    void Open_MoneyShop(std::int64_t, Callback, Callback) override {}
    void Open_RageDrinkShop(Callback, Callback) override {}
    void Open_HPDrinkShop(Callback, Callback) override {}
    void Open_SpiritDrinkShop(Callback) override {}
    void Open_StaminaDrinkShop(Callback) override {}
    void Open_SpiritDrinkBar(Callback) override {}
    void Open_StaminaDrinkBar(Callback) override {}
    bool Use_HPDrink(Callback) override { return false; }
    bool Use_RageDrink(Callback) override { return false; }

    std::deque<std::optional<std::int64_t>> answers;
    std::vector<std::int64_t> asked;

private:
    game::Player& player_;
};

struct ChangeOfLook : FlowFixture {
    // Borrowed from f.gg().shop, which owns it after SetUp.
    ScriptedGoldShop* shop = nullptr;
    std::int64_t price = 0;

    void SetUp() override {
        FlowFixture::SetUp();
        giveFighter("pc_kar");
        f.game->model().player().SetName("Rocky");
        auto scripted = std::make_unique<ScriptedGoldShop>(f.game->model().player());
        shop = scripted.get();
        f.gg().shop = std::move(scripted);
        price = f.gg().gameValues.at("costForChangeChar").get<std::int64_t>();
    }
    std::int64_t gold() { return stats("gold").get<std::int64_t>() + stats("gold_real").get<std::int64_t>(); }
    // Books only the difference, which may be negative: going from 50 to 30 books -20.
    void setGold(std::int64_t amount) {
        f.game->model().player().UpdateGold(amount - gold(), "reward_quest");
    }
    // From the roster, which starts at the fighter's own character, through the first face to the
    // confirmation.
    void toConfirmation() {
        go("customize.transform.scene_base");
        f.frames(20);
        pickFrontCard();
        ASSERT_TRUE(untilScene("customize.transform.scene_face"));
        pickFrontCard();
        ASSERT_TRUE(untilScene("customize.transform.scene_preview"));
    }
    // The amount is written on the named button.
    bool priceOnButton(const std::string& button, std::int64_t amount) {
        // The same number can also stand elsewhere, as in the header when the player holds exactly
        // the price. A text therefore counts only if its centre lies within the button.
        auto* b = support::findByName(f.platform().display(), button);
        if (!b) return false;
        for (auto* t : support::findTexts(f.platform().display(), std::to_string(amount)))
            if (b->contentBounds().contains(t->contentBounds().center())) return true;
        return false;
    }
    // Looks at the first team member only; an empty team or a missing id throws and so fails the
    // test.
    std::string look() { return stats("team").at(0).value("id", json()).get<std::string>(); }
};

TEST_F(ChangeOfLook, WithExactlyThePriceTheLookChangesAndTheGoldIsSpent) {
    setGold(price);
    f.gg().SetHeaderMode(true);
    go("customize.transform.scene_base");
    f.frames(20);
    shot("transform_roster");
    pickFrontCard();
    ASSERT_TRUE(untilScene("customize.transform.scene_face"));
    shot("transform_face");
    pickFrontCard();
    ASSERT_TRUE(untilScene("customize.transform.scene_preview"));
    EXPECT_TRUE(priceOnButton("preview.button", price)) << "the price on OK";
    shot("transform_preview");
    // The point is found once, before the first tap, since the text may be gone by the second. Two
    // taps on it must charge once, which the balance of 0 and the single log entry confirm.
    const auto ok = textCentre("OK");
    tap(ok);
    tap(ok);
    ASSERT_TRUE(untilScene("scene_home"));
    EXPECT_EQ(gold(), 0);
    EXPECT_EQ(look(), "pc_kar") << "the own character, with the chosen face";
    EXPECT_EQ(stats("name"), "Rocky");
    EXPECT_TRUE(shop->asked.empty());
    ASSERT_EQ(log.of("shop_character").size(), 1u);
}

TEST_F(ChangeOfLook, OneGoldShortTheShopAsksForOneAndLeavingItChangesNothing) {
    setGold(price - 1);
    const json before = stats("team");
    toConfirmation();
    shop->answers = {std::nullopt};
    tapText("OK");
    f.frames(5);
    EXPECT_EQ(shop->asked, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(scene(), "customize.transform.scene_preview");
    EXPECT_EQ(gold(), price - 1);
    EXPECT_EQ(stats("team"), before);
    // The player stays: OK is offered again.
    shop->answers = {std::nullopt};
    tapText("OK");
    EXPECT_EQ(shop->asked.size(), 2u);
}

TEST_F(ChangeOfLook, APurchaseThatCoversTheShortfallCompletesTheChangeAndOneThatDoesNotAsksAgain) {
    setGold(price - 5);
    toConfirmation();
    // The first purchase leaves the player short; the second covers it.
    shop->answers = {2, 3};
    // With 5 missing the shop asks for 5 and brings 2, then asks for 3 and brings 3. The price is
    // then complete and is spent at once, without a second press of OK.
    tapText("OK");
    ASSERT_TRUE(untilScene("scene_home"));
    EXPECT_EQ(shop->asked, (std::vector<std::int64_t>{5, 3}));
    EXPECT_EQ(gold(), 0);
    EXPECT_EQ(log.of("shop_character").size(), 1u);
}

TEST_F(ChangeOfLook, ANameEqualToTheOldOneIsChargedLikeAnyOther) {
    const std::int64_t cost = f.gg().gameValues.at("costForChangeName").get<std::int64_t>();
    setGold(cost);
    f.gg().SetHeaderMode(true);
    // The cost travels in the scene's parameters here; the test of a refused name leaves it out.
    go("customize.transform.scene_changename", {{"cost", {{"gold", cost}}}});
    EXPECT_TRUE(hasText("Rocky")) << "the field holds the stored name";
    EXPECT_TRUE(priceOnButton("changename.submit", cost)) << "the price on SUBMIT";
    shot("transform_changename");
    tap({320, 700}); // beside the field: the editing ends
    const auto submit = textCentre("SUBMIT");
    tap(submit);
    tap(submit);
    ASSERT_TRUE(untilScene("scene_home"));
    EXPECT_EQ(gold(), 0);
    EXPECT_EQ(stats("name"), "Rocky");
    EXPECT_EQ(log.of("shop_name").size(), 1u);
}

TEST_F(ChangeOfLook, ARefusedNameCostsNothingAndTheFieldComesBack) {
    const std::int64_t cost = f.gg().gameValues.at("costForChangeName").get<std::int64_t>();
    setGold(cost);
    // Opened without a price, as the simulator's --scene does: the tuning table's.
    go("customize.transform.scene_changename");
    EXPECT_TRUE(priceOnButton("changename.submit", cost));
    // Added to the stored name, which makes it "Rocky-"; the dash is among the characters listed
    // in the refusal.
    type("-");
    tap({320, 700});
    tapText("SUBMIT");
    f.frames(20);
    EXPECT_TRUE(hasText("@#$%^&*()+-={}"));
    tapOk();
    f.frames(20);
    EXPECT_EQ(gold(), cost);
    EXPECT_EQ(scene(), "customize.transform.scene_changename");
    // A backspace takes the dash away and leaves "Rocky". The field is not tapped first, so this
    // works only if editing has resumed after the message.
    type("\b");
    tap({320, 700});
    tapText("SUBMIT");
    ASSERT_TRUE(untilScene("scene_home"));
    EXPECT_EQ(gold(), 0);
}

} // namespace
