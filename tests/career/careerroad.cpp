#include "careerfixture.h"

namespace career {

namespace {

Step launch() { return {Do::Launch}; }
Step tapAt(double x, double y) { return {.what = Do::TapAt, .x = x, .y = y}; }
Step tapText(std::string words) { return {Do::TapText, std::move(words)}; }
Step tapNamed(std::string name) { return {Do::TapNamed, std::move(name)}; }
Step tapImage(std::string path) { return {Do::TapImage, std::move(path)}; }
Step type(std::string text) { return {Do::Type, std::move(text)}; }
Step scene(std::string name) { return {Do::Scene, std::move(name)}; }
Step text(std::string words) { return {Do::Text, std::move(words)}; }
Step dismiss() { return {Do::Dismiss}; }
Step maybeDismiss() { return {.what = Do::Dismiss, .optional = true}; }
Step fight() { return {Do::Fight}; }
Step wait(double ms) { return {.what = Do::Wait, .ms = ms}; }
Step skip(double ms) { return {.what = Do::Skip, .ms = ms}; }
Step check(std::string name) { return {Do::Check, std::move(name)}; }

Fact eq(std::string key, json value) { return {std::move(key), Compare::Eq, std::move(value)}; }
Fact atLeast(std::string key, json value) { return {std::move(key), Compare::AtLeast, std::move(value)}; }
Fact more(std::string key) { return {std::move(key), Compare::More}; }
Fact same(std::string key) { return {std::move(key), Compare::Same}; }
Fact passed(const std::string& step) { return {"tutorial:" + step, Compare::Eq, true}; }

} // namespace

std::vector<Stage> road() {
    return {
        {"creation",
         {
             launch(),
             tapAt(320, 480),
             scene("scene_intro"),
             wait(2000),
             tapAt(320, 480),
             scene("charactercreation.scene_login"),
             type("Rocky"),
             tapText("SUBMIT"),
             scene("charactercreation.scene_morvane"),
             wait(1000),
             tapAt(320, 620),
             scene("charactercreation.scene_face"),
             tapAt(320, 620),
             scene("charactercreation.scene_preview"),
             tapText("Confirm"),
             scene("scene_home"),
             dismiss(),
             check("home:QUEST"),
         },
         {eq("name", "Rocky"), eq("level", 1), passed("1stHomeScreen"), passed("IntroMovieWatched")}},
        {"practice",
         {
             tapAt(320, 480),
             scene("news.scene_news"),
             maybeDismiss(),
             tapNamed("HOME"),
             scene("scene_home"),
             check("home:QUEST"),
             check("home:fighter"),
             tapNamed("menu.QUEST"),
             scene("quest.scene_questarea"),
             dismiss(),
             scene("battle.scene_battle4"),
             fight(),
             maybeDismiss(),
             scene("quest.scene_questarea"),
         },
         {passed("1stQuestHome"), same("exp"), same("dollar")}},
        {"missions",
         {
             tapNamed("quest.area.area_tut"),
             scene("quest.scene_mission"),
             maybeDismiss(),
             tapNamed("quest.perform"),
             maybeDismiss(),
         },
         {more("exp"), more("dollar")}},
    };
}

} // namespace career
