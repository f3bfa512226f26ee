/*
 * Carries the record of one fight into the next and writes a record out as JSON for the handlers
 * outside the battle. Both start from the defaults in the struct, so a field nobody copies or sets
 * falls back to zero, false or absent.
 */
#include "battle/battleresult.h"

#include "game/jsonfields.h"

namespace battle {

BattleResult BattleResult::reset(const BattleResult& old, bool isContinue) {
    BattleResult fresh;
    // The damage maps, hit counts, outcome and seen flags start over even on a continue. A new
    // match keeps only the match number, raised by one, and its continueCount returns to 0.
    if (isContinue) {
        fresh.match = old.match;
        fresh.continueCount = old.continueCount + 1;
        fresh.bonusDollar = old.bonusDollar;
        fresh.bonusExp = old.bonusExp;
        fresh.critical = old.critical;
        fresh.hpDrink = old.hpDrink;
        fresh.rageDrink = old.rageDrink;
    } else {
        fresh.match = old.match + 1;
    }
    return fresh;
}

nlohmann::json BattleResult::toJson() const {
    using game::jsonfields::numberJson;
    nlohmann::json j = {{"myDamage", myDamage},
                        {"opponentDamage", opponentDamage},
                        {"firstCritical", firstCritical},
                        {"sawFirstSuccess", sawFirstSuccess},
                        {"sawSecondSuccess", sawSecondSuccess},
                        {"sawFirstFail", sawFirstFail},
                        {"critical", critical},
                        {"normal", normal},
                        {"miss", miss},
                        {"hpDrink", hpDrink},
                        {"rageDrink", rageDrink},
                        {"skipped", skipped},
                        {"match", match},
                        {"nAttacked", nAttacked},
                        {"nReceived", nReceived},
                        {"continue", continueCount}};
    // Absent optionals get no key, so a reader can tell an undecided fight from one with win set
    // to false.
    if (bonusDollar) j["bonusDollar"] = numberJson(*bonusDollar);
    if (bonusExp) j["bonusExp"] = numberJson(*bonusExp);
    if (win) j["win"] = *win;
    if (finishBlow) j["finishBlow"] = *finishBlow;
    if (overKill) j["overKill"] = *overKill;
    if (healthPercent) j["healthPercent"] = *healthPercent;
    if (message) j["message"] = *message;
    return j;
}

} // namespace battle
