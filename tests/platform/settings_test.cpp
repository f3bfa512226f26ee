/*
 * Checks how Settings reads JSON from text or a file, what its typed lookups refuse, and which
 * path settingsPath picks. Settings::fromText and Settings::load return a variant of Settings or
 * Error: parse unwraps it where success is expected, and errorOf turns it into a string where the
 * message matters. The last test also loads config/settings.json from the source tree, so renaming
 * a key there or changing the length of a checked value fails it.
 */
#include "platform/settings.h"
#include "support/harness.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Reports a load error without stopping the test: the caller goes on with a default Settings,
// where std::get on the variant would throw.
Settings parse(std::string_view text) {
    auto loaded = Settings::fromText(text);
    if (auto* e = std::get_if<Settings::Error>(&loaded)) ADD_FAILURE() << e->message;
    return std::holds_alternative<Settings>(loaded) ? std::get<Settings>(loaded) : Settings{};
}

// Gives an empty string on success, so comparing with "" tells the two outcomes apart only while
// errors carry a non-empty message.
std::string errorOf(const Settings::Loaded& loaded) {
    auto* e = std::get_if<Settings::Error>(&loaded);
    return e ? e->message : "";
}

// Takes lower-case digits only, and an empty string passes, so the caller rules that out first.
bool isHex(const std::string& s) {
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(Settings, LookupByNameIsTyped) {
    // A port must fit 16 bits and not be 0: 70000 is a good integer but no port, and neither is 0.
    // 12.5 is not cut down to 12.
    const Settings s = parse(R"({"host": "127.0.0.1", "port": 8631, "big": 70000, "zero": 0, "key": "k",
                                 "number": 12.5, "list": [1]})");
    EXPECT_EQ(s.text("host"), "127.0.0.1");
    EXPECT_EQ(s.integer("port"), 8631);
    EXPECT_EQ(s.port("port"), 8631);
    struct Miss {
        const char* name;
        bool text, integer, port;
    };
    // Missing keys and keys of another kind read as none.
    for (const Miss& m : std::vector<Miss>{{"absent", false, false, false},
                                           {"port", false, true, true},
                                           {"big", false, true, false},
                                           {"zero", false, true, false},
                                           {"key", true, false, false},
                                           {"number", false, false, false},
                                           {"list", false, false, false}}) {
        EXPECT_EQ(s.text(m.name).has_value(), m.text) << m.name;
        EXPECT_EQ(s.integer(m.name).has_value(), m.integer) << m.name;
        EXPECT_EQ(s.port(m.name).has_value(), m.port) << m.name;
    }
    EXPECT_TRUE(s.has("list"));
    EXPECT_FALSE(s.has("absent"));
}

TEST(Settings, EnvironmentIsDeviceUnlessItSaysSimulator) {
    EXPECT_EQ(parse("{}").environment(), Environment::Device);
    EXPECT_EQ(parse(R"({"environment": "device"})").environment(), Environment::Device);
    EXPECT_TRUE(parse(R"({"environment": "simulator"})").isSimulator());
    // A typo must not quietly turn debug features off or on.
    EXPECT_NE(errorOf(Settings::fromText(R"({"environment": "simulater"})")), "");
}

TEST(Settings, ErrorsNameTheFileButNeverAValue) {
    const std::string secret = "5e81fc76d3c813913c6b37b965c90fbc6c518afe";
    // Four ways to fail with the secret in reach: a stray word after it, the secret without
    // quotes, an array at the root, and an environment that is neither of the two known names.
    for (const std::string& text :
         {R"({"saveSalt": ")" + secret + R"(" oops})", R"({"saveSalt": )" + secret + "}",
          R"(["saveSalt", ")" + secret + R"("])",
          R"({"saveSalt": ")" + secret + R"(", "environment": ")" + secret + R"("})"}) {
        const std::string error = errorOf(Settings::fromText(text, "my.json"));
        EXPECT_NE(error.find("my.json"), std::string::npos) << error;
        // Looks for the first eight characters only, so a message that quotes a shortened piece
        // from the start of the secret fails too.
        EXPECT_EQ(error.find(secret.substr(0, 8)), std::string::npos) << error;
    }
    EXPECT_NE(errorOf(Settings::load("/nonexistent/settings.json")).find("/nonexistent/settings.json"),
              std::string::npos);
}

TEST(Settings, PathComesFromTheFlagThenTheEnvironmentThenTheResources) {
    const std::filesystem::path res = "/res";
    EXPECT_EQ(settingsPath(std::filesystem::path("flag.json"), "env.json", res), "flag.json");
    EXPECT_EQ(settingsPath(std::nullopt, "env.json", res), "env.json");
    // An empty variable counts as unset, like nullopt in the next check.
    EXPECT_EQ(settingsPath(std::nullopt, "", res), "/res/config/settings.json");
    EXPECT_EQ(settingsPath(std::nullopt, std::nullopt, res), "/res/config/settings.json");
}

TEST(Settings, LoadsAFileAndTheShippedOneHasTheFormsItsReadersNeed) {
    support::TempDir dir;
    const auto file = dir.path() / "s.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load reads it.
    std::ofstream(file) << R"({"gameServerPort": 9000})";
    EXPECT_EQ(std::get<Settings>(Settings::load(file)).port("gameServerPort"), 9000);

    auto loaded = Settings::load(support::sourceDir() / "config" / "settings.json");
    ASSERT_EQ(errorOf(loaded), "");
    const Settings& s = std::get<Settings>(loaded);
    EXPECT_EQ(s.environment(), Environment::Device);
    struct Form {
        const char* name;
        std::size_t length; // 0: any
        // false means unchecked, not that the value must be something other than hexadecimal.
        bool hex;
    };
    for (const Form& f : std::vector<Form>{{"saveSalt", 40, true},
                                           {"manifestSalt", 32, true},
                                           {"contentSalt", 12, false},
                                           {"keyStoreSalt", 22, false},
                                           {"gameServerRequestKey", 0, false},
                                           {"gameServerResponseKey", 0, false},
                                           {"contentUserAgent", 0, false},
                                           {"gameServerHost", 0, false},
                                           {"contentServerHost", 0, false},
                                           {"socialAppId", 0, false}}) {
        const auto v = s.text(f.name);
        ASSERT_TRUE(v && !v->empty()) << f.name;
        if (f.length) {
            EXPECT_EQ(v->size(), f.length) << f.name;
        }
        if (f.hex) {
            EXPECT_TRUE(isHex(*v)) << f.name;
        }
    }
    EXPECT_TRUE(s.port("gameServerPort"));
    EXPECT_TRUE(s.port("contentServerPort"));
}

} // namespace
