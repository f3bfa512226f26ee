#include "support/harness.h"
#include "support/process.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The real game, started on folders of its own.
struct MainTest : ::testing::Test {
    support::TempDir dir{"fc-main"};
    fs::path docs = dir.path() / "docs";
    fs::path tmp = dir.path() / "tmp";

    fs::path settingsFile(const std::string& name, const std::string& text) {
        const fs::path file = dir.path() / name;
        std::ofstream(file) << text;
        return file;
    }
    support::ProgramResult run(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), {FC_GAME_BINARY, "--headless", "--frames", "3"});
        // Keep the person's own settings and folders out of the test.
        env.push_back("FC_SETTINGS=");
        env.push_back("HOME=" + (dir.path() / "home").string());
        env.push_back("XDG_DATA_HOME=");
        env.push_back("XDG_CACHE_HOME=");
        // The game finds its resources in the folder it starts in.
        return support::runProgram(args, env, support::sourceDir());
    }
};

constexpr const char* kSecret = "5ec12e7a11ce0ddba11c0ffee0000000000000ab";

TEST_F(MainTest, StartsOnTheGivenProfileFoldersAndPrintsNoSetting) {
    const auto good = settingsFile("good.json", std::string(R"({"saveSalt": ")") + kSecret + "\"}");
    auto r = run({"--settings", good.string(), "--documents", docs.string(), "--temporary", tmp.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(fs::is_directory(tmp));
    EXPECT_TRUE(fs::exists(docs / "device.id")); // the profile is a device of its own
    // Without folders on the command line the game uses the home's data and cache folders.
    r = run({"--settings", good.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir.path() / "home/.local/share/fightcareer/device.id"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "home/.cache/fightcareer/tmp"));
}

TEST_F(MainTest, SettingsPathComesFromTheFlagBeforeTheEnvironment) {
    const auto broken = settingsFile("broken.json", std::string(R"({"saveSalt": ")") + kSecret + "\" ,,}");
    const auto good = settingsFile("good.json", R"({"saveSalt": "00112233"})");
    const std::vector<std::string> folders = {"--documents", docs.string(), "--temporary", tmp.string()};

    auto args = folders;
    auto r = run(args, {"FC_SETTINGS=" + broken.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("broken.json"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(std::string(kSecret).substr(0, 10)), std::string::npos) << r.output;

    args.insert(args.end(), {"--settings", good.string()});
    r = run(args, {"FC_SETTINGS=" + broken.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;

    r = run({"--settings", (dir.path() / "missing.json").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("missing.json"), std::string::npos) << r.output;
}

TEST_F(MainTest, SettingsWithoutTheSaveSaltAreRefused) {
    const auto bare = settingsFile("bare.json", "{}");
    auto r = run({"--settings", bare.string(), "--documents", docs.string(), "--temporary", tmp.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("saveSalt"), std::string::npos) << r.output;
}

TEST_F(MainTest, TheRepositorySettingsServeByDefault) {
    auto r = run({"--documents", docs.string(), "--temporary", tmp.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    r = run({"--documents"});
    EXPECT_EQ(r.exitCode, 2);
}

// --scene opens a registered scene, in the simulator environment only.
TEST_F(MainTest, SceneOpensARegisteredSceneInTheSimulatorOnly) {
    const std::string salt = std::string(R"("saveSalt": ")") + kSecret + "\"";
    const auto simulator = settingsFile("simulator.json", R"({"environment": "simulator", )" + salt + "}");
    const auto device = settingsFile("device.json", "{" + salt + "}");
    const fs::path shot = dir.path() / "option.png";
    const auto start = [&](const fs::path& settings, const std::string& scene) {
        return run({"--documents", docs.string(), "--temporary", tmp.string(), "--settings",
                    settings.string(), "--scene", scene, "--screenshot", shot.string()});
    };
    auto r = start(simulator, "setting.scene_option");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(r.output.find("no scene"), std::string::npos) << r.output;
    r = start(simulator, "nowhere");
    EXPECT_NE(r.output.find("no scene nowhere"), std::string::npos) << r.output;
    r = start(device, "setting.scene_option");
    EXPECT_NE(r.output.find("no scene setting.scene_option"), std::string::npos) << r.output;
}

} // namespace
