// scripts/play as a person runs it, on the programs of this build: whatever ends it, it ends everything it
// started, the game first, as its quit dialog would.
#include "support/harness.h"
#include "support/process.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A port of 127.0.0.1 that nothing listens on just now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
        port = ntohs(at.sin_port);
    ::close(fd);
    return port;
}

struct PlayScriptTest : ::testing::Test {
    support::TempDir dir{"fc-play"};
    fs::path build = dir.path() / "build";

    void SetUp() override {
        // A build tree of this build's programs, which keeps the script's logs and database apart.
        for (const auto& [program, at] : {std::pair{FC_GAME_BINARY, "src/fightcareer"},
                                          {FC_GAMESERVER_EXE, "tools/gameserver/fc_gameserver"},
                                          {FC_CONTENT_SERVER, "tools/content/fc_contentserver"},
                                          {FC_SOCIAL_SERVER, "tools/socialserver/fc_socialserver"}}) {
            fs::create_directories((build / at).parent_path());
            fs::create_symlink(program, build / at);
        }
        std::ifstream in(support::sourceDir() / "config" / "settings.json");
        auto settings = nlohmann::json::parse(in);
        // The simulator's console tells where the game is; ports of its own, beside anyone's game.
        settings["environment"] = "simulator";
        const int game = freePort();
        settings["gameServerPort"] = game;
        settings["gameServerSecureUrl"] = "http://127.0.0.1:" + std::to_string(game);
        settings["contentServerPort"] = freePort();
        std::ofstream(dir.path() / "settings.json") << settings.dump();
    }

    std::unique_ptr<support::BackgroundProgram> play() {
        const std::string root = dir.path().string();
        return support::BackgroundProgram::start(
            {"/bin/bash", (support::sourceDir() / "scripts" / "play").string(), "--headless", "--settings",
             root + "/settings.json", "--documents", root + "/docs", "--temporary", root + "/tmp"},
            {.environment = {"FC_PLAY_BUILD=" + build.string(), "FC_SETTINGS=", "HOME=" + root,
                             // The sanitized game reports leaks at its end; a game cut off could not.
                             "ASAN_OPTIONS=detect_leaks=0"},
             .ownSession = true,
             .standardErrorToo = true});
    }
};

// Ctrl-C reaches every process of the terminal's job; SIGTERM and SIGHUP (a closed terminal, or kill) the
// script alone, which passes them on.
TEST_F(PlayScriptTest, WhateverEndsItEndsTheGameAsItsQuitDialogDoesAndThenTheServers) {
    const struct {
        int signal;
        bool wholeJob;
    } cases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.wholeJob ? " to the job" : " to the script"));
        auto script = play();
        ASSERT_TRUE(script);
        std::string seen;
        ASSERT_TRUE(script->readUntil("gotoScene scene_title", seen)) << seen;
        // The script, the servers (the picture server's port may be another game's) and the game.
        EXPECT_GE(support::processesOfSession(script->pid()).size(), 4u) << seen;
        if (c.wholeJob)
            script->signalGroup(c.signal);
        else
            ::kill(script->pid(), c.signal);
        const auto status = script->waitForExit(60);
        while (auto line = script->readLine(1))
            seen += *line + "\n";
        EXPECT_EQ(status, 128 + c.signal) << seen;
        EXPECT_NE(seen.find("system event: exit"), std::string::npos) << seen;
        const auto left = support::processesOfSession(script->pid());
        EXPECT_TRUE(left.empty()) << left.size() << " left running\n" << seen;
        for (const pid_t p : left)
            ::kill(p, SIGKILL);
        EXPECT_TRUE(fs::exists(build / "gameserver.log"));
        EXPECT_TRUE(fs::exists(build / "gameserver.db"));
    }
}

} // namespace
