#pragma once

#include "game/accessory.h"
#include "game/basecharacters.h"
#include "game/limitbreak.h"
#include "game/modelenv.h"
#include "game/ranktitle.h"
#include "game/test_randomnames.h"
#include "lib/util.h"
#include "platform/device.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {

// What the bot generator makes its fighters of.
struct BotSources {
    const AccessoryCatalogue& accessories;
    BaseCharacters& roster;
    const RankTitle& rankTitle;
    const LimitBreak& limitBreak;
    const nlohmann::json& nationalities;
    const RandomNames& names;
    const nlohmann::json& gameValues; // BaseBonusPoint
    lib::Rng& random;
    // What the fighter would lend as an apprentice: the sum of its effective values over the five skills.
    std::function<std::int64_t(const nlohmann::json& fighter)> apprenticeValue;
};

// Sends one batch of "_debug_updatePlayerInfos" {"userIDs", "infos"}; done gets the failure flag and the
// request's result.
using BotUploadSend = std::function<void(
    const nlohmann::json& data, std::function<void(bool failed, const nlohmann::json& result)> done)>;

// A debug tool that fills the game server's opponent pool: fighters ("bots") that look like players of a
// level, and their upload in batches of at most 50, one batch a frame and none while one is in flight. The
// uploads exist only in simulator builds.
class BotGenerator {
public:
    static constexpr std::size_t kBatchSize = 50;
    // Redraws of a glove whose main stat does not fit the style; the last one drawn is kept after them.
    static constexpr int kGloveRetries = 100;

    BotGenerator(BotSources sources, const platform::DeviceInfo& device, nlohmann::json botRules,
                 std::function<nlohmann::json()> prizeFighters, BotUploadSend send, ModelServices* services);

    // A bot of the level: options {"uid" (text; drawn when absent), "withApprentice"}; style a skill name,
    // "Striking", "Grappling", or anything else for a balanced fighter; percent the share (0 to 100) of the
    // trainable physical values trained. None when the base roster is empty.
    std::optional<nlohmann::json> _Debug_CreateRandomData(std::int64_t level, const nlohmann::json& options,
                                                          const nlohmann::json& style, std::int64_t percent);

    // Start the upload of the whole bot-rule table, and of the prize fighters (uid = their NPC id).
    void _Debug_UploadDummyOpponents();
    void _Debug_UploadPrizeNPC();
    // The per-frame tick of the running uploads.
    void onFrame();
    std::size_t runningUploads() const { return uploads_.size(); }

    // The glove grades and weights for a level (a list of one-entry maps); empty up to level 8.
    static nlohmann::json gloveTable(std::int64_t level);
    // A batch of n bots: the styles by the upload weights (before they are shuffled), and the number of bots
    // of each training entry [weight, lowest percent, highest percent] (the last entry takes the rest).
    static std::vector<std::string> batchStyles(std::int64_t n);
    static std::vector<std::int64_t> batchTrainingCounts(std::int64_t n, const nlohmann::json& training);
    // The stat with the greatest booster; multipliers count 200 x (value - 1).
    static std::string mainStat(const nlohmann::json& glove);

private:
    struct Upload;
    std::optional<nlohmann::json> chooseGlove(const std::string& baseId, const std::string& style,
                                              std::int64_t level);
    void spread(StatValues& skills, std::int64_t points, const std::string& style, double* fraction);
    nlohmann::json physical(const nlohmann::json& base, std::int64_t level, const std::string& style,
                            double f, std::int64_t percent);
    bool stepBots(Upload& up);
    bool stepPrizes(Upload& up);
    void sendBatch(Upload& up, const nlohmann::json& userIds, const nlohmann::json& infos);
    void print(const std::string& line) const;

    BotSources s_;
    const platform::DeviceInfo& device_;
    nlohmann::json botRules_;
    std::function<nlohmann::json()> prizeFighters_;
    BotUploadSend send_;
    ModelServices* services_;
    std::vector<std::shared_ptr<Upload>> uploads_;
};

} // namespace game
