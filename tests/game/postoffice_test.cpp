/*
 * Runs the post office client against a loopback game server with a message board, and checks both
 * what the callbacks receive and what reached the server. A test makes a call, lets settle() run
 * frames until the game server and the social network are idle, then reads the collected answers
 * and the server's journal. Waiting times are crossed by moving the harness clock, failures come
 * from faults added to the server, and odd replies from replacing a command's handler. Rig holds
 * one player's app, while tests about two players or a restart create further App objects on the
 * same harness and server.
 */
#include "game/postoffice.h"
#include "gameserver/postoffice.h"
#include "lib/gameglobal.h"
#include "platform/json.h"
#include "support/harness.h"
#include "support/loopbackgame.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>

using gameserver::Fault;
using nlohmann::json;

namespace {

// The client is given mixed case, but the server reports ids in lower case, so expectations on its
// answers use the lower-case form.
constexpr const char* kPlayerUid = "Android_Test0001";
constexpr const char* kServerUid = "android_test0001";
constexpr const char* kOtherUid = "Android_Test0002";
constexpr const char* kMyFbId = "100000000000001"; // the stand-in network's user

const json kGold = {{"ticketInfo", json::array({{{"type", "gold"}, {"amount", 50}}})}, {"note", "welcome"}};

// One player's app against the loopback server with the board's commands.
struct App {
    App(support::Harness& h, gameserver::GameServer& server, const char* uid = kPlayerUid) : h(h) {
        support::configureClient(gg.GameServer, server, uid);
        gg.fbManager.SetAppID("app");
    }
    // Frames until neither the game server nor the social network has anything to do.
    void settle() {
        // Both sides have to be idle in the same frame, because an answer from one can start work
        // on the other: a social login is followed by a game server command, and a friend list
        // from the server by social requests.
        h.framesUntil([&] {
            return !gg.GameServer.busy() && gg.GameServer.queued() == 0 && !gg.fbManager.busy() &&
                   gg.fbManager.queued() == 0;
        });
    }

    // The order of these members matters: gg is built from h, and po refers into gg.
    support::Harness& h;
    lib::GameGlobal gg{h.platform(), h.settings()};
    game::PostOffice& po = gg.postOffice;
};

// Members are built from top to bottom, and each one uses those above it. They are destroyed in
// reverse, so the app goes before the server and the harness it refers to.
struct Rig {
    support::Harness h;
    std::unique_ptr<gameserver::GameServer> server = support::startLoopbackGameServer(h);
    std::shared_ptr<gameserver::PostOfficeBoard> board = gameserver::registerPostOffice(*server);
    App app{h, *server};
    game::PostOffice& po = app.po;

    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& e : server->journal())
            out.push_back(e.command);
        return out;
    }
    std::size_t count(const std::string& command) const {
        auto all = commands();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), command));
    }
    void advanceSeconds(double s) { h.clock().advanceMs(s * 1000); }
};

// Turns an absent value into JSON null so that answers can be compared in one type. In the
// expectations below, json() therefore means "answered with nothing".
json some(const std::optional<json>& v) {
    return v.value_or(json());
}

// The first seven rows refuse while the account is locked, the last six still send their command.
// The answer to a refusal differs by call: PostCurrentStats even says true, the lists are empty,
// and PostNews has no callback to answer.
TEST(PostOffice, WhileTheAccountIsLockedTheRefusingWrappersAnswerAtOnceAndSendNothing) {
    using Answers = std::vector<json>;
    struct Row {
        const char* name;
        std::function<void(game::PostOffice&, Answers&)> call;
        std::optional<json> atOnce; // the answer inside the call; none: no answer at all
        const char* sent;           // the command that still goes, or null
    };
    // Builds a callback that stores its argument as JSON, so calls with different callback types
    // share one answer list. It refers to that list, which must outlive the request.
    auto keep = [](Answers& a) { return [&a](const auto& v) { a.push_back(json(v)); }; };
    auto keepOptional = [](Answers& a) {
        return [&a](const std::optional<json>& v) { a.push_back(some(v)); };
    };
    const Row rows[] = {
        {"PostCurrentStats",
         [&](auto& po, auto& a) {
             po.PostCurrentStats({{"name", "Kim"}}, keep(a));
         },
         true, nullptr},
        {"PostNews",
         [](auto& po, auto&) {
             po.PostNews({kServerUid}, {{"type", "Rival"}});
         },
         std::nullopt, nullptr},
        {"GetFriendRequests", [&](auto& po, auto& a) { po.GetFriendRequests(keep(a)); }, json::array(),
         nullptr},
        {"SendFriendRequest", [&](auto& po, auto& a) { po.SendFriendRequest("abcdefghi", keepOptional(a)); },
         json(), nullptr},
        {"UpdateFriendRequest",
         [&](auto& po, auto& a) { po.UpdateFriendRequest("android_x", "accepted", 1, keep(a)); }, false,
         nullptr},
        {"SendAwards",
         [&](auto& po, auto& a) {
             po.SendAwards("android_x", {{"dollar", 5}}, keep(a));
         },
         false, nullptr},
        {"RedeemAwards",
         [&](auto& po, auto& a) {
             po.RedeemAwards([keep = keepOptional(a)](const auto& award, const json&) { keep(award); });
         },
         json(), nullptr},
        {"GetCurrentNews", [&](auto& po, auto& a) { (void)po.GetCurrentNews(keepOptional(a)); }, std::nullopt,
         "mbGetMessages"},
        {"GetFrinedCode",
         [&](auto& po, auto& a) {
             po.GetFrinedCode(
                 [&a](const std::optional<std::string>& c) { a.push_back(json(c.value_or(""))); });
         },
         std::nullopt, "getFriendCode"},
        {"RedeemServiceTicket", [&](auto& po, auto& a) { po.RedeemServiceTicket(7, keep(a)); }, std::nullopt,
         "stRedeemTicket"},
        {"CheckServiceTickets",
         [&](auto& po, auto& a) {
             po.CheckServiceTickets([&a](const json&, const json& info) { a.push_back(info); });
         },
         std::nullopt, "stCheckTickets"},
        {"UpdateFBConnectInfo",
         [&](auto& po, auto& a) {
             po.UpdateFBConnectInfo(std::nullopt, [&a](const auto& link) { a.push_back(link.index()); });
         },
         std::nullopt, "fbUpdateInfo"},
        {"GetActiveFBFriendData",
         [&](auto& po, auto& a) {
             po.GetActiveFBFriendData({"1"}, [&a](const auto& f) { a.push_back(f.has_value()); });
         },
         std::nullopt, "fbGetActiveFriendList"},
    };
    Rig rig;
    rig.app.gg.gameValues["_playerAccoutStatus"] = 1;
    ASSERT_TRUE(rig.app.gg.isAccountLocked());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one server, so requests are counted from here rather than from zero.
        const auto before = rig.server->requestCount();
        Answers answers;
        row.call(rig.po, answers);
        // Checked before any frame runs, which proves that a refusal answers inside the call and
        // that a sent request does not.
        if (row.atOnce) {
            EXPECT_EQ(answers, Answers{*row.atOnce});
        } else {
            EXPECT_TRUE(answers.empty());
        }
        rig.app.settle();
        // A few more frames after the queues are empty, to catch a late request or a second
        // answer.
        rig.h.frames(3);
        const auto journal = rig.server->journal();
        if (row.sent) {
            ASSERT_EQ(journal.size(), before + 1);
            EXPECT_EQ(journal.back().command, row.sent);
        } else {
            EXPECT_EQ(journal.size(), before);
            EXPECT_EQ(answers.size(), row.atOnce ? 1u : 0u) << "answered once";
        }
    }
}

// The wait starts at an answer, good or bad, and lasts 300 s. A post within it answers false
// without a request, and ClearCache ends it early.
TEST(PostOffice, PlayerInfoGoesAtMostOnceInFiveMinutesAfterTheLastAnswer) {
    Rig rig;
    std::vector<bool> answers;
    auto post = [&](const json& info) {
        rig.po.PostCurrentStats(info, [&](bool ok) { answers.push_back(ok); });
        rig.app.settle();
        return answers.back();
    };
    EXPECT_TRUE(post({{"name", "Kim"}, {"_FPI", 40}}));
    EXPECT_EQ(rig.server->journal().back().data,
              json({{"info", {{"name", "Kim"}, {"_FPI", 40}}}, {"latestMailIhave", 0}, {"bGetMail", true}}));
    EXPECT_EQ(some(rig.board->playerInfo(kServerUid)), json({{"name", "Kim"}, {"_FPI", 40}}));

    rig.advanceSeconds(100);
    // 100 s after the answer is too early; the 200 s added next bring it to exactly 300, which is
    // enough.
    EXPECT_FALSE(post({{"name", "Lee"}}));
    EXPECT_EQ(rig.server->requestCount(), 1u);

    rig.advanceSeconds(200);
    rig.server->addFault({.fault = Fault::ServerError, .times = 3, .command = "updatePlayerInfo"});
    EXPECT_FALSE(post({{"name", "Lee"}}));
    // One request before plus three tries of this one: the client repeats a refused request, so
    // three errors are needed to make the post itself fail.
    EXPECT_EQ(rig.server->requestCount(), 4u);
    EXPECT_FALSE(post({{"name", "Lee"}})) << "a failed post starts the wait as well";
    EXPECT_EQ(rig.server->requestCount(), 4u);

    rig.po.ClearCache();
    EXPECT_TRUE(post({{"name", "Lee"}}));
    // The new info replaces the old one whole: the _FPI of the first post is gone.
    EXPECT_EQ(some(rig.board->playerInfo(kServerUid)), json({{"name", "Lee"}}));
}

// Without a user id the post fails before anything is sent. If that failure started the
// five-minute wait, the second post here would be held back although no time has passed.
TEST(PostOffice, StatsAskedForBeforeTheUserIdIsKnownDoNotStartTheWait) {
    Rig rig;
    rig.app.gg.GameServer.setUserID("");
    std::vector<bool> answers;
    auto post = [&] {
        const auto before = answers.size();
        rig.po.PostCurrentStats({{"name", "Kim"}}, [&](bool ok) { answers.push_back(ok); });
        // Waits for this post's own answer by comparing with the count taken before it, so an
        // earlier answer cannot be mistaken for it.
        EXPECT_TRUE(rig.h.framesUntil([&] { return answers.size() > before; }));
        return !answers.empty() && answers.back();
    };
    EXPECT_FALSE(post()) << "nothing could be sent";
    EXPECT_EQ(rig.server->requestCount(), 0u);
    rig.app.gg.GameServer.setUserID(kPlayerUid);
    EXPECT_TRUE(post()) << "sent at once once the id is known";
    EXPECT_EQ(rig.count("updatePlayerInfo"), 1u);
}

// A news post has no callback: a refused one is not sent again, and the error handler, which holds the
// queue behind its dialog, is not asked.
TEST(PostOffice, ARefusedNewsPostIsSentOnceAndHoldsNothing) {
    Rig rig;
    int asked = 0;
    rig.app.gg.GameServer.SetErrorHandler([&](lib::GameServer::Resume) {
        ++asked;
        return false;
    });
    // Leaves room for three refusals although one is expected, so a repeated post would be refused
    // too and show up in the count. The fault names one command and does not touch getFriendCode
    // below.
    rig.server->addFault({.fault = Fault::ServerError, .times = 3, .command = "mbPostMessage"});
    rig.po.PostNews({kOtherUid}, {{"type", "Rival"}});
    rig.app.settle();
    EXPECT_EQ(rig.count("mbPostMessage"), 1u);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(rig.app.gg.GameServer.held());
    std::optional<std::string> code;
    rig.po.GetFrinedCode([&](const auto& c) { code = c; });
    rig.app.settle();
    EXPECT_TRUE(code) << "the next request goes";
}

TEST(PostOffice, NewsComeFromTheServerAndThenFromTheStoreForTwoMinutes) {
    Rig rig;
    std::vector<json> answers;
    auto fetch = [&] {
        // The returned value tells the two paths apart: it is set when a request goes out and
        // empty when the stored list has already answered inside the call.
        return rig.po.GetCurrentNews([&](const std::optional<json>& news) { answers.push_back(some(news)); });
    };
    rig.po.PostNews({kPlayerUid}, {{"type", "Rival"}});
    rig.app.settle();

    EXPECT_TRUE(fetch().has_value());
    rig.app.settle();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].size(), 1u);
    EXPECT_EQ(answers[0][0]["from"], kServerUid);
    EXPECT_EQ(answers[0][0]["data"], json({{"type", "Rival"}}));

    // This second post makes the server's list longer than the stored one, so the size of an
    // answer shows where it came from: 1 from the store, 2 from the server.
    rig.po.PostNews({kPlayerUid}, {{"type", "Match"}, {"bWin", true}, {"message", "gg"}});
    rig.app.settle();
    const auto requests = rig.server->requestCount();
    rig.advanceSeconds(100);
    EXPECT_FALSE(fetch().has_value());
    ASSERT_EQ(answers.size(), 2u) << "answered inside the call";
    EXPECT_EQ(answers[1].size(), 1u) << "the stored list";
    EXPECT_EQ(rig.server->requestCount(), requests);

    // 100 + 21 = 121 s since the first fetch, just past the two minutes.
    rig.advanceSeconds(21);
    rig.server->addFault({.fault = Fault::ServerError, .times = 3, .command = "mbGetMessages"});
    EXPECT_TRUE(fetch().has_value());
    rig.app.settle();
    EXPECT_EQ(answers.size(), 3u) << "a failed fetch answers once";
    EXPECT_EQ(answers[2], json());

    EXPECT_TRUE(fetch().has_value()) << "a failure does not restart the two minutes";
    rig.app.settle();
    EXPECT_EQ(answers.back().size(), 2u);
    EXPECT_EQ(answers.back()[0]["data"]["type"], "Match") << "newest first";

    // Clearing empties the stored list but does not end the two minutes, so the next fetch still
    // sends nothing and answers with an empty list.
    rig.po.ClearCache();
    EXPECT_FALSE(fetch().has_value());
    EXPECT_EQ(answers.back(), json::array());
}

TEST(PostOffice, TheFriendCodeFollowsTheLastAnswer) {
    Rig rig;
    std::vector<std::optional<std::string>> codes;
    auto get = [&] {
        rig.po.GetFrinedCode([&](const auto& code) { codes.push_back(code); });
        rig.app.settle();
        return codes.back();
    };
    const auto code = get();
    ASSERT_TRUE(code);
    EXPECT_EQ(game::normalisedFriendCode(*code), code) << *code;
    EXPECT_EQ(get(), code) << "the server keeps the player's code";

    // From here on the command succeeds without naming a code, so any code returned must be the
    // stored one.
    rig.server->registerCommand("getFriendCode", [](const auto&) { return gameserver::CommandReply{}; });
    EXPECT_EQ(get(), code) << "an answer without a code keeps the stored one";
    rig.server->addFault({.fault = Fault::ServerError, .times = 3, .command = "getFriendCode"});
    EXPECT_EQ(get(), std::nullopt);
    // The three errors were used up by the call before. This one succeeds, again without a code,
    // and finds nothing stored to fall back on.
    EXPECT_EQ(get(), std::nullopt) << "a failure forgets the stored code";
}

TEST(PostOffice, FriendRequestsByCode) {
    Rig rig;
    // A second player on the same harness and server; it sends the request that the rig's player
    // later finds and accepts.
    App other(rig.h, *rig.server, kOtherUid);
    std::optional<std::string> code;
    rig.po.GetFrinedCode([&](const auto& c) { code = c; });
    rig.app.settle();
    ASSERT_TRUE(code);

    std::vector<json> found;
    auto request = [&](const std::optional<std::string>& c) {
        other.po.SendFriendRequest(c, [&](const std::optional<json>& id) { found.push_back(some(id)); });
    };
    std::string upper = *code;
    // Codes are accepted in capitals but must go out in lower case, as the journal check below
    // shows.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    request(upper);
    other.settle();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], kServerUid);
    EXPECT_EQ(rig.server->journal().back().data, json({{"fcode", *code}})) << "sent in lower case";

    struct Refused {
        std::optional<std::string> code;
        const char* why;
    };
    const auto requests = rig.server->requestCount();
    // A code has nine characters. The last three samples have that length, so only the character
    // in them can be the reason for the refusal.
    for (const auto& r : {Refused{std::nullopt, "absent"}, Refused{"abcdefgh", "8 characters"},
                          Refused{"abcdefghij", "10 characters"}, Refused{"abcd/fghi", "a slash"},
                          Refused{"abc\"efghi", "a quotation mark"}, Refused{"abc{efghi", "a brace"}}) {
        SCOPED_TRACE(r.why);
        found.clear();
        request(r.code);
        EXPECT_EQ(found, std::vector<json>{json()}) << "answered at once";
    }
    other.settle();
    EXPECT_EQ(rig.server->requestCount(), requests);

    found.clear();
    // Well formed, so it passes the client's own check and the server is the one to say that
    // nobody has it.
    request("zzzzzzzz2");
    other.settle();
    EXPECT_EQ(found, std::vector<json>{json()}) << "nobody holds the code";
    // A success with no message in it. The client must not answer with the id it got from the
    // first request.
    rig.server->registerCommand("requestFriendWithCode",
                                [](const auto&) { return gameserver::CommandReply{}; });
    request(*code);
    other.settle();
    EXPECT_EQ(found.back(), json()) << "an answer without a friend does not name the last one again";
    rig.server->registerCommand(
        "requestFriendWithCode",
        [board = rig.board](const gameserver::CommandRequest& r) { return board->run(r); });

    json waiting;
    rig.po.GetFriendRequests([&](const json& list) { waiting = list; });
    rig.app.settle();
    // Only the first request reached the board with a real code: the malformed ones were never
    // sent, the unknown one matched nobody, and the last met the replaced handler.
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0]["id"], "android_test0002");

    std::vector<bool> updated;
    // The second round repeats the same answer, which must fail because the request is no longer
    // waiting.
    for (int i = 0; i < 2; ++i) {
        rig.po.UpdateFriendRequest("android_test0002", "accepted", 1,
                                   [&](bool ok) { updated.push_back(ok); });
        rig.app.settle();
    }
    EXPECT_EQ(updated, (std::vector<bool>{true, false})) << "the request is answered once";
    const auto news = rig.board->news(kOtherUid);
    ASSERT_FALSE(news.empty());
    EXPECT_EQ(news[0]["data"], json({{"type", "FriendRequest"}, {"stats", "accepted"}}));
}

TEST(PostOffice, AwardsAreRedeemedOnceAnHourAndEachBlockOnlyOnce) {
    Rig rig;
    std::optional<bool> sent;
    rig.po.SendAwards(kPlayerUid, {{"dollar", 100}}, [&](bool ok) { sent = ok; });
    rig.app.settle();
    EXPECT_EQ(sent, true);
    const json request = rig.server->journal().back().data;
    // The client picks the key itself, so the test reads it from the journal, checks its range and
    // uses it to recognise the block later.
    const auto skey = request["skey"].get<std::int64_t>();
    EXPECT_GE(skey, game::PostOffice::kAwardKeyMin);
    EXPECT_LE(skey, game::PostOffice::kAwardKeyMax);
    EXPECT_EQ(request, json({{"uid", kPlayerUid}, {"skey", skey}, {"info", {{"dollar", 100}}}}));

    std::vector<json> blocks;
    auto redeem = [&] {
        rig.po.RedeemAwards(
            [&](const std::optional<json>& block, const json&) { blocks.push_back(some(block)); });
        rig.app.settle();
        return blocks.back();
    };
    // The block comes back with its key added to the awards, which gives a later copy something to
    // be recognised by.
    EXPECT_EQ(redeem(), json({{"dollar", 100}, {"skey", skey}}));
    EXPECT_EQ(redeem(), json()) << "within the hour";
    EXPECT_EQ(rig.count("awRedeemAwards"), 1u);

    rig.advanceSeconds(3600);
    // Delivers the same block with the same key again. The request does go out after the hour, but
    // the award must not be handed out a second time.
    rig.server->queueMessage("AWARDREDEMPTION", {{"dollar", 100}, {"skey", skey}});
    EXPECT_EQ(redeem(), json()) << "the block handed out last time";
    EXPECT_EQ(rig.count("awRedeemAwards"), 2u);

    rig.advanceSeconds(3600);
    EXPECT_EQ(redeem(), json()) << "nothing waiting; the repeated block was not kept";
}

// The board's ticket list with the redeemed ones too, and one whose credits cannot be read.
void listEveryTicket(Rig& rig) {
    rig.server->registerCommand("stCheckTickets", [board = rig.board](const gameserver::CommandRequest& r) {
        // The request is const, so a copy carries the extra flag to the board.
        auto all = r;
        all.data["bGetRedeemed"] = true;
        auto reply = board->run(all);
        // The ticket list is the first message of the board's reply. The added entry is open, with
        // status 0, so only its broken info text can keep it from being redeemed.
        reply.messages[0].value.push_back({{"sticket_id", 99}, {"status", 0}, {"info", "{unreadable"}});
        return reply;
    });
}

TEST(PostOffice, OpenTicketsAreRedeemedAndReportedOnce) {
    Rig rig;
    const auto open = rig.board->addServiceTicket(kServerUid, kGold);
    // The last argument is the status: 1 marks the ticket as already redeemed.
    const auto used =
        rig.board->addServiceTicket(kServerUid, {{"ticketInfo", json::array()}, {"note", "x"}}, 1);
    listEveryTicket(rig);

    std::vector<json> reported;
    // The second run lists the first ticket again, now with status 1, so it must be neither
    // redeemed nor reported again.
    for (int run = 0; run < 2; ++run) {
        rig.po.CheckServiceTickets([&](const json&, const json& info) { reported.push_back(info); });
        rig.app.settle();
    }
    EXPECT_EQ(reported, std::vector<json>{kGold});
    std::vector<json> redeemed;
    for (const auto& e : rig.server->journal())
        if (e.command == "stRedeemTicket") redeemed.push_back(e.data);
    EXPECT_EQ(redeemed, std::vector<json>{json({{"ticketID", open}})})
        << "neither the used ticket nor the unreadable one";
    EXPECT_EQ(rig.board->ticketStatus(kServerUid, open), 1);
    EXPECT_EQ(rig.board->ticketStatus(kServerUid, used), 1);
}

TEST(PostOffice, RedeemedCreditsSurviveAnEndBeforeTheRecordIsWritten) {
    // No Rig here, because the app has to end and start again while the harness, with its
    // settings, and the server live on.
    support::Harness h;
    auto server = support::startLoopbackGameServer(h);
    auto board = gameserver::registerPostOffice(*server);
    const auto ticket = board->addServiceTicket(kServerUid, kGold);
    std::vector<json> credited;
    auto credit = [&](const json&, const json& info) { credited.push_back(info); };
    {
        App first(h, *server);
        // By the time this settles the server counts the ticket as redeemed and will not offer it
        // again, so the client itself must remember the credit until the record is written.
        first.po.CheckServiceTickets(credit);
        first.settle();
        ASSERT_EQ(credited, std::vector<json>{kGold});
    } // ends while saving is still locked: the record never held the credit

    credited.clear();
    {
        App next(h, *server);
        // Must not forget the credit: in this run it has not been applied to the record yet. The
        // same call after the replay does clear it.
        next.po.ServiceTicketCreditsSaved(); // a write of the record as loaded, before the credit
        next.po.ReplayServiceTicketCredits(credit);
        EXPECT_EQ(credited, std::vector<json>{kGold}) << "the next start applies it";
        next.po.ReplayServiceTicketCredits(credit);
        EXPECT_EQ(credited.size(), 2u) << "every load of the record until it is written";

        // A server that lists the ticket as open again does not get it redeemed twice.
        server->registerCommand("stCheckTickets", [&](const auto&) {
            return gameserver::CommandReply{
                .messages = {
                    {"SERVICETICKETS",
                     {{{"sticket_id", ticket}, {"status", 0}, {"info", platform::writeJson(kGold)}}}}}};
        });
        next.po.CheckServiceTickets(credit);
        next.settle();
        EXPECT_EQ(credited.size(), 2u);
        next.po.ServiceTicketCreditsSaved();
    }
    EXPECT_EQ(server->journal().size(), 3u) << "stCheckTickets, stRedeemTicket, stCheckTickets";

    credited.clear();
    App after(h, *server);
    after.po.ReplayServiceTicketCredits(credit);
    EXPECT_TRUE(credited.empty()) << "written with the record";
}

// The answer has three forms: the id as text when it differs from the stored one, true when it is
// the same, and false when the login fails.
TEST(PostOffice, SocialLinkMeAndFriends) {
    Rig rig;
    std::vector<game::PostOffice::FbLink> links;
    auto link = [&](const std::optional<std::string>& stored) {
        rig.po.UpdateFBConnectInfo(stored, [&](const auto& l) { links.push_back(l); });
        rig.app.settle();
        return links.back();
    };
    // The explicit std::string makes sure that the text form is chosen, since a character pointer
    // can also convert to bool.
    EXPECT_EQ(link(std::nullopt), game::PostOffice::FbLink(std::string(kMyFbId)));
    EXPECT_EQ(rig.server->journal().back().data, json({{"fbid", kMyFbId}, {"fbinfo", json::object()}}));
    EXPECT_EQ(link(kMyFbId), game::PostOffice::FbLink(true));
    EXPECT_EQ(rig.count("fbUpdateInfo"), 2u) << "the server is told all the same";
    // Scripts the next login only; the friend list further down logs in normally again. Without a
    // login the server is not told, so the count stays at 2.
    rig.h.social().scriptLogin(platform::LoginOutcome::Error);
    EXPECT_EQ(link(kMyFbId), game::PostOffice::FbLink(false));
    EXPECT_EQ(rig.count("fbUpdateInfo"), 2u);

    std::vector<json> lists;
    auto active = [&] {
        rig.po.GetActiveFBFriendList([&](const std::optional<json>& m) { lists.push_back(some(m)); });
        rig.app.settle();
        return lists.back();
    };
    const json installed = active();
    EXPECT_EQ(installed.size(), 19u);
    EXPECT_EQ(installed["100000000000101"], json({{"priority", 0}}));
    rig.h.social().scriptLogin(platform::LoginOutcome::Error);
    EXPECT_EQ(active(), json());
    // The failed login answered once, with nothing, rather than repeating the list from before.
    EXPECT_EQ(lists.size(), 2u);

    std::optional<json> me;
    rig.po.GetMeInFB([&](const std::optional<json>& m) { me = m; });
    rig.app.settle();
    ASSERT_TRUE(me);
    EXPECT_EQ((*me)["fbData"]["fbname"], "Casey Fighter");
    EXPECT_EQ((*me)["fbData"]["remotePic"]["url"], "http://127.0.0.1:8633/pictures/100000000000001.png");
}

TEST(PostOffice, ActiveFriendsAreReadFromTheSocialNetworkOneByOne) {
    Rig rig;
    // Three friends who play, and a player whose social id the network does not know.
    const std::vector<std::pair<std::string, std::string>> players = {{"android_f1", "100000000000101"},
                                                                      {"android_f2", "100000000000102"},
                                                                      {"android_f3", "100000000000103"},
                                                                      {"android_gone", "100000000009999"}};
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto& [uid, fbid] = players[i];
        // Sends under another player's id, which fills the board without an app for each player.
        // The powers become 10, 20, 30 and 40.
        rig.app.gg.GameServer.debugSendMessage(uid, "fbUpdateInfo", json{{"fbid", fbid}}, {});
        rig.app.gg.GameServer.debugSendMessage(uid, "updatePlayerInfo",
                                               json{{"info", {{"_FPI", 10 * (i + 1)}}}}, {});
    }
    rig.app.settle();

    std::vector<std::optional<std::vector<game::FBFriendEntry>>> answers;
    auto ask = [&](const std::vector<std::string>& ids) {
        rig.po.GetActiveFBFriendData(ids, [&](const auto& friends) { answers.push_back(friends); });
        rig.app.settle();
        return answers.back();
    };
    const auto socialBefore = rig.h.social().log().size();
    // Five ids shrink in two steps: the server knows no player for the one ending in 104, and the
    // network has no profile for the one ending in 9999. The unknown profile drops out without
    // failing the others.
    const auto friends =
        ask({"100000000000101", "100000000000102", "100000000000103", "100000000009999", "100000000000104"});
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->size(), 3u);
    // Four players come back from the server and each is read separately: 4 * 2 = 8 log entries,
    // including the one that is then dropped.
    EXPECT_EQ(rig.h.social().log().size() - socialBefore, 8u) << "a login and a request for each of four";
    const auto first = (*friends)[0].toJson();
    EXPECT_EQ(first["uid"], "android_f1");
    EXPECT_EQ(first["_FPI"], 10);
    EXPECT_EQ(first["fbData"]["fbid"], "100000000000101");
    EXPECT_EQ(first["fbData"]["fbname"], "Aiko Sato");
    EXPECT_EQ(first["fbData"]["remotePic"]["url"], "http://127.0.0.1:8633/pictures/100000000000101.png");
    EXPECT_EQ((*friends)[2].uid, "android_f3");

    // An empty list means that the server found nobody; no list at all, as in the next check,
    // means that the request failed.
    EXPECT_EQ(ask({"100000000000104"}), std::vector<game::FBFriendEntry>{}) << "nobody plays";
    rig.server->addFault({.fault = Fault::ServerError, .times = 3, .command = "fbGetActiveFriendList"});
    EXPECT_EQ(ask({"100000000000101"}), std::nullopt);
    EXPECT_EQ(answers.size(), 3u);
}

} // namespace
