#pragma once

#include "gameserver/gameserver.h"

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

// What the server keeps of the gold receipts it was shown, for as long as it runs. "iapCheckReceipt" tests a
// receipt record ({identifier, productIdentifier, receipt, signature, date, realGoldsToGet,
// bonusGoldsToGet, store}) with the stand-in store's key, checks its gold against the product's name, and
// answers RECEIPTRESULT: "ok" for a new receipt or one this user was already given, "redeemed" once this user
// marked it with "iapMarkReceiptRedeemed", "refused" for another user's. A receipt that does not verify is
// refused with the result "invalid_receipt".
class ReceiptBoard {
public:
    // The receipts kept; the oldest go first.
    static constexpr std::size_t kReceiptsKept = 100000;

    // `goldLists` is the product table's "gold": per store, product id -> entry (with the gold name in
    // "identifier" for samsung and tizen). An empty key verifies nothing.
    ReceiptBoard(std::string receiptKey, nlohmann::json goldLists);

    static const std::vector<std::string>& commands();
    CommandReply run(const CommandRequest& request);

    // Switches for the next requests: marks that are answered but not applied, and checks answered with
    // RECEIPTRESULT "error" and nothing kept.
    void loseMarks(int count);
    void answerErrors(int count);

    enum class State { Accepted, Redeemed };
    struct Entry {
        std::string userId;
        State state = State::Accepted;
    };
    std::optional<Entry> entry(const std::string& identifier) const;
    // How many checks arrived, answered or not.
    std::size_t checks() const;

private:
    static const CommandTable<ReceiptBoard>& table();
    CommandReply check(const CommandRequest& r);
    CommandReply mark(const CommandRequest& r);
    bool verified(const nlohmann::json& record) const;

    std::string key_;
    nlohmann::json goldLists_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> receipts_;
    std::deque<std::string> byAge_;
    int lostMarks_ = 0;
    int errors_ = 0;
    std::size_t checks_ = 0;
};

// Registers the board's commands with the server, which keeps the board alive with them.
std::shared_ptr<ReceiptBoard> registerReceipts(GameServer& server, std::string receiptKey,
                                               nlohmann::json goldLists);

} // namespace gameserver
