/*
 * Builds the career as plain data: nothing here taps or waits, it only returns the stages for a
 * Career object to play. Small makers each fill one Step, Fact or Dialog, the list makers after
 * them return runs of steps used more than once, and road() puts both together into stages. Order
 * carries the meaning: a step relies on the screen the step before it reached, and a stage relies
 * on the saved record that earlier stages left. A change to a stage's fights or purchases
 * therefore has to go with a look at its facts and at the stages after it.
 */
#include "careerfixture.h"

namespace career {

namespace {

// The makers have internal linkage, so the compiler may warn about one that no stage uses; the
// attribute keeps that quiet while the road is being edited. Members not named here keep their
// defaults: not optional, no times, no taps.
[[maybe_unused]] Step launch() {
    return {Do::Launch};
}
// Designated initializers must follow the order in which Step declares its members, so moving a
// member there can stop these makers from compiling.
[[maybe_unused]] Step tapAt(double x, double y) {
    return {.what = Do::TapAt, .x = x, .y = y};
}
// Step is an aggregate filled by position here: the first value goes to what, the second to arg. A
// new member of Step must not come between those two.
[[maybe_unused]] Step tapText(std::string words) {
    return {Do::TapText, std::move(words)};
}
// The same name can stand on several screens, as HOME does, so the road waits with scene() for the
// right screen before it taps by name.
[[maybe_unused]] Step tapNamed(std::string name) {
    return {Do::TapNamed, std::move(name)};
}
[[maybe_unused]] Step tapImage(std::string path) {
    return {Do::TapImage, std::move(path)};
}
// Typing does not send the text; the creation stage taps SUBMIT afterwards, and its fact on "name"
// then shows that the typed "Rocky" reached the record.
[[maybe_unused]] Step type(std::string text) {
    return {Do::Type, std::move(text)};
}
// Put after a tap that changes the screen. Without the wait the next step would look for its
// object while the old screen may still be showing.
[[maybe_unused]] Step scene(std::string name) {
    return {Do::Scene, std::move(name)};
}
[[maybe_unused]] Step text(std::string words) {
    return {Do::Text, std::move(words)};
}
// Not optional, so a screen without a pop-up fails the road. It fits places where one must come,
// such as the welcome at the end of the creation stage.
[[maybe_unused]] Step dismiss() {
    return {Do::Dismiss};
}
// Optional excuses only the absence of a pop-up. One that does come is still held against the
// stage's dialogs, so a new pop-up needs an entry there even when this step closes it.
[[maybe_unused]] Step maybeDismiss() {
    return {.what = Do::Dismiss, .optional = true};
}
// The taps stay empty, which gives the best timing in each exchange. Stages whose facts count an
// exact number of wins use this one, for example winlose.TN.win equal to 1.
[[maybe_unused]] Step fight() {
    return {Do::Fight};
}
// A player's timing: a critical blow, one tapped early in the charge, a window let pass, one tapped late in
// the charge, one tapped before the window opens, and a critical blow again.
[[maybe_unused]] Step fightAsAPlayerTimesIt() {
    using K = battle::TapPlan::Kind;
    // The plan has six entries and starts over: exchange 7 takes the first Critical again, right
    // after the one that ended the round, and exchange 8 takes At 100. The At and Early entries
    // satisfy the rule that a fight with a plan taps outside the window at least once.
    return {.what = Do::Fight,
            .taps = {{K::Critical}, {K::At, 100}, {K::None}, {K::At, 350}, {K::Early}, {K::Critical}}};
}
// Must come before the changed() step for the same key. The championship stage notes the dollars
// twice, so that its second comparison counts from the return to the championship and not from
// before the fee.
[[maybe_unused]] Step note(std::string key) {
    return {Do::Note, std::move(key)};
}
// The difference is signed and exact: with 5000 dollars noted, -1000 asks for 4000, and 0 asks for
// 5000 still.
[[maybe_unused]] Step changed(std::string key, double by) {
    return {.what = Do::Changed, .arg = std::move(key), .by = by};
}
// The frames in between are run, so whatever the screen does frame by frame goes on during the
// wait. For long spans use skip(), which does not run them.
[[maybe_unused]] Step wait(double ms) {
    return {.what = Do::Wait, .ms = ms};
}
// The clock jumps, so 61000 passes a minute of training without playing its frames. Only the
// second of frames after the jump lets the screen catch up.
[[maybe_unused]] Step skip(double ms) {
    return {.what = Do::Skip, .ms = ms};
}
// The words before the colon pick the kind of check and the rest its subject. An accessory is
// written hair_short_brown here but hair_short.brown in the facts' keys.
[[maybe_unused]] Step check(std::string name) {
    return {Do::Check, std::move(name)};
}

// The value is json, so a text, a number and a bool all go through this one maker, as "Rocky", 1
// and true do in the road.
[[maybe_unused]] Fact eq(std::string key, json value) {
    return {std::move(key), Compare::Eq, std::move(value)};
}
[[maybe_unused]] Fact atLeast(std::string key, json value) {
    return {std::move(key), Compare::AtLeast, std::move(value)};
}
// Carries no value, because the measure is the record as it stood before the stage: a gain of 1 is
// enough.
[[maybe_unused]] Fact more(std::string key) {
    return {std::move(key), Compare::More};
}
// Compares the two ends of the stage only; something spent and earned back in between would still
// pass.
[[maybe_unused]] Fact same(std::string key) {
    return {std::move(key), Compare::Same};
}
// A dialog written as plain words keeps maybe at false and is reported by missedDialogs() when it
// does not come; one made here is not.
[[maybe_unused]] Dialog maybe(std::string words) {
    return {std::move(words), true};
}
// The amount is given as a positive number: fell("dollar", 300) holds for 1500 before and 1200
// after, and not for 1199.
[[maybe_unused]] Fact fell(std::string key, json by) {
    return {std::move(key), Compare::Fell, std::move(by)};
}
// The counterpart of fell(), just as exact: a rise of 10 takes 40 to 50, and 51 fails.
[[maybe_unused]] Fact rose(std::string key, json by) {
    return {std::move(key), Compare::Rose, std::move(by)};
}
// The prefix sends the lookup to the tutorial's state instead of a field of the record:
// passed("1stLeague") asks for "tutorial:1stLeague" to be true.
[[maybe_unused]] Fact passed(const std::string& step) {
    return {"tutorial:" + step, Compare::Eq, true};
}

// From the title, where every stage starts after a new start of the App, through the news feed to the hub.
std::vector<Step> toHome() {
    // A pop-up over the news is closed here, but one over the hub is left to the stage, which is
    // why many stages go on with a maybeDismiss() of their own. The creation stage does not use
    // this list, since its first tap on the title leads to the intro.
    return {tapAt(320, 480), scene("news.scene_news"), maybeDismiss(), tapNamed("HOME"), scene("scene_home")};
}

// The steps in order, lists spliced in.
std::vector<Step> steps(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> out;
    // The elements of an initializer_list are const, so the steps are copied and cannot be moved
    // out. A braced run of steps and the result of a function such as perform() both arrive as one
    // part.
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One go of a mission step, and whatever it brings up (the quest done, a level-up).
std::vector<Step> perform(int times) {
    std::vector<Step> out;
    // Each go adds two steps, so perform(5) gives ten. The missions stage calls it twice for two
    // quests: que_tut_01 must end at 5, not 10, because the same button serves the next quest once
    // the first is done.
    for (int i = 0; i < times; ++i) {
        out.push_back(tapNamed("quest.perform"));
        // Closed after each go, as a pop-up left open would stand between the road and the next
        // tap.
        out.push_back(maybeDismiss());
    }
    return out;
}

// One round of an area tournament: the fight from its card (the last one's prize and result follow it).
std::vector<Step> round() {
    // The tournament stage uses this for three fights and writes the fourth out, because that one
    // is followed by a tap on Equip.
    return {tapText("Fight"), fight(), maybeDismiss()};
}

// A street fight from the opponent list, the card's Fight to the list again, then the wait for the battle
// points it took.
std::vector<Step> streetFight(Step fightStep) {
    // Starts and ends on the opponent list, so that fights can be chained. Through is used after
    // the fight because a win may bring a recruit offer, which has to be declined before the text
    // with "sent" can show. The last step moves the clock by 2 * 120 * 1000 = 240000 ms, four
    // minutes; without it the next fight could lack battle points.
    return {tapAt(400, 360),
            maybeDismiss(),
            tapText("Fight"),
            std::move(fightStep),
            {Do::Through, "sent"},
            tapImage("data/ui/close.png"),
            scene("matchmaking.scene_matchmaking"),
            maybeDismiss(),
            skip(2 * 120 * 1000)};
}

// Street fights in a row, each tapped as a player times the taps.
std::vector<Step> streetFights(int n) {
    std::vector<Step> out;
    // Nine steps a fight, so seven fights make 63. The tap plan is built anew for each, so every
    // fight begins with its first entry. The streetfights stage asks for level 8 exactly, so
    // another number of fights may need another level there.
    for (int i = 0; i < n; ++i)
        for (auto& s : streetFight(fightAsAPlayerTimesIt()))
            out.push_back(std::move(s));
    return out;
}

} // namespace

// What a won fight may bring: the result, a level-up and its skill points, an unlocked move, training,
// business or mode, a recruit offer.
std::vector<Dialog> afterAWin(std::vector<Dialog> more = {}) {
    // Only "Result" must come; the other six are allowed but not required. A stage passes what it
    // expects besides, and there plain words are again a must. The parameter hides the fact maker
    // more() inside this function.
    std::vector<Dialog> out{
        {"Result"},          maybe("LEVEL UP!"),    maybe("You levelled up"),
        maybe("Reset Pts."), maybe("You unlocked"), maybe("Recruit?"),
        maybe("Convince"),
    };
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// The order is part of the data. The streetfight stage wants exactly one street win, so no earlier
// stage may win one; the later streetfights stage only wants more of them, as its timed taps may
// lose a fight. The last stage buys nothing: after a new start it checks that the hair bought in
// the stage before is still worn and drawn.
std::vector<Stage> road() {
    // Each entry gives a name, the steps, the facts and the pop-ups, and the last list may be left
    // out when none is expected. Facts see only the record around a whole stage, so anything in
    // the middle needs note() and changed(): the championship takes 1000 dollars on joining, and
    // entering it again must take 0. In the training stage Stamina's current and max values must
    // both have risen by 10 at the end, while the level stays.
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
         {eq("name", "Rocky"), eq("level", 1), passed("1stHomeScreen"), passed("IntroMovieWatched")},
         {{"Welcome to your gym"}}},
        {"practice",
         steps({toHome(),
                {
                    check("home:QUEST"),
                    check("home:fighter"),
                    tapNamed("menu.QUEST"),
                    scene("quest.scene_questarea"),
                    dismiss(),
                    scene("battle.scene_battle4"),
                    fight(),
                    maybeDismiss(),
                    scene("quest.scene_questarea"),
                }}),
         {passed("1stQuestHome"), same("exp"), same("dollar")},
         {{"Welcome to the QUEST mode"},
          {"Before your first quest"},
          {"This is a practice fight"},
          {"This is the power meter"},
          {"A critical hit"},
          {"Nice hit"},
          {"Great work"},
          {"That is all there is to it"}}},
        {"missions",
         steps({toHome(),
                {check("home:QUEST"), tapNamed("menu.QUEST"), scene("quest.scene_questarea"),
                 tapNamed("quest.area.area_tut"), scene("quest.scene_mission"), maybeDismiss()},
                perform(5),
                perform(5)}),
         {more("exp"), more("dollar"), eq("quests.area_tut.que_tut_01", 5)},
         {{"Your journey takes you to Morvane City"},
          {"Tap PERFORM to do a quest"},
          {"Every quest you perform earns"},
          {"Done : spar with the locals"},
          {"Done : train at the old gym"}}},
        {"bosses",
         steps({toHome(),
                {tapNamed("menu.QUEST"), scene("quest.scene_questarea"), tapNamed("quest.area.area_tut"),
                 scene("quest.scene_mission"), maybeDismiss(), tapNamed("quest.miniboss"), fight(), dismiss(),
                 scene("quest.scene_mission"), maybeDismiss()},
                perform(5),
                {tapNamed("quest.miniboss"), fight(), dismiss(), scene("quest.scene_mission"),
                 maybeDismiss()}}),
         {more("exp"), more("dollar"), eq("quests.area_tut.que_tut_03", 1),
          eq("quests.area_tut.que_tut_05", 1)},
         afterAWin({{"Your first real fight"},
                    {"The fight is over"},
                    {"Spend skill points"},
                    {"Your skills have grown"},
                    {"New special moves come into the slot"},
                    {"Done : challenge the champion"},
                    {"You cleared every quest of this area"}})},
        {"tournament",
         steps({toHome(),
                {tapNamed("menu.QUEST"), scene("quest.scene_questarea"), tapNamed("quest.area.area_tut"),
                 scene("quest.scene_mission"), maybeDismiss(), tapNamed("quest.tournament"),
                 scene("quest.scene_tournament"), maybeDismiss()},
                round(),
                round(),
                round(),
                {tapText("Fight"), fight(), tapText("Equip"), maybeDismiss()},
                {scene("quest.scene_questarea"), maybeDismiss(), tapNamed("HOME"), scene("scene_home")}}),
         {more("exp"), passed("1stQuestAreaFinished"), eq("winlose.TN.win", 1)},
         afterAWin({{"The first round of the tournament"},
                    {"This is your opponent's card"},
                    {"The second round"},
                    {"The final round"},
                    maybe("That was your special move"),
                    {"You have made your mark in Morvane City"},
                    {"You finished the first area"},
                    {"Congratulations , champion of the area"}})},
        {"streetfight",
         steps({toHome(),
                {maybeDismiss(), check("home:BATTLE"), tapNamed("menu.BATTLE"),
                 scene("matchmaking.scene_battlemenu"), maybeDismiss(), tapText("Street Fight"),
                 scene("matchmaking.scene_matchmaking"), maybeDismiss(), tapAt(400, 360), maybeDismiss(),
                 tapText("Fight"), fight(), maybeDismiss(), tapText("Bribe"), maybeDismiss(), text("sent"),
                 tapImage("data/ui/close.png"), scene("matchmaking.scene_matchmaking"), maybeDismiss()}}),
         {eq("winlose.SF.win", 1), passed("1stRecruitChance")},
         afterAWin({{"Here you choose your fights"},
                    {"Pick an opponent"},
                    maybe("Your health is low"),
                    maybe("You Got"),
                    maybe("The stamina drink restores your health"),
                    {"This fighter wants to join you"},
                    {"A new apprentice joins you"},
                    {"Challenges are open"},
                    {"Your first apprentice"}})},
        {"training",
         steps({toHome(),
                {maybeDismiss(),
                 check("home:TRAINING"),
                 tapNamed("menu.TRAINING"),
                 scene("training.scene_training"),
                 maybeDismiss(),
                 tapNamed("training.bar.Stamina"),
                 scene("training.scene_trainingmenu"),
                 maybeDismiss(),
                 tapText("Jump Rope"),
                 tapNamed("starttraining.start"),
                 maybeDismiss(),
                 skip(61000),
                 maybeDismiss(),
                 tapNamed("HOME"),
                 scene("scene_home"),
                 maybeDismiss(),
                 check("home:TRAINING"),
                 tapNamed("menu.TRAINING"),
                 scene("training.scene_training"),
                 maybeDismiss(),
                 tapNamed("training.bar.Stamina"),
                 tapNamed("limitbreak.train"),
                 maybeDismiss(),
                 tapNamed("HOME"),
                 scene("scene_home"),
                 maybeDismiss(),
                 check("home:BATTLE")}}),
         {passed("1stBoughtTraining"), passed("1stTrainingFinished"), passed("1stUpgradedTraining"),
          passed("4thHomeScreen"), same("level"), rose("physicaldata:Stamina.current", 10),
          rose("physicaldata:Stamina.max", 10)},
         {{"A strong body wins fights"},
          {"Here are some dollars for your first training"},
          {"Pick a training"},
          {"Your training has started"},
          {"Here are the dollars for a limit break"},
          {"Your training has finished"},
          {"Your limit is higher now"},
          {"Your limit is broken"}}},
        {"streetfights",
         steps({toHome(),
                {maybeDismiss(), check("home:all"), tapNamed("menu.BATTLE"),
                 scene("matchmaking.scene_battlemenu"), maybeDismiss(), tapText("Street Fight"),
                 scene("matchmaking.scene_matchmaking"), maybeDismiss()},
                streetFights(7),
                {tapNamed("HOME"), scene("scene_home"), maybeDismiss()}}),
         {eq("level", 8), more("winlose.SF.win"), more("exp")},
         afterAWin()},
        {"championship",
         steps({toHome(),
                {maybeDismiss(),
                 check("home:BATTLE"),
                 tapNamed("menu.BATTLE"),
                 scene("matchmaking.scene_battlemenu"),
                 maybeDismiss(),
                 tapText("Join Tournaments"),
                 scene("matchmaking.scene_championship"),
                 maybeDismiss(),
                 tapText("Striker Open"),
                 text("1,000"),
                 note("dollar"),
                 tapText("JOIN"),
                 maybeDismiss(),
                 scene("matchmaking.scene_matchmaking"),
                 changed("dollar", -1000),
                 maybeDismiss(),
                 tapAt(400, 360),
                 maybeDismiss(),
                 tapText("Fight"),
                 fight(),
                 {Do::Through, "sent"},
                 tapImage("data/ui/close.png"),
                 scene("matchmaking.scene_matchmaking"),
                 maybeDismiss(),
                 text("Your point:4"),
                 // Back in through the joined championship: nothing more is paid.
                 tapNamed("BACK"),
                 scene("matchmaking.scene_championship"),
                 note("dollar"),
                 tapText("Striker Open"),
                 scene("matchmaking.scene_matchmaking"),
                 changed("dollar", 0),
                 tapNamed("HOME"),
                 scene("scene_home"),
                 maybeDismiss(),
                 check("home:all")}}),
         {passed("1stLeague"), passed("LeagueUnlocked"), eq("winlose.LG.win", 1)},
         afterAWin({{"Championships are open"}, {"In a championship only some skills count"}})},
        {"hub",
         steps({toHome(),
                {tapNamed("menu.NEWS"),
                 scene("news.scene_news"),
                 maybeDismiss(),
                 tapNamed("HOME"),
                 scene("scene_home"),
                 tapNamed("menu.FRIENDS"),
                 scene("friend.scene_friends"),
                 maybeDismiss(),
                 tapNamed("HOME"),
                 scene("scene_home"),
                 tapNamed("menu.BUSINESS"),
                 scene("business.scene_business"),
                 maybeDismiss(),
                 tapNamed("HOME"),
                 scene("scene_home"),
                 tapNamed("menu.OPTION"),
                 scene("setting.scene_option"),
                 maybeDismiss(),
                 tapNamed("HOME"),
                 scene("scene_home")}}),
         {passed("1stFriendsScreen"), passed("1stBusinessScreen"), same("level")},
         {{"Your apprentices fight alongside you"},
          {"Buy businesses to earn dollars"},
          {"Set up the game here"}}},
        {"goldpack",
         steps({toHome(),
                {tapNamed("menu.DEALER"), scene("shop.scene_shop"),   maybeDismiss(),   tapText("Bars"),
                 maybeDismiss(),          tapText("Buy $0.99"),       wait(2000),       maybeDismiss(),
                 text("You Got"),         tapImage("data/ui/ok.png"), text("Owned:11"), tapText("Drinks"),
                 maybeDismiss(),          tapText("Restores"),        maybeDismiss(),   tapAt(160, 500),
                 text("You Got"),         tapImage("data/ui/ok.png"), text("Owned:1"),  tapNamed("HOME"),
                 scene("scene_home")}}),
         {eq("gold_real", 7), same("dollar")},
         {{"The dealer sells gold"},
          {"Gold buys what dollars cannot"},
          {"A stamina drink restores your health"}}},
        {"accessory",
         steps(
             {toHome(),
              {tapNamed("menu.CUSTOM"), scene("customize.scene_customizetop"), maybeDismiss(),
               tapNamed("customize.hub.Customize"), scene("customize.accessory.scene_customize"),
               maybeDismiss(), tapNamed("customize.group.Hair"), tapNamed("customize.group.hair_short_black"),
               tapNamed("customize.item.hair_short.brown"), tapNamed("customize.buy"), maybeDismiss(),
               check("drawn:hair_short_brown"), tapNamed("HOME"), scene("scene_home"), maybeDismiss()}}),
         {eq("owned:hair_short.brown", 1), eq("worn:hair_short.brown", 1), fell("dollar", 300),
          same("gold_real")},
         {{"Make your fighter your own"}, {"Try accessories on your fighter"}}},
        {"accessoryworn",
         steps({toHome(), {maybeDismiss(), check("drawn:hair_short_brown")}}),
         {eq("worn:hair_short.brown", 1)}},
    };
}

} // namespace career
