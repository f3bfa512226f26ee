/*
 * Runs commands straight on a PostOfficeBoard, with no server or network between, and checks
 * friend codes, messages, awards and service tickets. The Board helper supplies each command's
 * user and time, and message() unpacks the reply. Each test starts with an empty board, and what
 * one command stores the later ones read, so their order within a test matters.
 */
#include "game/postoffice.h"
#include "gameserver/postoffice.h"
#include "platform/json.h"

#include <gtest/gtest.h>
#include <set>

using gameserver::CommandReply;
using gameserver::CommandRequest;
using gameserver::PostOfficeBoard;
using nlohmann::json;

namespace {

struct Board {
    gameserver::PostOfficeBoard board;
    // Goes up by one with each command, so a test can work out the time stamped on an entry: the
    // first command runs at 1000, the second at 1001.
    std::int64_t clockMs = 1000;

    CommandReply run(const std::string& uid, const std::string& command, json data = json::object()) {
        return board.run(
            {.command = command, .userId = uid, .data = std::move(data), .receivedMs = clockMs++});
    }
    // The value of the reply's one message, or none.
    std::optional<json> message(const std::string& uid, const std::string& command,
                                json data = json::object()) {
        auto reply = run(uid, command, std::move(data));
        // Having no message is an outcome of its own, as when no awards wait, and differs from a
        // message with an empty list.
        if (reply.messages.empty()) return std::nullopt;
        return reply.messages.front().value;
    }
};

TEST(LoopbackPostOffice, FriendCodesAreValidUniqueAndKept) {
    Board b;
    std::set<std::string> codes;
    for (int i = 0; i < 50; ++i) {
        const std::string uid = "android_" + std::to_string(i);
        const auto code = b.message(uid, "getFriendCode").value_or(json()).get<std::string>();
        // The game's own normalising must leave the code as it is, which ties the server's codes
        // to the form the game accepts.
        EXPECT_EQ(game::normalisedFriendCode(code), code) << code;
        // Asking again must return the code already given, not make another.
        EXPECT_EQ(b.message(uid, "getFriendCode"), json(code));
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 50u);
}

TEST(LoopbackPostOffice, MessagesAwardsAndTicketsStayUntilTaken) {
    Board b;
    b.run("android_a", "updatePlayerInfo", {{"info", {{"name", "Kim"}}}});
    // Addressed to "Android_B" but read as android_b below: user ids are matched without regard to
    // case.
    EXPECT_EQ(b.run("android_a", "mbPostMessage",
                    {{"destAddrs", {"Android_B", "android_c"}}, {"data", {{"type", "Rival"}}}})
                  .result,
              "ok");
    // Read twice, since reading must not remove the message. Its time is 1001 because the name
    // upload before it took 1000, and that upload is also where from_name comes from.
    for (int i = 0; i < 2; ++i) {
        const auto news = b.message("android_b", "mbGetMessages").value_or(json());
        ASSERT_EQ(news.size(), 1u) << "read " << i + 1 << " times";
        EXPECT_EQ(news[0], json({{"time", 1001},
                                 {"from", "android_a"},
                                 {"from_name", "Kim"},
                                 {"data", {{"type", "Rival"}}}}));
    }
    EXPECT_EQ(b.board.news("android_c").size(), 1u);

    b.run("android_a", "awAddAwards", {{"uid", "Android_B"}, {"skey", 40000}, {"info", {{"dollar", 50}}}});
    b.run("android_c", "awAddAwards", {{"uid", "android_b"}, {"skey", 50000}, {"info", {{"dollar", 25}}}});
    // The waiting awards come as one sum, 50 + 25 = 75, with the skey of the later one. Redeeming
    // takes them, so the next call has no message.
    EXPECT_EQ(b.message("android_b", "awRedeemAwards"), json({{"dollar", 75}, {"skey", 50000}}));
    EXPECT_EQ(b.message("android_b", "awRedeemAwards"), std::nullopt);

    const json info = {{"ticketInfo", {{{"type", "gold"}, {"amount", 5}}}}, {"note", "sorry"}};
    // Added on the board directly, not by a player's command; its return value is the id the
    // player later redeems.
    const auto ticket = b.board.addServiceTicket("Android_B", info);
    const auto tickets = b.message("android_b", "stCheckTickets", {{"bGetRedeemed", false}}).value_or(json());
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(tickets[0]["sticket_id"], ticket);
    EXPECT_EQ(tickets[0]["status"], 0);
    // The info travels as JSON text inside the JSON reply, so it has to be parsed before it can be
    // compared.
    EXPECT_EQ(platform::parseJson(tickets[0]["info"].get<std::string>()), info);
    // Has to come before the owner redeems it: afterwards the same result would prove nothing
    // about whose ticket it is.
    EXPECT_EQ(b.run("android_c", "stRedeemTicket", {{"ticketID", ticket}}).result, "ticket_not_open")
        << "another player's ticket";
    EXPECT_EQ(b.run("android_b", "stRedeemTicket", {{"ticketID", ticket}}).result, "ok");
    EXPECT_EQ(b.run("android_b", "stRedeemTicket", {{"ticketID", ticket}}).result, "ticket_not_open");
    EXPECT_EQ(b.message("android_b", "stCheckTickets", {{"bGetRedeemed", false}}), json::array());
    // A redeemed ticket is not deleted; it is left out unless the redeemed ones are asked for.
    EXPECT_EQ(b.message("android_b", "stCheckTickets", {{"bGetRedeemed", true}}).value_or(json()).size(), 1u);
}

TEST(LoopbackPostOffice, MalformedDataIsAClientError) {
    Board b;
    // Each case breaks one thing: a field is missing, empty or of the wrong type, such as a ticket
    // id given as text. In the last two the text alone has kValueBytes letters, so the JSON around
    // it takes the value past that size.
    const std::pair<const char*, json> cases[] = {
        {"updatePlayerInfo", json::object()},
        {"mbPostMessage", {{"destAddrs", "android_b"}, {"data", json::object()}}},
        {"requestFriendWithCode", {{"fcode", 5}}},
        {"fbUpdateInfo", {{"fbid", ""}}},
        {"awAddAwards", {{"uid", "android_b"}, {"skey", 1}}},
        {"stRedeemTicket", {{"ticketID", "1"}}},
        {"updatePlayerInfo", {{"info", {{"name", std::string(PostOfficeBoard::kValueBytes, 'k')}}}}},
        {"mbPostMessage",
         {{"destAddrs", {"android_b"}},
          {"data", {{"message", std::string(PostOfficeBoard::kValueBytes, 'm')}}}}},
    };
    for (const auto& [command, data] : cases)
        EXPECT_EQ(b.run("android_a", command, data).result, "CLIENT_ERROR") << command;
}

// Two of the largest amounts would overflow when the waiting awards are added up.
TEST(LoopbackPostOffice, AwardAmountsOutsideASaneRangeAreRefused) {
    Board b;
    // Covers both integer kinds at their top, a negative, a floating-point number and the first
    // amount past the limit.
    const json refused[] = {INT64_MAX, std::uint64_t(UINT64_MAX), -1, 1e300,
                            PostOfficeBoard::kMaxAwardAmount + 1};
    for (const auto& amount : refused)
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(b.run("android_a", "awAddAwards",
                            {{"uid", "android_b"}, {"skey", 40000 + i}, {"info", {{"dollar", amount}}}})
                          .result,
                      "CLIENT_ERROR")
                << amount;
    // Shows that a refused award leaves nothing behind, not even an entry without an amount.
    EXPECT_EQ(b.message("android_b", "awRedeemAwards"), std::nullopt);
    // The limit itself is allowed, and two such awards must add up exactly.
    for (int i = 0; i < 2; ++i)
        b.run("android_a", "awAddAwards",
              {{"uid", "android_b"},
               {"skey", 50000 + i},
               {"info", {{"dollar", PostOfficeBoard::kMaxAwardAmount}}}});
    EXPECT_EQ(b.message("android_b", "awRedeemAwards"),
              json({{"dollar", 2 * PostOfficeBoard::kMaxAwardAmount}, {"skey", 50001}}));
}

TEST(LoopbackPostOffice, EveryListKeptIsBoundedAndTheOldestGoesFirst) {
    Board b;
    // Three too many, so the entries numbered 0, 1 and 2 must go and number 3 becomes the oldest.
    const std::size_t more = PostOfficeBoard::kListKept + 3;
    for (std::size_t i = 0; i < more; ++i) {
        b.run("android_a", "awAddAwards", {{"uid", "android_b"}, {"skey", i}, {"info", {{"dollar", 1}}}});
        b.board.addServiceTicket("android_b", {{"note", i}});
    }
    // Each award is worth 1, so the sum counts those kept, and the skey shows that the newest is
    // among them.
    EXPECT_EQ(b.message("android_b", "awRedeemAwards"),
              json({{"dollar", PostOfficeBoard::kListKept}, {"skey", more - 1}}));
    const auto tickets = b.message("android_b", "stCheckTickets", {{"bGetRedeemed", true}}).value_or(json());
    ASSERT_EQ(tickets.size(), PostOfficeBoard::kListKept);
    EXPECT_EQ(platform::parseJson(tickets[0]["info"].get<std::string>()), json({{"note", 3}}));

    // Fetched now, because the code is needed again after its owner has been pushed out.
    const std::string code = b.message("android_b", "getFriendCode").value_or(json()).get<std::string>();
    for (std::size_t i = 0; i < more; ++i)
        b.run("android_" + std::to_string(i), "requestFriendWithCode", {{"fcode", code}});
    const auto requests = b.message("android_b", "getFriendRequests").value_or(json());
    ASSERT_EQ(requests.size(), PostOfficeBoard::kListKept);
    EXPECT_EQ(requests[0]["id"], "android_3");

    // Players beyond the bound: the first ones seen go, their codes with them.
    for (std::size_t i = 0; i < PostOfficeBoard::kPlayersKept; ++i)
        b.run("android_p" + std::to_string(i), "updatePlayerInfo", {{"info", {{"name", "p"}}}});
    // android_b was seen before the kPlayersKept new names, which fill the board by themselves, so
    // neither the player nor a lookup by the old code may find anything. The last one added must
    // still be there.
    EXPECT_EQ(b.board.friendCode("android_b"), std::nullopt);
    EXPECT_EQ(b.run("android_x", "requestFriendWithCode", {{"fcode", code}}).result, "fcode_not_found");
    EXPECT_TRUE(b.board.playerInfo("android_p" + std::to_string(PostOfficeBoard::kPlayersKept - 1)));
}

} // namespace
