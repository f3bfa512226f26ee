/*
 * Checks which parts of a finished battle's record survive into the next one. Each case passes a
 * starting record through reset and compares the outcome with a fresh record on which only the
 * expected survivors were set, so a serialised field that the expectation leaves alone must be
 * back at its fresh value.
 */
#include "battle/battleresult.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using battle::BattleResult;

// A record with every field away from its fresh value.
BattleResult played() {
    BattleResult r;
    r.bonusDollar = 2;
    r.bonusExp = 1.5;
    r.myDamage = {{"Boxing", 30}};
    r.opponentDamage = {{"Karate", 40}};
    r.firstCritical = r.sawFirstSuccess = r.sawSecondSuccess = r.sawFirstFail = r.skipped = true;
    r.critical = 3, r.normal = 5, r.miss = 2, r.hpDrink = 1, r.rageDrink = 1;
    r.match = 2, r.nAttacked = 9, r.nReceived = 8, r.continueCount = 1;
    r.win = false, r.finishBlow = true, r.overKill = true, r.healthPercent = 0, r.message = "gg";
    return r;
}

BattleResult with(std::function<void(BattleResult&)> set) {
    BattleResult r;
    set(r);
    return r;
}

TEST(BattleResult, WhatAContinueAndARematchKeep) {
    struct Case {
        const char* name;
        BattleResult from;
        bool isContinue;
        BattleResult want;
    };
    for (const auto& c : std::vector<Case>{
             {"scene entry: an empty record as a new match", {}, false, with([](auto& r) { r.match = 1; })},
             {"a continue keeps the match, bonuses, criticals and drinks", played(), true, with([](auto& r) {
                  // The count of continues goes from 1 to 2 while the match stays at 2; normal
                  // hits, misses and both damage maps start afresh.
                  r.match = 2, r.continueCount = 2, r.bonusDollar = 2, r.bonusExp = 1.5;
                  r.critical = 3, r.hpDrink = 1, r.rageDrink = 1;
              })},
             {"a rematch keeps only the match count, one up", played(), false,
              with([](auto& r) { r.match = 3; })},
         }) {
        SCOPED_TRACE(c.name);
        // Comparing the JSON text covers the serialised fields at once and prints both records
        // when they differ.
        EXPECT_EQ(BattleResult::reset(c.from, c.isContinue).toJson().dump(), c.want.toJson().dump());
    }
}

} // namespace
