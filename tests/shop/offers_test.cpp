/*
 * Checks the shop's helpers without starting a game: offers become numbered tiles, a store name is
 * joined to an address, and tracking events are read from settings. Offers are built by pack(),
 * and shown() reduces the resulting tiles to short strings to compare.
 */
#include "shop/shop.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Without a price the key is left out, which makes the order fall back to the amount.
json pack(std::int64_t amount, std::optional<double> price = std::nullopt) {
    json o = {{"productIdentifier", "p" + std::to_string(amount)}, {"amount", amount}};
    if (price) o["price"] = *price;
    return o;
}

// "id:picture" of each tile, in order.
std::vector<std::string> shown(const json& offers, std::int64_t minimum) {
    std::vector<std::string> out;
    for (const auto& t : shop::arrangeOffers(offers, minimum))
        out.push_back(t.offer["productIdentifier"].get<std::string>() + ":" + std::to_string(t.picture));
    return out;
}

TEST(ArrangeOffers, ShowsThePacksOfTheMinimumInTheirOrder) {
    // Listed out of order; prices that do not follow the amounts.
    const json priced = json::array({pack(300, 4.99), pack(10, 0.99), pack(55, 9.99), pack(120, 1.99)});
    const json unpriced = json::array({pack(300), pack(10), pack(55), pack(120)});
    struct Case {
        const char* what;
        json offers;
        std::int64_t minimum;
        std::vector<std::string> tiles;
    };
    // Tiles are ordered by price, but pictures are numbered by amount over all packs before any is
    // hidden: p55 costs most, so it comes last, yet keeps picture 2. "Largest" also goes by
    // amount, so p300 stays and not the dearer p55.
    const std::vector<Case> cases = {
        {"every pack, by price", priced, 0, {"p10:1", "p120:3", "p300:4", "p55:2"}},
        {"every pack, by amount", unpriced, 0, {"p10:1", "p55:2", "p120:3", "p300:4"}},
        {"smaller packs hidden keep their numbers", unpriced, 56, {"p120:3", "p300:4"}},
        {"a minimum equal to a pack keeps it", unpriced, 55, {"p55:2", "p120:3", "p300:4"}},
        {"above every pack: the largest alone", priced, 1000, {"p300:4"}},
        {"one priced, one not: by amount", json::array({pack(55, 9.99), pack(10)}), 0, {"p10:1", "p55:2"}},
        {"no offers: no tiles", json::array(), 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.offers, c.minimum), c.tiles) << c.what;
}

TEST(StoreLink, JoinsTheStoreToTheAddress) {
    EXPECT_EQ(shop::storeLink("https://a.example/legal", "google"), "https://a.example/legal?store=google");
    EXPECT_EQ(shop::storeLink("https://a.example/n?page=pay", "apple"),
              "https://a.example/n?page=pay&store=apple");
}

TEST(ShopSettings, ReadsTheTrackingEventsOfEachTarget) {
    // std::get throws, failing the test, if the text did not parse into settings.
    const auto settings = std::get<platform::Settings>(platform::Settings::fromText(
        R"({"trackingEventGoldShop_google": "g1", "trackingEventItemShop_google": "i1", "samsungStorePage": "s"})"));
    const auto s = shop::ShopSettings::from(settings);
    // Both google keys land in one entry, and the store page adds none.
    ASSERT_EQ(s.tracking.size(), 1u);
    EXPECT_EQ(s.tracking.at("google").gold, "g1");
    EXPECT_EQ(s.tracking.at("google").item, "i1");
    EXPECT_EQ(s.samsungStorePage, "s");
}

} // namespace
