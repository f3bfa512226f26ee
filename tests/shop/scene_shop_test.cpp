#include "lib/sceneex.h"
#include "setting/scene_receipt.h"
#include "shopapp.h"

namespace {

using shoptest::ShopApp;
constexpr const char* kShop = "shop.scene_shop";

// Row titles of the list shown, top to bottom.
std::vector<std::string> rowNames(shop::SceneShop& s) {
    std::vector<std::string> out;
    for (const auto& r : s.list().rows())
        out.push_back(s.items().at(r->data.get<std::size_t>()).name);
    return out;
}

TEST(SceneShop, BuysAGoldPackFromTheGoldRowAndShowsItOnTheReceipts) {
    ShopApp t;
    t.go(kShop);
    auto* s = t.scene<shop::SceneShop>(kShop);
    ASSERT_TRUE(s);
    EXPECT_TRUE(t.hasText("Owned:0"));
    t.shot("shop_screen");
    t.tap(*s->list().rows().front()->group);
    EXPECT_TRUE(t.shop().busy());
    ASSERT_TRUE(t.waitDialog("gold"));
    t.ms(300);
    t.shot("gold_offer_dialog");
    t.buy("goldbarsx55_5");
    EXPECT_TRUE(t.shop().busy());
    // Credited once the game server has accepted the receipt; the row's count follows on the next frame.
    ASSERT_TRUE(t.until([&] { return t.run.goldReal() == 55; }));
    EXPECT_EQ(t.run.goldFree(), 5);
    t.frames(1);
    ASSERT_TRUE(t.ok());
    EXPECT_TRUE(t.hasText("Owned:60"));
    EXPECT_EQ(lib::tableView::currentTarget(t.gg()).get(), &s->list()) << "the shop's list is active again";

    t.go("setting.scene_receipt");
    auto* r = t.scene<setting::SceneReceipt>("setting.scene_receipt");
    ASSERT_TRUE(r);
    EXPECT_TRUE(t.hasText("Gold purchased"));
    EXPECT_TRUE(t.hasText("Bonus gold of a purchase"));
    EXPECT_EQ(r->balance().text(), "Purchased:55, Free:5");
    t.shot("receipts_page");
}

// The shipped table runs a gold pack on sale: its badge, at the top of its pulse, covers no text of its tile.
TEST(SceneShop, TheSaleBadgeOfAPackLeavesItsAmountClear) {
    ShopApp t;
    t.go(kShop);
    t.shop().Open_GoldBarShop(0, {}, {});
    ASSERT_TRUE(t.waitDialog("gold"));
    t.ms(300);
    const auto badges = support::findImages(*t.dialog()->box->group, "data/ui/unlocked_box.png");
    ASSERT_FALSE(badges.empty()) << "a pack on sale";
    for (const auto* badge : badges) {
        // badge picture -> badge group -> tile
        const platform::Group* tile = badge->parent() ? badge->parent()->parent() : nullptr;
        ASSERT_TRUE(tile);
        // Its box at the top of the pulse, 1.2 times its own size about its centre.
        const auto now = badge->contentBounds();
        const double half = 0.6 * now.width() / badge->xScale();
        const auto c = now.center();
        const platform::Bounds b{c.x - half, c.y - half, c.x + half, c.y + half};
        int texts = 0;
        std::function<void(const platform::DisplayObject&)> walk = [&](const platform::DisplayObject& o) {
            if (o.kind() == platform::DisplayObject::Kind::Text && o.isVisibleOnStage()) {
                ++texts;
                const auto r = o.contentBounds();
                EXPECT_FALSE(r.xMin < b.xMax && b.xMin < r.xMax && r.yMin < b.yMax && b.yMin < r.yMax)
                    << static_cast<const platform::Text&>(o).text();
            }
            if (o.kind() == platform::DisplayObject::Kind::Group)
                for (const auto& c : static_cast<const platform::Group&>(o).children())
                    walk(*c);
        };
        walk(*tile);
        EXPECT_GE(texts, 2) << "the amount and the price";
    }
    t.shot("gold_offer_sale");
}

TEST(SceneShop, OpensTheTabOfItsParameterAndKeepsTheLastOne) {
    ShopApp t;
    t.go(kShop, {{"tab", 2}});
    auto* s = t.scene<shop::SceneShop>(kShop);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tab(), 2);
    EXPECT_EQ(rowNames(*s), (std::vector<std::string>{"shop_stamina_drink", "shop_spirit_drink",
                                                      "shop_hp_drink", "shop_rage_drink"}));
    t.go("setting.scene_option");
    t.go(kShop);
    s = t.scene<shop::SceneShop>(kShop);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tab(), 2);
    EXPECT_EQ(s->list().rows().size(), 4u);

    // The misc rows lead on; only the change of name passes parameters.
    std::vector<nlohmann::json> entered;
    struct Landing final : lib::SceneEx {
        Landing(lib::GameGlobal& gg, std::vector<nlohmann::json>& e) : SceneEx(gg), e_(e) {}
        void enterScene(const platform::SceneEvent& e) override { e_.push_back(e.params); }
        std::vector<nlohmann::json>& e_;
    };
    for (const char* name : {"customize.transform.scene_changename", "customize.transform.scene_base"})
        t.run.game->platform().scenes().registerScene(
            name, [&] { return std::make_unique<Landing>(t.gg(), entered); });
    t.tap(*s->tabBar().tabs.at(2).group);
    EXPECT_EQ(s->tab(), 3);
    t.tap(*s->list().rows().front()->group);
    t.frames(30);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0]["scene_to_back"], kShop);
    EXPECT_EQ(entered[0]["cost"]["gold"], t.gg().gameValues["costForChangeName"]);
}

TEST(SceneShop, ASaleBadgesItsRowAndTabWithinASecond) {
    ShopApp t;
    auto& sale = t.gg().gameValues["inGameItemsForSale"];
    // The shipped table runs two sales.
    sale["dollar"]["dollar_3"]["sale"] = false;
    for (auto& [target, list] : sale["gold"].items())
        for (auto& [id, entry] : list.items())
            entry["sale"] = false;
    t.go(kShop, {{"tab", 2}});
    auto* s = t.scene<shop::SceneShop>(kShop);
    ASSERT_TRUE(s);
    auto badges = [&] {
        std::vector<bool> on;
        for (const auto& tab : s->tabBar().tabs)
            on.push_back(tab.currentnotice.has_value());
        for (const auto& row : s->list().rows())
            on.push_back(row->currentNotice.has_value());
        return on;
    };
    EXPECT_EQ(badges(), (std::vector<bool>{false, false, false, false, false, false, false}));
    sale["spiritDrink"]["spiritdrink_2"]["sale"] = true;
    t.ms(1000);
    EXPECT_EQ(badges(), (std::vector<bool>{false, true, false, false, true, false, false}));
    t.shot("shop_drinks_badges");
    // A disabled entry on sale is no offer.
    sale["spiritDrink"]["spiritdrink_2"]["enabled"] = false;
    t.ms(1000);
    EXPECT_EQ(badges(), (std::vector<bool>{false, false, false, false, false, false, false}));
}

// A pack whose receipt check fails on the network is paid and waits for the server: the player is told so,
// the gold row shows the gold that waits, a second pack is bought only when the player confirms it, and the
// waiting pack is credited once when the server answers again.
TEST(SceneShop, APaidPackWhoseCheckFailsShowsAsWaitingAndASecondOneIsAskedFirst) {
    ShopApp t;
    t.world.server->addFault(
        {.fault = gameserver::Fault::DropReply, .times = 3, .command = "iapCheckReceipt"});
    t.go(kShop);
    auto* s = t.scene<shop::SceneShop>(kShop);
    ASSERT_TRUE(s);
    EXPECT_FALSE(t.hasText("Waiting for the server"));
    const auto openGold = [&] {
        t.tap(*s->list().rows().front()->group);
        ASSERT_TRUE(t.waitDialog("gold"));
        t.ms(300);
    };
    openGold();
    t.buy("goldbarsx55_5");
    ASSERT_TRUE(t.until([&] { return !t.shop().busy(); }));
    t.ms(400);
    EXPECT_FALSE(t.hasText("The purchase could not be completed."));
    EXPECT_TRUE(t.hasText("waits for the server. The gold will be credited"));
    t.shot("purchase_waiting_dialog");
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.run.goldReal(), 0);
    EXPECT_EQ(t.game().Shop_GetPendingGold(), 60);
    EXPECT_TRUE(t.hasText("Waiting for the server: 60"));
    t.shot("shop_gold_waiting");

    // A second pack while the first waits: the player is asked, and No charges nothing.
    openGold();
    t.buy("goldbarsx55_5");
    EXPECT_FALSE(t.shop().busy());
    EXPECT_TRUE(t.hasText("Buy another pack?"));
    t.ms(300);
    t.shot("purchase_waiting_confirm");
    auto* no = t.exact("No");
    ASSERT_TRUE(no);
    t.tap(*no);
    t.ms(400);
    EXPECT_FALSE(t.shop().busy());
    EXPECT_TRUE(t.dialog()) << "the gold dialog stays for another choice";
    t.cancel();
    t.ms(400);
    EXPECT_EQ(t.run.store->charges().size(), 1u);

    // The server answers again: the first tick of the next start credits the waiting pack once, and the
    // line is gone.
    t.run.game.reset();
    support::ShopRun next(t.world.place());
    next.startUp();
    ASSERT_TRUE(next.until([&] { return next.goldReal() == 55; }));
    EXPECT_EQ(next.goldFree(), 5);
    next.gg().Tutorial.reset();
    next.game->platform().scenes().gotoScene(kShop, platform::SceneOptions{});
    next.frames(30);
    const auto& display = next.game->platform().display();
    EXPECT_TRUE(support::findTexts(display, "Waiting for the server").empty());
    EXPECT_FALSE(support::findTexts(display, "Owned:60").empty());
    EXPECT_EQ(next.store->charges().size(), 1u);
}

TEST(SceneShop, ItemDialogShot) {
    ShopApp t;
    t.player().UpdateGold(40, "test");
    t.go(kShop, {{"tab", 2}});
    t.shop().Open_HPDrinkShop({}, {});
    ASSERT_TRUE(t.waitDialog("HPDrink"));
    t.ms(300);
    t.shot("hp_drink_dialog");
}

} // namespace
