#pragma once

#include "gameserver/gameserver.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

// What the server keeps of the gold receipts it was shown, for good. "iapCheckReceipt" tests a
// receipt record ({identifier, productIdentifier, receipt, signature, date, realGoldsToGet,
// bonusGoldsToGet, store}) with the stand-in store's key, checks its gold against the product's name, and
// answers RECEIPTRESULT: "ok" for a new receipt or one this user was already given, "redeemed" once this user
// marked it with "iapMarkReceiptRedeemed", "refused" for another user's. A receipt that does not verify is
// refused with the result "invalid_receipt". No receipt is ever forgotten: one store transaction is gold
// for one player once.
class ReceiptBoard {
public:
    // `goldLists` is the product table's "gold": per store, product id -> entry (with the gold name in
    // "identifier" for samsung and tizen). An empty key verifies nothing.
    ReceiptBoard(std::string receiptKey, nlohmann::json goldLists,
                 std::shared_ptr<Storage> storage = memoryStorage());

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

    void keep(const std::string& identifier, const Entry& entry);

    std::string key_;
    nlohmann::json goldLists_;
    std::shared_ptr<Storage> storage_;
    mutable std::mutex mutex_; // of the switches and the count, always taken inside a transaction or alone
    int lostMarks_ = 0;
    int errors_ = 0;
    std::size_t checks_ = 0;
};

// Registers the board's commands with the server, which keeps the board alive with them; it keeps the
// receipts in the server's storage.
std::shared_ptr<ReceiptBoard> registerReceipts(GameServer& server, std::string receiptKey,
                                               nlohmann::json goldLists);

} // namespace gameserver
