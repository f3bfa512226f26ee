/*
 * Starts the picture server, fetches two user pictures and two paths it must not serve through the
 * game's own HTTP client, and checks status, type and size. The downloads run side by side and
 * finish while frames are pumped, so nothing is checked until all four answers are in.
 */
#include "socialserver/pictures.h"
#include "support/harness.h"

#include <gtest/gtest.h>

namespace {

TEST(SocialServer, ServesAPictureForEveryUserId) {
    auto server = socialserver::start();
    ASSERT_TRUE(server);
    support::Harness h;
    std::map<std::string, platform::HttpResponse> answers;
    std::vector<platform::HttpHandle> requests;
    for (const char* path :
         {"/pictures/100000000000101.png", "/pictures/100000000000102.png", "/pictures/../x.png", "/other"}) {
        // The number of requests so far gives each download its own file, answer0 to answer3, so
        // that no answer overwrites another's body.
        const std::string file = "answer" + std::to_string(requests.size());
        requests.push_back(h.http().download({.url = server->url(path)}, h.files(), file,
                                             platform::BaseDirectory::Temporary,
                                             [&answers, path](const auto& r) { answers[path] = r; }));
    }
    ASSERT_TRUE(h.framesUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers["/other"].status, 404);
    EXPECT_EQ(answers["/pictures/../x.png"].status, 404);
    for (const char* path : {"/pictures/100000000000101.png", "/pictures/100000000000102.png"}) {
        EXPECT_EQ(answers[path].status, 200) << path;
        EXPECT_EQ(answers[path].header("Content-Type"), "image/png");
    }
    EXPECT_NE(socialserver::picturePng("100000000000101"), socialserver::picturePng("100000000000102"));
#ifdef FC_HAVE_SDL
    const auto picture = platform::sdl::readPng(answers["/pictures/100000000000101.png"].file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 128);
    EXPECT_EQ(picture->height, 128);
#endif
}

} // namespace
