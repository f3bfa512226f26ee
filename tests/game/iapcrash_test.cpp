// A gold purchase survives the game being killed anywhere on its way: a driver program is killed at each
// named point and started again on the same folders, store book and game server.
#include "game/shopfixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

using nlohmann::json;
using support::ShopWorld;

namespace {

constexpr const char* kPack = "goldbarsx120_20";

// Each is passed to the driver as --kill-at and gets a world of its own, so no purchase or gold
// carries over from one point to the next.
const char* const kPoints[] = {"store_reported", "receipt_written", "transaction_finished", "check_answered",
                               "gold_credited",  "record_written",  "file_rewritten",       "mark_answered"};

struct Faults {
    const char* name;
    std::function<void(ShopWorld&)> arm;
};

void PrintTo(const Faults& f, std::ostream* os) {
    *os << f.name;
}

// Becomes part of the test's name, so the names in kFaults must be unique and hold only letters,
// digits and underscores.
std::string printName(const ::testing::TestParamInfo<Faults>& info) {
    return info.param.name;
}

// Runs the driver as a separate process on the world's folders, ledger and server port. These
// belong to w and outlast the process, so a second call with the same world continues from what
// the first left behind.
support::ProgramResult drive(const ShopWorld& w, std::vector<std::string> more) {
    std::vector<std::string> argv = {FC_RECEIPT_DRIVER,
                                     "--documents",
                                     w.h.dirs().documents.string(),
                                     "--temporary",
                                     w.h.dirs().temporary.string(),
                                     "--ledger",
                                     w.ledger.string(),
                                     "--port",
                                     std::to_string(w.server->port()),
                                     "--target",
                                     w.target};
    argv.insert(argv.end(), more.begin(), more.end());
    return support::runProgram(argv, {"FC_SOURCE_DIR=" + support::sourceDir().string()});
}

// The driver's last line.
json summary(const std::string& output) {
    // Taking the last brace works only while the summary is a flat object: with a nested one the
    // text would start in its middle. Output without a brace or with broken JSON gives null.
    const auto start = output.rfind('{');
    return start == std::string::npos ? json() : platform::parseJson(output.substr(start)).value_or(json());
}

class PurchaseCrash : public ::testing::TestWithParam<Faults> {};

TEST_P(PurchaseCrash, EveryChargedPurchasePaysItsGoldOnce) {
    for (const char* point : kPoints) {
        SCOPED_TRACE(point);
        ShopWorld w;
        GetParam().arm(w);
        const auto killed = drive(w, {"--buy", kPack, "--kill-at", point});
        EXPECT_EQ(killed.exitCode, -1) << "not killed at the point: " << killed.output;
        // Started without --buy, so gold found afterwards can only come from the purchase of the
        // killed run.
        const auto restarted = drive(w, {});
        ASSERT_EQ(restarted.exitCode, 0) << restarted.output;
        const json after = summary(restarted.output);
        // The ledger on disk says what the player was charged, independently of the game's own
        // record. One charge must give 120 paid and 20 free gold.
        const auto charges =
            static_cast<std::int64_t>(platform::StandInStore::readLedger(w.ledger).charges.size());
        EXPECT_EQ(charges, 1);
        EXPECT_EQ(after["gold_real"], 120 * charges);
        EXPECT_EQ(after["gold"], 20 * charges);
        EXPECT_EQ(after["pending"], 0);
        EXPECT_EQ(after["unfinished"], 0);
    }
}

// Apart from NoFault, each entry arms its fault for a single strike, which leaves a retry or the
// restarted driver able to get through.
const Faults kFaults[] = {
    {"NoFault", [](ShopWorld&) {}},
    {"DroppedReply",
     [](ShopWorld& w) {
         w.server->addFault(
             {.fault = gameserver::Fault::DropReply, .times = 1, .command = "iapCheckReceipt"});
     }},
    {"DroppedMark", [](ShopWorld& w) { w.board->loseMarks(1); }},
    {"DelayedReply",
     [](ShopWorld& w) {
         w.server->addFault({.fault = gameserver::Fault::Slow,
                             .times = 1,
                             .command = "iapCheckReceipt",
                             .delay = std::chrono::milliseconds(400)});
     }},
    {"ResultError", [](ShopWorld& w) { w.board->answerErrors(1); }},
};

INSTANTIATE_TEST_SUITE_P(Faults, PurchaseCrash, ::testing::ValuesIn(kFaults), printName);

} // namespace
