/*
 * Checks purchase receipts, ties each identifier to the first user who presents it and remembers
 * whether its gold was redeemed. A check passes through verified before it touches the storage,
 * and a mark works only on an entry that an earlier check has kept. Those entries live in the
 * storage, while the counters for forced errors and lost marks live in memory under mutex_, which
 * is released before the storage is used.
 */
#include "gameserver/receipts.h"

#include "platform/json.h"
#include "platform/storereceipts.h"

#include <algorithm>

namespace gameserver {

using nlohmann::json;

namespace {

// A fractional number such as 100.0 is no integer here and gives nullopt, which compares unequal
// to every amount.
std::optional<std::int64_t> integerOf(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return s;
}

// The verdict travels as a message with the result left at its default, whereas invalidReceipt
// fails the command itself.
CommandReply verdict(const char* value) {
    return CommandReply{.messages = {{"RECEIPTRESULT", value}}};
}

CommandReply invalidReceipt() {
    return CommandReply{.result = "invalid_receipt"};
}

constexpr std::string_view kKind = "receipt";

} // namespace

// The lists are keyed by store, then by product. Anything but an object becomes an empty one, with
// which no receipt can pass verified.
ReceiptBoard::ReceiptBoard(std::string receiptKey, json goldLists, std::shared_ptr<Storage> storage)
    : key_(std::move(receiptKey)), goldLists_(goldLists.is_object() ? std::move(goldLists) : json::object()),
      storage_(std::move(storage)) {}

const CommandTable<ReceiptBoard>& ReceiptBoard::table() {
    static const CommandTable<ReceiptBoard> commands = {
        {"iapCheckReceipt", &ReceiptBoard::check},
        {"iapMarkReceiptRedeemed", &ReceiptBoard::mark},
    };
    return commands;
}

const std::vector<std::string>& ReceiptBoard::commands() {
    return table().names();
}

CommandReply ReceiptBoard::run(const CommandRequest& request) {
    return inTransaction(*storage_, [&] { return table().run(*this, request); });
}

// Sets the number of coming marks to lose rather than adding to it, so 0 switches the effect off.
void ReceiptBoard::loseMarks(int count) {
    std::lock_guard lock(mutex_);
    lostMarks_ = count;
}

void ReceiptBoard::answerErrors(int count) {
    std::lock_guard lock(mutex_);
    errors_ = count;
}

std::optional<ReceiptBoard::Entry> ReceiptBoard::entry(const std::string& identifier) const {
    const auto kept = storage_->get(kKind, identifier);
    if (!kept || !kept->is_object()) return std::nullopt;
    // Any state text other than "redeemed" reads as Accepted.
    return Entry{platform::stringMember(*kept, "user"),
                 platform::stringMember(*kept, "state") == "redeemed" ? State::Redeemed : State::Accepted};
}

void ReceiptBoard::keep(const std::string& identifier, const Entry& entry) {
    storage_->put(
        kKind, identifier,
        {{"user", entry.userId}, {"state", entry.state == State::Redeemed ? "redeemed" : "accepted"}});
}

std::size_t ReceiptBoard::checks() const {
    std::lock_guard lock(mutex_);
    return checks_;
}

// The receipt is the store's, of the product it names, under the identifier the game derives from it, and
// the gold it asks for is the product's.
bool ReceiptBoard::verified(const json& record) const {
    // With an empty key nothing verifies, so every check ends in invalid_receipt.
    if (key_.empty() || !record.is_object()) return false;
    const std::string store = platform::stringMember(record, "store");
    const std::string product = platform::stringMember(record, "productIdentifier");
    const auto facts =
        platform::verifyStandInReceipt(store, platform::stringMember(record, "receipt"),
                                       platform::stringMember(record, "signature"), product, key_);
    if (!facts) return false;
    // Google receipts are named by order id, the others by transaction id: "123" from samsung
    // gives "samsung_123". As the identifier is the storage key, accepting another spelling would
    // let one receipt count as several.
    const std::string expected =
        store == "google" ? "google_" + facts->orderId : store + "_" + facts->transactionId;
    if (platform::stringMember(record, "identifier") != expected) return false;
    // The contains test is needed because operator[] on a const json object is undefined for a
    // missing key.
    const json* list = goldLists_.contains(store) ? &goldLists_[store] : nullptr;
    if (!list || !list->is_object() || !list->contains(product)) return false;
    // For samsung and tizen the name that holds the amounts is in the list entry; for other stores
    // the product id is that name.
    const std::string name = store == "samsung" || store == "tizen"
                                 ? platform::stringMember((*list)[product], "identifier")
                                 : product;
    const auto gold = platform::readGoldProductName(name);
    return gold && integerOf(record, "realGoldsToGet") == gold->amount &&
           integerOf(record, "bonusGoldsToGet") == gold->bonus;
}

CommandReply ReceiptBoard::check(const CommandRequest& r) {
    {
        // Counted before verification, so checks() includes the receipts that fail.
        std::lock_guard lock(mutex_);
        ++checks_;
    }
    if (!verified(r.data)) return invalidReceipt();
    {
        std::lock_guard lock(mutex_);
        // Only a verified receipt uses up an error, and nothing is stored for it, so trying again
        // gets the ordinary verdict.
        if (errors_ > 0) {
            --errors_;
            return verdict("error");
        }
    }
    const std::string id = platform::stringMember(r.data, "identifier");
    const std::string user = lower(r.userId);
    const auto kept = entry(id);
    if (!kept) {
        keep(id, Entry{user, State::Accepted});
        return verdict("ok");
    }
    if (kept->userId != user) return verdict("refused");
    // The owner gets "ok" again until the receipt is marked, so a purchase interrupted before the
    // mark can be resumed.
    return verdict(kept->state == State::Redeemed ? "redeemed" : "ok");
}

CommandReply ReceiptBoard::mark(const CommandRequest& r) {
    const std::string id = r.data.is_object() ? platform::stringMember(r.data, "identifier") : "";
    auto kept = entry(id);
    // A receipt that was not checked first and one held by another user get the same answer.
    if (!kept || kept->userId != lower(r.userId)) return invalidReceipt();
    {
        std::lock_guard lock(mutex_);
        // Answers as a success but leaves the entry Accepted, so the next check says "ok" instead
        // of "redeemed".
        if (lostMarks_ > 0) {
            --lostMarks_;
            return CommandReply{};
        }
    }
    // Marking a redeemed receipt again stores the same state and succeeds, so a repeated request
    // does no harm.
    kept->state = State::Redeemed;
    keep(id, *kept);
    return CommandReply{};
}

std::shared_ptr<ReceiptBoard> registerReceipts(GameServer& server, std::string receiptKey, json goldLists) {
    auto board =
        std::make_shared<ReceiptBoard>(std::move(receiptKey), std::move(goldLists), server.storage());
    registerBoard(server, board);
    return board;
}

} // namespace gameserver
