// The quest mode: quest steps, area tournaments with their ticket, random encounters, mini bosses and the
// practice battle, and the tips after a lost quest battle.

#include "game/game.h"
#include "game/jsonfields.h"
#include "game/statnames.h"

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

// Runs quest steps, area tournaments and random encounters on the player's record and the model's
// quest tables. A battle spans several calls: the check-in takes battle points and stores a
// ticket, and the rewards call finds that ticket, builds a bundle and applies it through
// ApplyReward. A paid win is kept in the ticket under "_booked". Area progress links the parts: 0
// opens an area, 1 marks its quests done, 2 its tournament won. Once every area stands at 2, the
// tournament checkout moves the player to the next quest round.
constexpr const char* kDrinksOfAQuest[][2] = {{"energyDrink", "energyDrink_ratio"},
                                              {"spiritDrink", "spiritDrink_ratio"},
                                              {"staminaDrink", "staminaDrink_ratio"},
                                              {"rageDrink", "rageDrink_ratio"}};
constexpr const char* kEncounterRewardKeys[] = {"expForPlayer", "dollar",       "gold",     "energyDrink",
                                                "spiritDrink",  "staminaDrink", "rageDrink"};
// Indexed by round minus 1, so the code that reads it has to keep the round within 1 to 3.
constexpr const char* kRoundTrophies[] = {"ach_quest1Round", "ach_quest2Round", "ach_quest3Round"};

std::int64_t numToFinish(const json& quest) {
    // A quest without the field is finished after one step.
    return jf::integerOr(quest, "num_to_finish", 1);
}

// A uniform whole number between the two fields (0 when absent), both ends included.
std::int64_t drawBetween(lib::Rng& random, const json& row, const char* low, const char* high) {
    std::int64_t a = jf::integerOr(row, low, 0), b = jf::integerOr(row, high, 0);
    // A row with its bounds the wrong way round still works: low 30 and high 10 draw from 10 to
    // 30.
    if (a > b) std::swap(a, b);
    return lib::RandInt(random, a, b);
}

// The fighter's own skill and physical values times the factor, unrounded.
void scaleOwnValues(json& fighter, double factor) {
    auto scale = [&](const char* group, auto names) {
        json& self = fighter[group]["self"];
        // Indexing a missing group adds it to the fighter with a null "self"; this check then
        // leaves before anything is scaled.
        if (!self.is_object()) return;
        for (auto name : names)
            if (auto v = jf::number(self, name)) self[std::string(name)] = jf::numberJson(*v * factor);
    };
    // Must come before the scale calls, because they index the fighter by key and nlohmann's
    // operator[] throws on a value such as a number or an array.
    if (!fighter.is_object()) return;
    scale("fightingSkills", FightingSkills);
    scale("physicalData", PhysicalData);
}

// The NPC ids of an encounter table with their weights: a list of maps is added up per id.
std::vector<std::pair<std::string, double>> encounterWeights(const json& table) {
    std::vector<std::pair<std::string, double>> out;
    auto add = [&](const json& map) {
        if (!map.is_object()) return;
        for (const auto& item : map.items()) {
            const std::string& id = item.key();
            const json& weight = item.value();
            if (!weight.is_number()) continue;
            // A linear search in a vector keeps the ids in the order they were first met, and
            // Quest_RandomEncounter adds up the weights in that order. For example, [{"a": 0.2},
            // {"a": 0.1, "b": 0.3}] gives a 0.3, then b 0.3.
            auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == id; });
            if (it == out.end())
                out.emplace_back(id, weight.get<double>());
            else
                it->second += weight.get<double>();
        }
    };
    if (table.is_array())
        for (const auto& map : table)
            add(map);
    else
        add(table);
    return out;
}

} // namespace

// ---- quests ----

void Game::Player_OpenFirstArea() {
    const json& areas = model_.quest().GetAreaList();
    if (areas.empty()) return;
    // With no areas, or a first area without a text id, the progress stays as it was.
    if (auto id = jf::text(areas.front(), "id")) player().UpdateAreaProgress(*id, 0);
}

std::optional<json> Game::Quest_GetQuestInfo(const std::string& area, const std::string& quest) {
    return model_.quest().GetQuestInfo(quest, player().GetQuestStats(area, quest), player().GetQuestRounds());
}

std::optional<json> Game::Quest_GetTournamentInfo(const std::string& area) {
    const auto info = model_.quest().GetAreaInfo(area);
    if (!info) return std::nullopt;
    const json& ids = jf::list(*info, "tournament_id");
    if (ids.empty()) return std::nullopt;
    const auto n = static_cast<std::int64_t>(ids.size());
    // Held at 1 or more because the round serves as a position counted from 1 below; 0 would index
    // before the start of the list.
    const std::int64_t round = std::max<std::int64_t>(1, player().GetQuestRounds());
    const double progress = static_cast<double>(player().GetAreaStats(area).value_or(0));
    // Takes a position counted from 1, which has to lie between 1 and n; both calls below keep to
    // that.
    auto tournament = [&](std::int64_t at) {
        return model_.quest().GetTournamentInfo(jf::idText(ids[static_cast<std::size_t>(at - 1)]), progress);
    };
    // Rounds beyond the last listed id play the last tournament again.
    auto t = tournament(std::min(round, n));
    if (!t) return std::nullopt;
    const double last = jf::numberOr(*t, "tournament_multiplier", 1);
    // Past the list the multiplier keeps growing by the step between the last two tournaments.
    // With three ids whose last two multipliers are 1.5 and 2, round 5 gets 2 + 0.5 * 2 = 3. A
    // single id gives no step to go by, so its multiplier stays the same.
    if (round > n && n >= 2) {
        const auto previous = tournament(n - 1);
        const double before = previous ? jf::numberOr(*previous, "tournament_multiplier", 1) : last;
        (*t)["tournament_multiplier"] =
            jf::numberJson(last + (last - before) * static_cast<double>(round - n));
    }
    // Has to follow the extrapolation above, so that the bonus is scaled by the final multiplier.
    // Amounts that are not numbers stay as they are.
    json& bonus = (*t)["a_comp_bonus"];
    if (bonus.is_array() && !bonus.empty() && bonus[0].is_object()) {
        const double m = jf::numberOr(*t, "tournament_multiplier", 1);
        for (auto& [key, amount] : bonus[0].items())
            if (amount.is_number()) amount = Quest::scaledUp(amount.get<double>(), m);
    }
    return t;
}

json Game::Quest_ProgressQuest(const std::string& area, const std::string& questId) {
    json answer = {{"result", "ok"}, {"reward", json::object()}};
    const auto quest = Quest_GetQuestInfo(area, questId);
    if (!quest) {
        answer["result"] = "quest_invalid_quest";
        return answer;
    }
    // The cost is taken before anything is drawn, so a refused step brings neither reward nor
    // progress. A quest without a whole-number stamina field costs nothing.
    if (const auto cost = jf::integer(*quest, "stamina"); cost && !player().UpdateStamina(-*cost)) {
        answer["result"] = "quest_not_enough_stamina";
        return answer;
    }
    json reward = {
        {"dollar", drawBetween(gg_.random, *quest, "dollar_min", "dollar_max")},
        {"expForPlayer", player().CalcExpReward(drawBetween(gg_.random, *quest, "exp_min", "exp_max"))}};
    // Each drink has its own draw, so one step can bring several kinds or none. A ratio of 0.25
    // gives the drink on a draw of 0.1 but not on 0.4.
    for (const auto& [drink, ratio] : kDrinksOfAQuest)
        if (randomFraction() < jf::numberOr(*quest, ratio, 0)) reward[drink] = 1;
    ApplyReward(reward, "quest");
    answer["reward"] = reward;

    const std::int64_t target = numToFinish(*quest);
    // The count is raised only while it is below the target, so "quest_completed" is answered and
    // logged on the step that reaches it. With a target of 3, the step from 2 to 3 completes the
    // quest; a later step still costs stamina and pays its reward, but answers "ok".
    if (player().GetQuestStats(area, questId).value_or(0) < target &&
        player().IncrementQuestProgress(area, questId) == target) {
        answer["result"] = "quest_completed";
        log("quest", {{"varchar:etype", "finished"},
                      {"varchar:qst_id", questId},
                      {"int:pl_lvl", record()._level},
                      {"int:qst_rnd", player().GetQuestRounds()}});
    }
    const json* quests = model_.quest().GetQuestList(area);
    const bool allDone =
        quests && quests->is_array() && std::all_of(quests->begin(), quests->end(), [&](const json& q) {
            // A quest without a text id counts as not done and so keeps the whole area from being
            // marked.
            const auto id = jf::text(q, "id");
            return id && player().GetQuestStats(area, *id).value_or(0) >= numToFinish(q);
        });
    if (allDone) player().UpdateAreaProgress(area, 1);
    return answer;
}

// Walks the quest table and not the player's record, so progress stored for a quest that is no
// longer in the table is not counted.
json Game::GetFinishedQuestCount() {
    std::int64_t finished = 0;
    for (const auto& area : model_.quest().GetAreaList()) {
        const auto areaId = jf::text(area, "id");
        const json* quests = areaId ? model_.quest().GetQuestList(*areaId) : nullptr;
        if (!quests || !quests->is_array()) continue;
        for (const auto& q : *quests)
            if (const auto id = jf::text(q, "id");
                id && player().GetQuestStats(*areaId, *id) == numToFinish(q))
                ++finished;
    }
    return {{"Quest", finished}, {"Tournament", 0}};
}

// ---- area tournaments ----

void Game::logTournament(const char* etype, const json& tournamentId, bool won) {
    json fields = {{"varchar:etype", etype},
                   {"text:qst_bid", jf::idText(tournamentId)},
                   {"int:pl_lvl", record()._level},
                   {"int:pl_fpi", record()._FPI}};
    // The field is present only for a win; the "start" entry leaves it out instead of sending 0.
    if (won) fields["int:qst_br"] = 1;
    fields["int:qst_rnd"] = player().GetQuestRounds();
    log("quest_boss", fields);
}

StatusWithRecord Game::Quest_CheckInTournament(const std::string& area) {
    const auto t = model_.quest().GetAreaInfo(area) ? Quest_GetTournamentInfo(area) : std::nullopt;
    if (!t) return {"invalid_parameters", std::nullopt};
    // The points are taken once the tournament is known to exist and before the ticket is built,
    // so a refusal leaves the stored ticket alone.
    if (!player().UpdateBattlePoint(-jf::integerOr(*t, "bp", 0)))
        return {"not_enough_battle_point", std::nullopt};

    // The ticket carries what the later calls need: the rewards call reads the area, the
    // tournament id and the completion reward from here, so what is scaled and drawn at check-in
    // is what a win pays.
    json ticket = {{"tournament_id", jf::member(*t, "id")},
                   {"area_id", area},
                   {"displayRound", jf::member(*t, "displayRound")},
                   {"background", jf::member(*t, "background")},
                   {"setting", json::object()},
                   {"opponents", json::array()},
                   {"completion_reward", json::object()}};
    // Turns the list of names into a map, so that ["a", "b"] becomes {"a": true, "b": true};
    // entries that are not strings are dropped.
    for (const auto& flag : jf::list(*t, "setting"))
        if (flag.is_string()) ticket["setting"][flag.get<std::string>()] = true;
    const double multiplier = jf::numberOr(*t, "tournament_multiplier", 1);
    for (const auto& id : jf::list(*t, "a_opponents")) {
        const json* npc = model_.quest().GetNpcInfo(jf::idText(id));
        // The row is copied because scaling writes into it and the NPC table must keep its own
        // values. An unknown id still adds an entry, so the opponents keep their places in the
        // list.
        json opponent = npc ? *npc : json::object();
        scaleOwnValues(opponent, multiplier);
        ticket["opponents"].push_back(std::move(opponent));
    }
    // Maps are merged key by key and a later one replaces an earlier amount: dollar 100 followed
    // by dollar 50 leaves 50, not 150.
    for (const auto& map : jf::list(*t, "a_comp_bonus"))
        if (map.is_object()) ticket["completion_reward"].update(map);
    const json& droprate = jf::list(*t, "droprate");
    const json character = player().GetCharacterID();
    // The accessory is drawn here and not at the win, so the ticket already holds the prize before
    // the first fight.
    if (!droprate.empty() && character.is_string())
        if (auto glove = GenerateRareItem(character.get<std::string>(), droprate))
            ticket["completion_reward"]["accessory"] = std::move(*glove);
    ticket["ticket_id"] = drawTicketId(record().tournamentTicket);
    player().SetTournamentTicket(ticket);
    logTournament("start", ticket["tournament_id"], false);
    return {"ok", ticket};
}

json Game::Quest_GetRewardsTournament(const json& ticketId, const json& result) {
    auto t = player().GetTournamentTicket(ticketId);
    if (!t) return json::object();
    // A second call answers what was booked and books nothing.
    if (const json* booked = jf::find(*t, "_booked")) return *booked;
    json bundle;
    if (jf::flag(result, "win") != true) {
        // A loss books the loss alone: the completion reward is for winning the last round.
        bundle = {{"lose", {{"battletype", {{"TN", 1}}}}}};
        ApplyReward(bundle, "tournament");
        // After a loss null is stored in place of the ticket, whereas a win keeps the ticket,
        // because Quest_CheckOutTournament looks it up again.
        player().SetTournamentTicket(json());
        return bundle;
    }
    bundle = jf::member(*t, "completion_reward").is_object() ? (*t)["completion_reward"] : json::object();
    bundle["win"] = {{"battletype", {{"TN", 1}}}};
    // The tables name the experience "EXP"; a row that already says "expForPlayer" is read as it is.
    const json exp = bundle.contains("EXP") ? bundle["EXP"] : jf::member(bundle, "expForPlayer");
    // The value was copied above, so it outlives the erase. From here on the experience has one
    // key, which holds 0 if the tables gave no number.
    bundle.erase("EXP");
    bundle["expForPlayer"] = exp.is_number() ? exp : json(0);
    multiplyByBonuses(bundle, result);
    // The finish bonus is worked out from the experience as multiplyByBonuses leaves it and before
    // CalcExpReward replaces it. Moving any of these steps can change what is paid.
    if (jf::flag(result, "finishBlow") == true)
        bundle["rageFinishBonus"] = finishBonus(jf::numberOr(bundle, "expForPlayer", 0));
    bundle["expForPlayer"] = player().CalcExpReward(jf::integerOr(bundle, "expForPlayer", 0));
    ApplyReward(bundle, "tournament");
    logTournament("finished", jf::member(*t, "tournament_id"), true);
    // Quest_CheckOutTournament looks for this 2 in every area, so the rewards have to be fetched
    // before the checkout for the round to end.
    if (const auto area = jf::text(*t, "area_id")) player().UpdateAreaProgress(*area, 2);
    player().UnlockAchievement("Finished1stTournament");
    (*t)["_booked"] = bundle;
    player().SetTournamentTicket(*t);
    return bundle;
}

void Game::Quest_CheckOutTournament(const json& ticketId, const json& result) {
    const auto t = player().GetTournamentTicket(ticketId);
    if (!t || jf::flag(result, "win") != true) return;
    // Opens the area after this one; when GetNextArea has none to give, nothing is opened.
    if (const auto area = jf::text(*t, "area_id"))
        if (const auto next = model_.quest().GetNextArea(*area)) player().UpdateAreaProgress(*next, 0);
    const json& areas = model_.quest().GetAreaList();
    // The round ends only when every area in the table stands at 2. An empty table never ends it,
    // although all_of alone would answer true there.
    const bool allWon = !areas.empty() && std::all_of(areas.begin(), areas.end(), [&](const json& a) {
        const auto id = jf::text(a, "id");
        return id && player().GetAreaStats(*id).value_or(0) == 2;
    });
    if (!allWon) return;
    // Read before the increment below, so the trophy belongs to the round just finished: round 2
    // unlocks "ach_quest2Round". Later rounds have no trophy but still advance.
    const std::int64_t round = player().GetQuestRounds();
    if (round >= 1 && round <= 3) player().UnlockAchievement(kRoundTrophies[round - 1]);
    player().IncrementQuestRound();
}

std::optional<std::string> Game::Quest_GetTips(const json& result) {
    return model_.getTipsAfterFight("Quest", result);
}

std::optional<std::string> Game::RandomEncounter_GetTips(const json& result) {
    // Encounters share the "Quest" tips with the tournament battles.
    return model_.getTipsAfterFight("Quest", result);
}

// ---- random encounters, mini bosses and the practice battle ----

StatusWithRecord Game::Quest_RandomEncounter(const std::string& area) {
    const auto info = model_.quest().GetAreaInfo(area);
    if (!info) return {"invalid_parameters", std::nullopt};
    const std::int64_t round = player().GetQuestRounds();
    // There are three tables: rounds up to 1 use the first, round 2 the second, and every later
    // round the third.
    const char* key = round <= 1   ? "random_encounter_01"
                      : round == 2 ? "random_encounter_02"
                                   : "random_encounter_03";
    const double r = randomFraction();
    double sum = 0;
    for (const auto& [id, weight] : encounterWeights(jf::member(*info, key))) {
        sum += weight;
        // Picks the first id whose running sum reaches the draw. With a 0.3 and b 0.3, a draw of
        // 0.45 passes a and stops at b, where the sum is 0.6; a draw of 0.7 passes both, and no
        // encounter takes place.
        if (sum < r) continue;
        const json* npc = model_.quest().GetEntounterCharacterInfo(id);
        // An id without a character row ends the draw with no encounter; moving on to the next id
        // would add this one's share to it.
        if (!npc) break;
        return {"ok", *npc};
    }
    return {"false", std::nullopt};
}

CheckIn Game::RandomEncounter_CheckIntoBattle(const std::string& battleType, const json& npc) {
    const std::int64_t bp = jf::integerOr(jf::member(npc, "cost"), "battlePoint", 0);
    if (!player().CheckBattlePoint(bp)) return {"not_enough_battlepoint", -1};
    if (bp > 0) player().UpdateBattlePoint(-bp);
    // The ticket starts as a copy of the NPC's fields. The assignments below then replace some of
    // them, "cost" for one, which turns from a map into the plain number of points; the unchanged
    // NPC stays under "opponentInfo".
    json ticket = npc.is_object() ? npc : json::object();
    const std::int64_t id = drawTicketId(record().matchmakingTicket);
    ticket["ticket_id"] = id;
    ticket["battleType"] = battleType;
    ticket["opponentInfo"] = npc;
    ticket["cost"] = bp;
    player().SetMatchmakingTicket(ticket);
    return {"ok", id};
}

std::optional<json> Game::RandomEncounter_GetRewards(const json& ticketId, const json& result) {
    auto t = ticket(ticketId);
    if (!t) return std::nullopt;
    if (const json* booked = jf::find(*t, "_booked")) return *booked;
    const json& npc = jf::member(*t, "opponentInfo");
    // The same record serves a win and a loss; only the key it is stored under differs. The battle
    // type falls back to "Random Encounter" when the ticket has no text for it.
    const json outcome = {{"battletype", {{jf::text(*t, "battleType").value_or("Random Encounter"), 1}}},
                          {"opponent", jf::member(npc, "uid")},
                          {"time", model_.env().clock.GetCurrentTime()}};
    json bundle;
    if (jf::flag(result, "win") == true) {
        bundle = {{"win", outcome}};
        const json& reward = jf::member(npc, "reward");
        // Only the listed keys pass from the NPC's reward into the bundle; anything else in that
        // row is ignored.
        for (const char* key : kEncounterRewardKeys)
            if (const json* v = jf::find(reward, key)) bundle[key] = *v;
        // Here the finish bonus comes from the NPC's own experience value, before
        // multiplyByBonuses runs; the tournament works it out afterwards.
        if (jf::flag(result, "finishBlow") == true)
            bundle["rageFinishBonus"] = finishBonus(jf::numberOr(bundle, "expForPlayer", 0));
        multiplyByBonuses(bundle, result);
        bundle["expForPlayer"] = player().CalcExpReward(jf::integerOr(bundle, "expForPlayer", 0));
    } else {
        // A loss books the loss alone.
        bundle = {{"lose", outcome}};
    }
    ApplyReward(bundle, "RandomEncounter");
    (*t)["_booked"] = bundle;
    // A loss is kept under "_booked" as well as a win, so asking again after either returns the
    // same bundle without a second ApplyReward.
    player().SetMatchmakingTicket(*t);
    return bundle;
}

} // namespace game
