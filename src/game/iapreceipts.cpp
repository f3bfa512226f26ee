/*
 * Carries store purchases from receipt to credited gold. ValidateReceipt puts a receipt into the
 * user's queue and its file, then check asks the server; the reply or a timeout ends in settle,
 * which keeps the receipt for another try, drops it, or has redeem credit it. The ticker sends
 * receipts left in the queue down the same path, one at a time. The queue is held by identifier,
 * and checking_ keeps two checks of one receipt from running together.
 */
#include "game/iapreceipts.h"

#include "game/jsonfields.h"
#include "game/uid.h"
#include "platform/digest.h"
#include "platform/json.h"

#include <utility>

namespace game {

namespace jf = jsonfields;
using nlohmann::json;

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The caller uses -1 to skip a pair that is not hexadecimal.
    return -1;
}

} // namespace

// One check under way, shared by its timeout and its reply. Whichever comes first sets settled,
// and the other then does nothing. The user id is kept to notice a change of user in between.
struct IapReceipts::Check {
    std::string uid;
    std::string identifier;
    VerdictCallback callback;
    bool settled = false;
    std::optional<lib::GameServer::RequestId> request;
    platform::TimerHandle timeout;
};

json ReceiptRecord::toJson() const {
    json j = {{"identifier", identifier},
              {"productIdentifier", productIdentifier},
              {"receipt", receipt},
              {"signature", signature},
              {"date", date},
              {"realGoldsToGet", realGoldsToGet},
              {"bonusGoldsToGet", bonusGoldsToGet},
              {"store", store}};
    if (response) j["response"] = *response;
    return j;
}

std::optional<ReceiptRecord> ReceiptRecord::fromJson(const json& j) {
    const auto identifier = jf::text(j, "identifier");
    if (!identifier || identifier->empty()) return std::nullopt;
    // The values are given by position, so a new field needs its place here and in
    // ValidateReceipt, and its key in toJson.
    return ReceiptRecord{*identifier,
                         jf::text(j, "productIdentifier").value_or(""),
                         jf::text(j, "receipt").value_or(""),
                         jf::text(j, "signature").value_or(""),
                         jf::text(j, "date").value_or(""),
                         jf::integer(j, "realGoldsToGet").value_or(0),
                         jf::integer(j, "bonusGoldsToGet").value_or(0),
                         jf::text(j, "store").value_or("none"),
                         jf::text(j, "response")};
}

std::string receiptIdentifier(const platform::StoreTransaction& t, const std::string& store) {
    // The store's name stands in front so that equal numbers from two stores stay apart: "apple"
    // and "17" give "apple_17". For "google" the first order's number is preferred to the
    // transaction's own.
    if (store != "google") return store + "_" + t.identifier;
    const auto receipt = platform::parseJson(t.receipt);
    const json* orders = receipt ? jf::find(*receipt, "orders") : nullptr;
    const json* first = orders && orders->is_array() && !orders->empty() ? &orders->front() : nullptr;
    const std::string order = first ? jf::text(*first, "orderId").value_or("") : "";
    // A receipt without an order number must not share one key with every other such receipt.
    return "google_" + (order.empty() ? t.identifier : order);
}

std::string appleReceiptToBase64(std::string_view receipt) {
    // The first and last characters are dropped whatever they are, then the spaces, and the rest
    // is read as pairs of hexadecimal digits. "<4a 6f>" becomes "4a6f", the bytes "Jo" and the
    // result "Sm8=". A single digit left at the end is ignored, and input shorter than two
    // characters gives an empty result.
    std::string digits;
    if (receipt.size() >= 2)
        for (char c : receipt.substr(1, receipt.size() - 2))
            if (c != ' ') digits += c;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int hi = hexDigit(digits[i]);
        const int lo = hexDigit(digits[i + 1]);
        if (hi >= 0 && lo >= 0) bytes += static_cast<char>(hi * 16 + lo);
    }
    return platform::base64Encode(bytes);
}

IapReceipts::IapReceipts(lib::GameGlobal& gg, ReceiptCredits credits)
    : gg_(gg), credits_(std::move(credits)) {
    // The value comes through this handler and the outcome of the request through onReply, which
    // takes the value out again; the handler has to run first.
    handlers_ =
        gg_.GameServer.addHandlers({{"RECEIPTRESULT", [this](const json& v) { receiptResult_ = v; }}});
    uidLoaded_ = gg_.engine.events().subscribe("rightAfterUIDLoaded", [this](const json&) { loadUser(); });
}

IapReceipts::~IapReceipts() = default;

// The queue is the user's: a missing or damaged file is an empty one. Checks of an earlier user that are
// still under way find another user when they come back, and leave his receipts to his next run.
void IapReceipts::loadUser() {
    uid_ = gg_.uid.GetUID();
    pending_.clear();
    if (!uid_) return;
    const auto stored = gg_.json.load(userFileName(kFilePrefix, *uid_));
    if (!stored || !stored->is_object()) return;
    // An entry whose key differs from the identifier inside it is skipped, since the later steps
    // find and erase receipts by that identifier.
    for (const auto& [id, value] : stored->items())
        if (auto record = ReceiptRecord::fromJson(value); record && record->identifier == id)
            pending_.emplace(id, std::move(*record));
}

bool IapReceipts::writeFile() {
    // Without a user there is no file to write, so ValidateReceipt takes the new receipt out again
    // and returns false.
    if (!uid_) return false;
    json all = json::object();
    for (const auto& [id, record] : pending_)
        all[id] = record.toJson();
    return gg_.json.save(userFileName(kFilePrefix, *uid_), all);
}

// True means that the receipt is in the queue, whether added now or earlier; it says nothing about
// the gold. The verdict goes to the callback, which may run before this method returns.
bool IapReceipts::ValidateReceipt(const platform::StoreTransaction& t, std::int64_t bought,
                                  std::int64_t bonus, VerdictCallback callback) {
    const std::string store = t.store.value_or(gg_.engine.store().target());
    ReceiptRecord record{receiptIdentifier(t, store),
                         t.productIdentifier,
                         store == "apple" ? appleReceiptToBase64(t.receipt) : t.receipt,
                         t.signature,
                         t.date,
                         bought,
                         bonus,
                         store,
                         std::nullopt};
    if (pending_.contains(record.identifier)) {
        if (callback) callback("duplicated");
        return true;
    }
    // Copied because the record is moved into the queue on the next line, while its identifier is
    // still needed below.
    const std::string id = record.identifier;
    pending_.emplace(id, std::move(record));
    // Not kept, the store keeps the purchase and brings it again; the queue must not hold what the file
    // does not.
    if (!writeFile()) {
        pending_.erase(id);
        gg_.console.print("the receipt could not be stored: " + id);
        if (callback) callback("error");
        return false;
    }
    probe("receipt_written");
    check(id, std::move(callback));
    return true;
}

// The identifier must be in pending_, since at() throws otherwise. When a check of the same
// receipt is running, the callback gets "on_checking" at once and nothing is sent.
void IapReceipts::check(const std::string& identifier, VerdictCallback callback) {
    if (checking_.contains(identifier)) {
        if (callback) callback("on_checking");
        return;
    }
    auto& record = pending_.at(identifier);
    if (record.store == "none") record.response = "ok";
    checking_.insert(identifier);
    auto c = std::make_shared<Check>();
    c->uid = uid_.value_or("");
    c->identifier = identifier;
    c->callback = std::move(callback);
    // A check that is never answered (the server fell silent for good, or the error dialog was never
    // answered) must not hold the receipt for the rest of the run.
    const double timeoutSec = jf::numberOr(gg_.gameValues, "iapCheckTimeoutSec", kDefaultCheckTimeoutSec);
    c->timeout = gg_.engine.timers().performWithDelay(timeoutSec * 1000,
                                                      std::function<void()>(lifetime_.guard([this, c] {
                                                          if (c->request) gg_.GameServer.cancel(*c->request);
                                                          settle(c, "error");
                                                      })));
    c->request = gg_.GameServer.send(
        "iapCheckReceipt", record.toJson(),
        lifetime_.guard([this, c](const lib::GameServer::Result& result,
                                  const platform::HttpResponse& reply) { onReply(c, result, reply); }),
        true);
}

void IapReceipts::onReply(const std::shared_ptr<Check>& c, const lib::GameServer::Result& result,
                          const platform::HttpResponse& reply) {
    // Only this reply's value counts: a reply without one says nothing about the receipt.
    const std::optional<json> value = std::exchange(receiptResult_, std::nullopt);
    std::string verdict;
    // The choice decides what settle does with the receipt: "error" keeps it for another try, "ng"
    // drops it. So a failed transfer, or an "ok" without a text value, must not end as "ng".
    if (reply.isError)
        verdict = "error";
    else if (result != json("ok"))
        verdict = "ng";
    else if (!value || !value->is_string())
        verdict = "error";
    else
        verdict = value->get<std::string>();
    if (!c->settled) probe("check_answered");
    settle(c, std::move(verdict));
}

// Reached from both the reply and the timeout, and only the first call counts. The receipt leaves
// checking_ before any callback runs, so a callback may start a new check of it.
void IapReceipts::settle(const std::shared_ptr<Check>& c, std::string verdict) {
    if (c->settled) return;
    c->settled = true;
    c->timeout.cancel();
    checking_.erase(c->identifier);
    const auto it = pending_.find(c->identifier);
    if (uid_ != c->uid || it == pending_.end()) {
        // Another user's queue is loaded now: his receipt waits in his file for his next run.
        if (c->callback) c->callback("error");
        return;
    }
    // The receipt stays in the queue and in the file, and the ticker comes back to it.
    if (verdict == "error") {
        if (c->callback) c->callback(verdict);
        return;
    }
    if (verdict == "ok") {
        // The server's "ok" is not yet the final verdict: redeem may turn it into "error", with
        // the receipt still queued, or into "redeemed".
        verdict = redeem(it->second);
    } else {
        // Any verdict other than "ok" and "error" is final, also a text this code does not know.
        pending_.erase(it);
        writeFile();
    }
    if (c->callback) c->callback(verdict);
}

// The gold is on the record and the record on the disk before the receipt leaves the file, and the server
// hears of it last: a crash anywhere in between repeats the check, which then credits nothing again.
std::string IapReceipts::redeem(const ReceiptRecord& record) {
    // Checked before anything is credited; the receipt stays queued.
    if (!credits_.credit || !credits_.writeRecord) return "error";
    const ReceiptCredit outcome =
        credits_.credit(record.identifier, record.realGoldsToGet, record.bonusGoldsToGet);
    if (outcome == ReceiptCredit::NotLoaded) return "error";
    probe("gold_credited");
    // The gold is credited in memory by now, but the receipt stays queued, so a later check calls
    // credit again with the same identifier. That call must recognise it and not add the gold
    // twice.
    if (!credits_.writeRecord()) return "error";
    probe("record_written");
    // The record is a reference into pending_, so what is needed after the erase is copied first.
    const std::string id = record.identifier;
    const bool mark = record.store != "none";
    pending_.erase(id);
    writeFile();
    probe("file_rewritten");
    if (mark) sendMark(id);
    return outcome == ReceiptCredit::Credited ? "ok" : "redeemed";
}

void IapReceipts::sendMark(const std::string& identifier) {
    gg_.GameServer.send(
        "iapMarkReceiptRedeemed", json{{"identifier", identifier}},
        lifetime_.guard(
            [this, identifier](const lib::GameServer::Result& result, const platform::HttpResponse& reply) {
                // Clears a value that may have come with this reply, so that the next check does
                // not take it for its own.
                receiptResult_.reset();
                gg_.console.print("iapMarkReceiptRedeemed " + identifier + ": " +
                                  (reply.isError ? "failed" : platform::writeJson(result.value_or(json()))));
                if (!reply.isError) probe("mark_answered");
            }),
        true);
}

void IapReceipts::StartCheckingPendingItems() {
    // A second ticker would run the countdown twice as fast.
    if (tickerStarted_) return;
    tickerStarted_ = true;
    tick();
    ticker_ = gg_.engine.timers().performWithDelay(
        1000, [this] { tick(); }, 0);
}

// Round the queue, so that a receipt that keeps failing does not stand before the others.
std::optional<std::string> IapReceipts::nextForTicker() {
    if (pending_.empty()) return std::nullopt;
    // Takes the next key after the last one, even if that one has left the queue. With a, b and c
    // queued and b taken last, c comes next, then a.
    auto it = pending_.upper_bound(lastTaken_);
    if (it == pending_.end()) it = pending_.begin();
    lastTaken_ = it->first;
    return it->first;
}

void IapReceipts::tick() {
    if (tickerBusy_) return;
    // Pauses are counted in ticks: a countdown of 3 lets three ticks pass, and the fourth takes a
    // receipt.
    if (countdown_ > 0) {
        --countdown_;
        return;
    }
    const auto id = nextForTicker();
    if (!id) {
        countdown_ = kPauseWhenEmpty;
        return;
    }
    // Set before the call, because check can answer "on_checking" before it returns; set
    // afterwards, the flag would stay true and stop the ticker.
    tickerBusy_ = true;
    // A copy, because redeem has erased the queue's record by the time an "ok" arrives here. The
    // verdicts without a pause let the very next tick take another receipt.
    const ReceiptRecord record = pending_.at(*id);
    check(*id, lifetime_.guard([this, record](const std::string& verdict) {
        tickerBusy_ = false;
        if (verdict == "error")
            countdown_ = kPauseAfterError;
        else if (verdict == "on_checking")
            countdown_ = kPauseAfterOnChecking;
        else if (verdict == "ok" && tickerCredit_)
            tickerCredit_(record);
    }));
}

} // namespace game
