/*
 * Checks the queue of social requests and the cache of downloaded pictures, with a scripted social
 * service and a local HTTP server. Requests wait for an app id, then go one at a time, each with
 * its own login, and a failed or silent login must not block those behind it. In the simulator the
 * answers come from test data without login or queue. Pictures are stored in the temporary
 * directory under a name made from their URL and fetched again when they are a week old.
 */
#include "httpserver/server.h"
#include "lib/gameglobal.h"
#include "platform/digest.h"
#include "platform/json.h"
#include "support/harness.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

using nlohmann::json;
using platform::LoginOutcome;

namespace {

// What one callback was given.
struct SocialAnswer {
    std::string path;
    platform::SocialEvent event;
    // Empty when the request failed or ended at the login, so readers fall back with value_or.
    std::optional<json> decoded;
};

struct FbFixture {
    // The harness has to stay declared before the game object, which is built on its platform and
    // settings.
    support::Harness h;
    lib::GameGlobal gg{h.platform(), h.settings()};
    lib::FbManager& fb = gg.fbManager;
    std::vector<SocialAnswer> answers;

    void ask(const std::string& path, json params = json::object()) {
        // The path is captured by value because the callback usually runs frames after ask() has
        // returned.
        fb.Request(path, "GET", std::move(params), [this, path](const auto& event, const auto& decoded) {
            answers.push_back({path, event, decoded});
        });
    }
};

TEST(FbManager, RequestsWaitForTheAppIdAndGoOneAtATimeInOrder) {
    FbFixture f;
    f.ask("me");
    f.ask("me/friends", {{"fields", "id,installed"}});
    f.h.frames(5);
    // Both requests are kept, not refused, while there is no app id, and no login is tried either.
    EXPECT_TRUE(f.answers.empty());
    EXPECT_TRUE(f.h.social().log().empty());

    f.fb.SetAppID("app-id");
    f.h.frames(1);
    EXPECT_TRUE(f.fb.busy());
    EXPECT_EQ(f.h.social().log(), (std::vector<std::string>{"login app-id"})) << "one login at a time";
    f.h.frames(6);
    ASSERT_EQ(f.answers.size(), 2u);
    EXPECT_EQ(f.answers[0].path, "me");
    EXPECT_EQ(f.answers[0].decoded.value_or(json())["id"], "100000000000001");
    EXPECT_EQ(f.answers[1].path, "me/friends");
    const json friends = f.answers[1].decoded.value_or(json())["data"];
    EXPECT_EQ(friends.size(), 25u);
    EXPECT_EQ(
        std::count_if(friends.begin(), friends.end(), [](const json& e) { return e.contains("installed"); }),
        19);
    // Two requests make two entries each, a login and the request itself.
    EXPECT_EQ(f.h.social().log().size(), 4u) << "each request logs in first";
    EXPECT_FALSE(f.fb.busy());
}

TEST(FbManager, TheQueueAcrossLoginOutcomes) {
    struct Case {
        LoginOutcome outcome;
        std::string type, phase;
        bool isError;
        // An upper limit: the loop below ends at the first answer.
        double waitMs; // until the first request is answered
    };
    const Case cases[] = {
        {LoginOutcome::Success, "request", "", false, 100},
        {LoginOutcome::Error, "session", "login", true, 100},
        {LoginOutcome::Cancelled, "session", "loginCancelled", false, 100},
        // An end the client does not know, and no end at all, fail the request and free the queue.
        {LoginOutcome::Failed, "session", "loginFailed", true, 100},
        {LoginOutcome::Silent, "request", "", true, lib::FbManager::kDefaultTimeoutMs + 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase + " " + c.type);
        FbFixture f;
        f.fb.SetAppID("app-id");
        // The scripted outcome applies to the first login; the second request logs in normally and
        // must succeed.
        f.h.social().scriptLogin(c.outcome);
        f.ask("me");
        f.ask("100000000000102", {{"fields", "picture.height(128),name"}});
        // Running frame by frame stops as soon as the first answer is in, so the second cannot
        // have been answered yet when the count is checked.
        for (double waited = 0; f.answers.empty() && waited < c.waitMs; waited += platform::kFrameMs)
            f.h.frames(1);
        ASSERT_EQ(f.answers.size(), 1u);
        const auto& first = f.answers[0];
        EXPECT_EQ(first.path, "me");
        EXPECT_EQ(first.event.type, c.type);
        EXPECT_EQ(first.event.phase, c.phase);
        EXPECT_EQ(first.event.isError, c.isError);
        // Both conditions are needed: a cancelled login is no error but has no data, and the
        // timed-out login is reported as a request but is an error.
        EXPECT_EQ(first.decoded.has_value(), !c.isError && c.type == "request");

        f.h.frames(4);
        ASSERT_EQ(f.answers.size(), 2u) << "the next request goes";
        EXPECT_EQ(f.answers[1].decoded.value_or(json())["name"], "Bruno Costa");
        EXPECT_FALSE(f.fb.busy());
    }
}

TEST(FbManager, ALateEventAfterTheTimeOutIsIgnored) {
    FbFixture f;
    f.fb.SetAppID("app-id");
    // Holding the answer back lets the request run into its time-out while the service still owes
    // an event.
    f.h.social().holdRequests(true);
    f.ask("me");
    f.h.advanceMs(lib::FbManager::kDefaultTimeoutMs + 100);
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_TRUE(f.answers[0].event.isError);
    // The first request's event may come through now. It must neither add a third answer nor be
    // taken for the reply to the request that follows.
    f.h.social().holdRequests(false);
    f.ask("me");
    f.h.frames(4);
    ASSERT_EQ(f.answers.size(), 2u);
    EXPECT_FALSE(f.answers[1].event.isError);
}

TEST(FbManager, SimulatorAnswersAtOnceFromTheTestData) {
    FbFixture f;
    // No app id is set in this test, which shows that the simulator path does not wait for one.
    f.h.device().environment = platform::Environment::Simulator;
    f.ask("me");
    ASSERT_EQ(f.answers.size(), 1u) << "no login, no frame";
    EXPECT_EQ(f.answers[0].event.type, "request");
    EXPECT_EQ(f.answers[0].decoded.value_or(json())["timezone"], -7);
    // The event carries the answer as text and the second argument the same answer parsed; the two
    // have to agree.
    EXPECT_EQ(platform::parseJson(f.answers[0].event.response.value_or("")), f.answers[0].decoded);

    f.ask("me/friends", {{"fields", "id,installed"}});
    const json friends = f.answers.back().decoded.value_or(json())["data"];
    ASSERT_EQ(friends.size(), 25u);
    int installed = 0;
    for (const auto& entry : friends) {
        installed += entry.contains("installed");
        // A friend without the app has just an id. The installed field is left out for them, not
        // set to false, so its presence is what counts.
        EXPECT_EQ(entry.size(), entry.contains("installed") ? 2u : 1u);
    }
    EXPECT_EQ(installed, 19);

    f.ask("100000000000125");
    EXPECT_EQ(f.answers.back().decoded.value_or(json())["name"], "Yara Santos");
    EXPECT_TRUE(f.answers.back().decoded.value_or(json()).contains("picture"));
    // An id that the test data does not hold is answered with an error, not with an empty object.
    f.ask("42");
    EXPECT_TRUE(f.answers.back().event.isError);
    EXPECT_FALSE(f.answers.back().decoded);

    // The flag makes even "me" fail, which was answered without error above.
    f.fb.debugFBErrorAlways = true;
    f.ask("me");
    EXPECT_TRUE(f.answers.back().event.isError);
    EXPECT_TRUE(f.h.social().log().empty()) << "the network is never asked";
}

TEST(FbManager, PictureFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8633/p/1.png", ".png"},
        {"https://pics.example/a/b.jpg?w=128&h=128", ".jpg"},
        {"https://pics.example/a/b.jpg/extra", ".jpg"},
        {"https://pics/photo", ""},
        {"https://pics/photo.", ""},
    };
    // The hash covers the whole URL, query included, so two sizes of one picture get separate
    // files. The extension stops at the query or at a further slash, and a dot with nothing after
    // it gives none.
    for (const auto& [url, extension] : cases)
        EXPECT_EQ(lib::FbManager::pictureFileName(url), platform::sha1Hex(url) + extension) << url;
}

TEST(FbManager, PicturesAreDownloadedOnceAWeek) {
    // Atomic because the server's handler raises it while the test reads it.
    std::atomic<int> served = 0;
    auto server = httpserver::Server::start([&](const httpserver::Request& r) {
        ++served;
        if (r.path == "/missing.png") return httpserver::Response{.status = 404, .body = "not here"};
        return httpserver::Response{.body = "PNG bytes of " + r.path};
    });
    ASSERT_TRUE(server);
    FbFixture f;
    const std::string url = server->url("/pictures/2.png");
    std::vector<lib::PictureEvent> events;
    auto download = [&](const std::string& u) {
        f.fb.DownloadPicture(u, [&](const lib::PictureEvent& e) { events.push_back(e); });
    };
    download(url);
    ASSERT_TRUE(f.h.framesUntil([&] { return events.size() == 1; }));
    ASSERT_FALSE(events[0].isError);
    EXPECT_EQ(events[0].filename, lib::FbManager::pictureFileName(url));
    EXPECT_EQ(events[0].baseDirectory, platform::BaseDirectory::Temporary);
    EXPECT_EQ(f.h.files().read(events[0].filename, platform::BaseDirectory::Temporary),
              "PNG bytes of /pictures/2.png");

    download(url);
    // No frame has run since the call, so the answer must have come from inside DownloadPicture.
    ASSERT_EQ(events.size(), 2u) << "from the cache at once";
    EXPECT_FALSE(events[1].isError);
    EXPECT_EQ(served, 1);

    // File times are in seconds while the clock gives milliseconds. The file is made exactly one
    // cache period old, and that age already counts as expired.
    const std::int64_t now = f.h.clock().wallTimeMs() / 1000;
    f.h.files().setModificationTime(events[0].filename, platform::BaseDirectory::Temporary,
                                    now - lib::FbManager::kPictureCacheSeconds);
    download(url);
    ASSERT_TRUE(f.h.framesUntil([&] { return events.size() == 3; }));
    EXPECT_FALSE(events[2].isError);
    EXPECT_EQ(served, 2) << "a week old is too old";

    download(server->url("/missing.png"));
    ASSERT_TRUE(f.h.framesUntil([&] { return events.size() == 4; }));
    EXPECT_TRUE(events[3].isError);
    // The event of a failed download still carries the file name, so callers have to look at
    // isError before they open it.
    EXPECT_FALSE(f.h.files().exists(events[3].filename, platform::BaseDirectory::Temporary))
        << "an error page is not kept as the picture";
}

TEST(FbManager, APictureAskedForWhileItDownloadsIsAnsweredWithTheWholeFileOnce) {
    std::atomic<int> served = 0;
    // The large body and the delay keep the first transfer open while the second request for the
    // same URL arrives.
    const std::string picture(200000, 'p');
    auto server = httpserver::Server::start([&](const httpserver::Request&) {
        ++served;
        return httpserver::Response{.body = picture, .delay = std::chrono::milliseconds(300)};
    });
    ASSERT_TRUE(server);
    FbFixture f;
    const std::string url = server->url("/pictures/3.png");
    std::vector<std::optional<std::string>> seen; // the file's content when each asker is answered
    for (int i = 0; i < 2; ++i)
        f.fb.DownloadPicture(url, [&](const lib::PictureEvent& e) {
            // The file is read inside the callback, so an asker answered before the last byte was
            // written would see a shorter text.
            seen.push_back(e.isError ? std::nullopt : f.h.files().read(e.filename, e.baseDirectory));
        });
    EXPECT_TRUE(seen.empty()) << "nothing is in the cache yet";
    ASSERT_TRUE(f.h.framesUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0], picture);
    EXPECT_EQ(seen[1], picture);
    EXPECT_EQ(served, 1);
    // The directory holds the finished picture alone; a partial file left beside it would show up
    // here.
    EXPECT_EQ(f.h.files().list("", platform::BaseDirectory::Temporary),
              std::vector<std::string>{lib::FbManager::pictureFileName(url)});
}

} // namespace
