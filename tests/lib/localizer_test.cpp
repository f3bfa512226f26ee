/*
 * Checks how lib::Localizer picks its starting language, finds and merges texts, and reports the
 * keys it cannot find. Each test builds its localizer with make(), which joins a table to the
 * harness's device, alerts and timers and to the fixture's file store. Check mode is followed from
 * both ends: through the recorded alerts, and through the list of missing keys, read back from the
 * same store once the simulated clock has moved on.
 */
#include "lib/localizer.h"
#include "support/harness.h"
#include "support/recordinglog.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// The gaps matter: "Login" has no JP or GER text and "Only French" no US one, so the tests can ask
// for a key that exists but lacks the current language.
const json kTable = {
    {"Language Code", {{"US", "en"}, {"JP", "ja"}, {"FR", "fr"}, {"GER", "de"}}},
    {"Login", {{"US", "Login"}, {"FR", "Connexion"}}},
    {"Only French", {{"FR", "Seulement"}}},
};

// Members are built in the order they stand: files takes its arguments from h and log, so both
// must come before it.
struct LocalizerTest : ::testing::Test {
    support::Harness h;
    support::RecordingLog log;
    lib::JsonFiles files{h.files(), h.settings().text("saveSalt").value(), log};

    lib::Localizer make(const json& table = kTable) {
        return lib::Localizer(table, h.device(), h.nativeUi(), h.platform().timers(), files);
    }
};

TEST_F(LocalizerTest, StartingLanguageFollowsTheDeviceThenItsLocale) {
    struct Case {
        const char* ui;
        const char* locale;
        const char* language;
    } cases[] = {
        {"ja", "fr", "JP"}, {"xx", "fr", "FR"}, {"de", "xx", "GER"}, {"xx", "yy", "US"}, {"", "", "US"}};
    // The UI language wins when its code is in the table; {"xx", "fr"} falls to the locale and
    // gives FR, and with neither known the result is US.
    for (const auto& c : cases) {
        h.device().uiLanguage = c.ui;
        h.device().localeLanguage = c.locale;
        EXPECT_EQ(make().GetCurrentLanguage(), c.language) << c.ui << " " << c.locale;
    }
    h.device().uiLanguage = "fr";
    EXPECT_EQ(make({{"Login", {{"FR", "Connexion"}}}}).GetCurrentLanguage(), "US"); // no codes to match
}

TEST_F(LocalizerTest, AMissingTextShowsItsKey) {
    auto localizer = make();
    EXPECT_EQ(localizer.localize("Login"), "Login");
    EXPECT_EQ(localizer.localize("No such key"), "No such key");
    EXPECT_EQ(localizer.localize("Only French"), "Only French"); // no fallback to another language
    EXPECT_EQ(localizer.localize(""), "");
    localizer.SetLanguage("FR");
    EXPECT_EQ(localizer.localize("Login"), "Connexion");
    localizer.SetLanguage("XX");
    EXPECT_EQ(localizer.localize("Login"), "Login");
    EXPECT_TRUE(h.nativeUi().alerts().empty());
}

TEST_F(LocalizerTest, UpdatesMergeAndRowsAreHandedOutAsCopies) {
    auto localizer = make();
    // The merge goes down to the single language: only the US text of "Login" is replaced, so
    // "Connexion" is still there below.
    localizer.updateLocalizedText({{"Login", {{"US", "Sign in"}}}, {"New", {{"US", "new"}}}});
    EXPECT_EQ(localizer.localize("Login"), "Sign in");
    EXPECT_EQ(localizer.localize("New"), "new");
    localizer.SetLanguage("FR");
    EXPECT_EQ(localizer.localize("Login"), "Connexion");

    auto row = localizer.GetInAllLanguages("Login");
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, json({{"US", "Sign in"}, {"FR", "Connexion"}}));
    (*row)["FR"] = "changed";
    EXPECT_EQ(localizer.localize("Login"), "Connexion");
    EXPECT_FALSE(localizer.GetInAllLanguages("No such key"));
    // GER and JP occur in the "Language Code" row alone, so the list has to draw on that row; it
    // comes sorted by name.
    EXPECT_EQ(localizer.GetLanguages(), (std::vector<std::string>{"FR", "GER", "JP", "US"}));
}

TEST_F(LocalizerTest, CheckModeAlertsAndCollectsMissingKeys) {
    auto localizer = make();
    localizer.SetCheckLocalized("On");
    EXPECT_EQ(localizer.localize("Missing A"), "Missing A");
    localizer.localize("Missing A");
    localizer.localize("Login");
    // An empty key is not a miss: the two alerts below both come from "Missing A".
    localizer.localize("");
    const auto alerts = h.nativeUi().alerts();
    ASSERT_EQ(alerts.size(), 2u); // every miss alerts again
    EXPECT_EQ(alerts[0].title, "not found localized");
    EXPECT_EQ(alerts[0].message, "Missing A");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"Done."});

    EXPECT_FALSE(files.load(lib::Localizer::kUnlocalizedFile));
    h.advanceMs(1000);
    // The list is written by a timer, not by the miss itself, and holds a key once however often
    // it was missed.
    EXPECT_EQ(files.load(lib::Localizer::kUnlocalizedFile), json({"Missing A"}));
    localizer.localize("Missing B");
    h.advanceMs(1000);
    EXPECT_EQ(files.load(lib::Localizer::kUnlocalizedFile), json({"Missing A", "Missing B"}));

    // Without a mode the writer stops (the mode stays); "Off" reports nothing.
    localizer.SetCheckLocalized(std::nullopt);
    localizer.localize("Missing C");
    h.advanceMs(2000);
    EXPECT_EQ(files.load(lib::Localizer::kUnlocalizedFile), json({"Missing A", "Missing B"}));
    // Two alerts for "Missing A", one for B and one for C: alerting goes on after the writer has
    // stopped.
    EXPECT_EQ(h.nativeUi().alerts().size(), 4u);
    localizer.SetCheckLocalized("Off");
    localizer.localize("Missing D");
    EXPECT_EQ(h.nativeUi().alerts().size(), 4u);
}

} // namespace
