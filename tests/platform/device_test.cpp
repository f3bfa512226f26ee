/*
 * Checks how device facts come about on the desktop: a language from a locale name, the languages
 * picked from environment variables, an id kept in a file, and the values that settings override.
 * The desktop tests build a Files over a temporary directory and pass an environment made from a
 * map, so each result depends on what the test supplies. The last test reads the device of a
 * harness instead and changes it in place.
 */
#include "platform/device.h"
#include "platform/files.h"
#include "support/harness.h"

#include <gtest/gtest.h>
#include <map>

using namespace platform;

namespace {

// std::get throws std::bad_variant_access when fromText yields anything but Settings, so a
// mistyped text ends the test here instead of running it with other values.
Settings settingsOf(std::string_view text) {
    return std::get<Settings>(Settings::fromText(text));
}

TEST(Device, LanguageOfALocaleName) {
    // The language is what stands before the first separator, in lower case, so PT_br gives pt and
    // sr@latin gives sr. C and POSIX name no language, with or without a codeset suffix.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"fr_FR.UTF-8", "fr"},     {"ja_JP", "ja"},    {"de", "de"},        {"sr@latin", "sr"},
        {"zh-Hans", "zh"},         {"PT_br", "pt"},    {"C", std::nullopt}, {"POSIX", std::nullopt},
        {"C.UTF-8", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [locale, lang] : cases)
        EXPECT_EQ(languageOfLocale(locale), lang) << locale;
}

TEST(Device, DesktopLanguagesFollowTheLocaleVariablesInTheirOrder) {
    support::TempDir dir;
    Files files(Directories{{}, dir.path(), dir.path()});
    const Settings settings;
    struct Case {
        std::map<std::string, std::string> env;
        const char* ui;
        const char* locale;
    };
    // LC_ALL beats LANG for both results, while LC_MESSAGES and LANGUAGE change only the interface
    // language. LANGUAGE holds a colon-separated list whose first entry counts: it:de gives it.
    // With no usable variable both fall back to en.
    const std::vector<Case> cases = {
        {{}, "en", "en"},
        {{{"LANG", "fr_FR.UTF-8"}}, "fr", "fr"},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "ja", "fr"},
        {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "it:de"}}, "it", "fr"},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "ko_KR.UTF-8"}}, "ko", "ko"},
        {{{"LANG", "C.UTF-8"}}, "en", "en"},
    };
    for (const auto& c : cases) {
        const DeviceInfo d = desktopDeviceInfo(files, settings, support::environmentOf(c.env));
        // The failure message shows the value of the first variable in key order; an empty map has
        // no first entry to dereference, hence the check.
        EXPECT_EQ(d.uiLanguage, c.ui) << (c.env.empty() ? "" : c.env.begin()->second);
        EXPECT_EQ(d.localeLanguage, c.locale);
    }
}

TEST(Device, DesktopDeviceIdIsKeptPerDocumentsDirectory) {
    support::TempDir a, b;
    Files filesA(Directories{{}, a.path(), a.path()});
    Files filesB(Directories{{}, b.path(), b.path()});
    const auto env = support::environmentOf({});
    const std::string first = desktopDeviceInfo(filesA, Settings{}, env).deviceId;
    EXPECT_EQ(first.size(), 32u);
    // A second call must read the stored id back, not make another one.
    EXPECT_EQ(desktopDeviceInfo(filesA, Settings{}, env).deviceId, first);
    EXPECT_NE(desktopDeviceInfo(filesB, Settings{}, env).deviceId, first);
    // A damaged id file gives a fresh id, which is then kept.
    ASSERT_TRUE(filesA.write("device.id", BaseDirectory::Documents, "not an id"));
    const std::string fresh = desktopDeviceInfo(filesA, Settings{}, env).deviceId;
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_EQ(desktopDeviceInfo(filesA, Settings{}, env).deviceId, fresh);
}

TEST(Device, DesktopTakesEnvironmentAndStoreFromTheSettings) {
    support::TempDir dir;
    Files files(Directories{{}, dir.path(), dir.path()});
    const auto env = support::environmentOf({});
    const DeviceInfo plain = desktopDeviceInfo(files, Settings{}, env);
    EXPECT_EQ(plain.platformName, "Linux");
    EXPECT_STREQ(plain.environmentName(), "device");
    EXPECT_EQ(plain.targetStore, "none");
    // These three depend on the machine that runs the test, so they are only required to be filled
    // in.
    EXPECT_FALSE(plain.model.empty());
    EXPECT_FALSE(plain.architecture.empty());
    EXPECT_FALSE(plain.platformVersion.empty());
    const DeviceInfo sim =
        desktopDeviceInfo(files, settingsOf(R"({"environment": "simulator", "targetStore": "google"})"), env);
    EXPECT_TRUE(sim.isSimulator());
    EXPECT_STREQ(sim.environmentName(), "simulator");
    EXPECT_EQ(sim.targetStore, "google");
}

TEST(Device, HarnessDeviceIsFixedAndScriptable) {
    support::Harness h;
    EXPECT_EQ(h.device().deviceId, testDeviceInfo().deviceId);
    // device() hands out a reference, so a change made here is what code reading the platform's
    // device sees afterwards.
    h.device().platformName = "Android";
    h.device().targetStore = "google";
    EXPECT_EQ(h.platform().device().platformName, "Android");
}

} // namespace
