#include "gameserver/receipts.h"

#include "platform/json.h"
#include "platform/storereceipts.h"

#include <algorithm>

namespace gameserver {

using nlohmann::json;

namespace {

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

CommandReply verdict(const char* value) {
    return CommandReply{.messages = {{"RECEIPTRESULT", value}}};
}

CommandReply invalidReceipt() {
    return CommandReply{.result = "invalid_receipt"};
}

} // namespace

ReceiptBoard::ReceiptBoard(std::string receiptKey, json goldLists)
    : key_(std::move(receiptKey)), goldLists_(goldLists.is_object() ? std::move(goldLists) : json::object()) {
}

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
    std::lock_guard lock(mutex_);
    return table().run(*this, request);
}

void ReceiptBoard::loseMarks(int count) {
    std::lock_guard lock(mutex_);
    lostMarks_ = count;
}

void ReceiptBoard::answerErrors(int count) {
    std::lock_guard lock(mutex_);
    errors_ = count;
}

std::optional<ReceiptBoard::Entry> ReceiptBoard::entry(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const auto it = receipts_.find(identifier);
    if (it == receipts_.end()) return std::nullopt;
    return it->second;
}

std::size_t ReceiptBoard::checks() const {
    std::lock_guard lock(mutex_);
    return checks_;
}

// The receipt is the store's, of the product it names, under the identifier the game derives from it, and
// the gold it asks for is the product's.
bool ReceiptBoard::verified(const json& record) const {
    if (key_.empty() || !record.is_object()) return false;
    const std::string store = platform::stringMember(record, "store");
    const std::string product = platform::stringMember(record, "productIdentifier");
    const auto facts =
        platform::verifyStandInReceipt(store, platform::stringMember(record, "receipt"),
                                       platform::stringMember(record, "signature"), product, key_);
    if (!facts) return false;
    const std::string expected =
        store == "google" ? "google_" + facts->orderId : store + "_" + facts->transactionId;
    if (platform::stringMember(record, "identifier") != expected) return false;
    const json* list = goldLists_.contains(store) ? &goldLists_[store] : nullptr;
    if (!list || !list->is_object() || !list->contains(product)) return false;
    const std::string name = store == "samsung" || store == "tizen"
                                 ? platform::stringMember((*list)[product], "identifier")
                                 : product;
    const auto gold = platform::readGoldProductName(name);
    return gold && integerOf(record, "realGoldsToGet") == gold->amount &&
           integerOf(record, "bonusGoldsToGet") == gold->bonus;
}

CommandReply ReceiptBoard::check(const CommandRequest& r) {
    ++checks_;
    if (!verified(r.data)) return invalidReceipt();
    if (errors_ > 0) {
        --errors_;
        return verdict("error");
    }
    const std::string id = platform::stringMember(r.data, "identifier");
    const std::string user = lower(r.userId);
    auto it = receipts_.find(id);
    if (it == receipts_.end()) {
        receipts_[id] = Entry{user, State::Accepted};
        byAge_.push_back(id);
        while (byAge_.size() > kReceiptsKept) {
            receipts_.erase(byAge_.front());
            byAge_.pop_front();
        }
        return verdict("ok");
    }
    if (it->second.userId != user) return verdict("refused");
    return verdict(it->second.state == State::Redeemed ? "redeemed" : "ok");
}

CommandReply ReceiptBoard::mark(const CommandRequest& r) {
    const std::string id = r.data.is_object() ? platform::stringMember(r.data, "identifier") : "";
    auto it = receipts_.find(id);
    if (it == receipts_.end() || it->second.userId != lower(r.userId)) return invalidReceipt();
    if (lostMarks_ > 0) {
        --lostMarks_;
        return CommandReply{};
    }
    it->second.state = State::Redeemed;
    return CommandReply{};
}

std::shared_ptr<ReceiptBoard> registerReceipts(GameServer& server, std::string receiptKey, json goldLists) {
    auto board = std::make_shared<ReceiptBoard>(std::move(receiptKey), std::move(goldLists));
    registerBoard(server, board);
    return board;
}

} // namespace gameserver
