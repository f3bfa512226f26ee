// A small run of the game for the crash tests of championship entries, prizes and awards:
//   fc_creditdriver --documents DIR --temporary DIR --port PORT --wall-ms MS [--flow join|prize|award]
//                   [--kill-at POINT]
// It starts the game on those folders and the loopback game server on PORT, its clock at MS, with a fighter
// on a new record, and runs the flow: joins the first championship of the list, books the prize of a
// finished championship, or redeems the waiting awards. It kills itself (SIGKILL) at the named point of the
// flow's way, counted from the flow's first point. Left alive, it runs until the record is written and the
// server has nothing left to answer, and prints one JSON line: {"settled", "uid", "dollar", "gold",
// "gold_real", "championships", "credits", "gloves"}; the exit code is 0 when it settled.
#include "platform/json.h"
#include "support/harness.h"
#include "support/shoprun.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

using nlohmann::json;

json contentTable(const std::string& module) {
    std::ifstream in(support::sourceDir() / "content" / (module + ".json"));
    return in ? json::parse(in, nullptr, false) : json::object();
}

// Where each flow's way begins.
std::string_view firstPoint(std::string_view flow) {
    if (flow == "join") return "join_accepted";
    if (flow == "prize") return "prize_taken";
    return "award_journaled";
}

struct Flow {
    support::ShopRun& run;
    game::Game& g;
    bool done = false;

    void join() {
        std::optional<json> list;
        g.Player_Championship_GetList(
            [&](const std::optional<json>& l) { list = l.value_or(json::array()); });
        if (!run.until([&] { return list.has_value(); }) || list->empty()) return;
        g.Championship_Join((*list)[0], [this](int) { done = true; });
    }
    // The check queues only championships it finds finished now; one left "finished" by an earlier run
    // waits for a later one, so a short wait ends the flow either way.
    void prize() {
        g.CheckFinishedChampionships();
        bool processed = false;
        run.until(
            [&] {
                if (auto package = g.dequeueFinishedChampionship()) {
                    package->processed();
                    processed = true;
                }
                return processed;
            },
            3, 6);
        done = true;
    }
    void award() {
        g.CheckAndRedeemAwards([this](const std::optional<json>&) { done = true; });
    }
};

} // namespace

int main(int argc, char** argv) {
    auto args = support::parseDriverArguments(argc, argv);
    if (!args) {
        std::fprintf(stderr,
                     "usage: fc_creditdriver --documents DIR --temporary DIR --port PORT --wall-ms MS "
                     "[--flow join|prize|award] [--kill-at POINT]\n");
        return 2;
    }
    const std::string flowName = args->get("flow").value_or("");
    args->place.ledger = args->place.dirs.documents / "store_ledger.json";

    support::ShopRun run(args->place);
    auto& g = run.game->game();
    // No login bonus or other pop-up money between the runs: the flows ask for what they pay themselves.
    g.suppressPopUp(true);
    run.startUp();
    auto& model = run.game->model();
    model.accessories().InitAccessoryDatabse(contentTable("data/characters/serverAccessories"),
                                             contentTable("data/characters/baseCharactersServer"));
    if (!g.Player_GetCharacterID().is_string())
        g.Player_SetCharacter(json{{"team", {{{"id", "pc_box"}, {"equippedAccessories", json::array()}}}},
                                   {"fightingSkills", {{"self", {{"Boxing", 80}}}}},
                                   {"physicalData", {{"self", {{"Stamina", 600}}}}}});

    bool started = false;
    g.setProbe([&, at = args->get("kill-at"), first = firstPoint(flowName)](std::string_view point) {
        started = started || point == first;
        if (started && at && point == *at) std::raise(SIGKILL);
    });
    Flow flow{run, g};
    if (flowName == "join") flow.join();
    if (flowName == "prize") flow.prize();
    if (flowName == "award") flow.award();

    auto& player = model.player();
    const bool settled = run.until(
        [&] {
            const auto& server = run.gg().GameServer;
            return (flowName.empty() || flow.done) && player.dirtyCount() == 0 && !server.busy() &&
                   server.queued() == 0;
        },
        30, 6);
    // A record queued in the last frame reaches the disk in it, and is told in the frames after.
    if (settled) run.frames(3);
    const auto& owned = player.GetPurchasedAccessories();
    const auto gloves = std::count_if(owned.begin(), owned.end(),
                                      [](const json& a) { return a.is_object() && a.contains("prizeOf"); });
    const json out = {{"settled", settled},
                      {"uid", run.gg().GameServer.getUserID()},
                      {"dollar", player.record().dollar},
                      {"gold", run.goldFree()},
                      {"gold_real", run.goldReal()},
                      {"championships", player.GetChampionshipInfo()},
                      {"credits", player.record().championshipCredits},
                      {"gloves", gloves}};
    std::printf("%s\n", platform::writeJson(out).c_str());
    return settled ? 0 : 1;
}
