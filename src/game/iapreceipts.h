#pragma once

#include "game/player.h"
#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "platform/handle.h"
#include "platform/store.h"
#include "platform/timers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// One bought gold pack, from the store's transaction to the server's verdict; also what "iapCheckReceipt"
// carries.
struct ReceiptRecord {
    std::string identifier;
    std::string productIdentifier;
    std::string receipt;
    std::string signature;
    std::string date;
    std::int64_t realGoldsToGet = 0;
    std::int64_t bonusGoldsToGet = 0;
    std::string store;
    std::optional<std::string> response;

    nlohmann::json toJson() const;
    // None unless it names an identifier.
    static std::optional<ReceiptRecord> fromJson(const nlohmann::json& j);
    bool operator==(const ReceiptRecord&) const = default;
};

// The receipt's key: "google_" and the order id for Google (the transaction's id when the receipt names no
// order), else the store, "_" and the transaction's id.
std::string receiptIdentifier(const platform::StoreTransaction& t, const std::string& store);
// An Apple receipt ("<0a1b2c3d 4e5f...>") as Base64 of its bytes; pairs that are not hexadecimal are skipped.
std::string appleReceiptToBase64(std::string_view receipt);

// What the queue needs of the model to credit a receipt once.
struct ReceiptCredits {
    // The receipt's gold onto the current user's record, once per identifier (Shop_Gold of the facade).
    std::function<ReceiptCredit(const std::string& identifier, std::int64_t bought, std::int64_t bonus)>
        credit;
    // Writes the record now; false when it is not on the disk.
    std::function<bool()> writeRecord;
};

// The pending receipts of the gold purchases, in "receipts_" + user id + ".json": each is checked with the
// game server and credited only when the server accepts it, once, whatever crashes or network faults come
// between. The order on an accepted receipt is: credit and write the record (with the receipt among the
// credited ones), take the receipt out of the file, then tell the server it was redeemed.
//
//   receipts.ValidateReceipt(transaction, 120, 20, [](const std::string& verdict) { ... });
class IapReceipts {
public:
    using VerdictCallback = std::function<void(const std::string& verdict)>;
    static constexpr const char* kFilePrefix = "receipts_";
    // Ticks the ticker waits after a failed check, after "on_checking", and with nothing pending.
    static constexpr int kPauseAfterError = 30;
    static constexpr int kPauseAfterOnChecking = 60;
    static constexpr int kPauseWhenEmpty = 60;
    // When the tuning table gives no `iapCheckTimeoutSec`.
    static constexpr double kDefaultCheckTimeoutSec = 90;

    IapReceipts(lib::GameGlobal& gg, ReceiptCredits credits);
    ~IapReceipts();
    IapReceipts(const IapReceipts&) = delete;
    IapReceipts& operator=(const IapReceipts&) = delete;

    // Builds the record, keeps it in the user's file and checks it; the verdict may come before this
    // returns. True when the receipt is held in the file (also when it was already pending), so that the
    // store may forget the transaction; false when it could not be kept (the verdict is then "error").
    bool ValidateReceipt(const platform::StoreTransaction& transaction, std::int64_t bought,
                         std::int64_t bonus, VerdictCallback callback);
    // One tick now and one every second for the rest of the run; later calls do nothing.
    void StartCheckingPendingItems();
    const std::map<std::string, ReceiptRecord>& Pending() const { return pending_; }

    // Every credit that the ticker's own check made, for the payment log.
    void onTickerCredit(std::function<void(const ReceiptRecord&)> report) {
        tickerCredit_ = std::move(report);
    }
    // The named points of an accepted receipt's way ("receipt_written", "check_answered", "gold_credited",
    // "record_written", "file_rewritten", "mark_answered"), for a crash test that stops the app there.
    void setProbe(std::function<void(std::string_view point)> probe) { probe_ = std::move(probe); }

private:
    struct Check;
    void loadUser();
    bool writeFile();
    void check(const std::string& identifier, VerdictCallback callback);
    void onReply(const std::shared_ptr<Check>& c, const lib::GameServer::Result& result,
                 const platform::HttpResponse& reply);
    void settle(const std::shared_ptr<Check>& c, std::string verdict);
    std::string redeem(const ReceiptRecord& record);
    void sendMark(const std::string& identifier);
    void tick();
    std::optional<std::string> nextForTicker();
    void probe(std::string_view point) const {
        if (probe_) probe_(point);
    }

    lib::GameGlobal& gg_;
    ReceiptCredits credits_;
    std::optional<std::string> uid_;
    std::map<std::string, ReceiptRecord> pending_;
    std::set<std::string> checking_;
    // This reply's RECEIPTRESULT; taken by the check that reads the reply.
    std::optional<nlohmann::json> receiptResult_;
    bool tickerStarted_ = false;
    bool tickerBusy_ = false;
    int countdown_ = 0;
    std::string lastTaken_;
    platform::TimerHandle ticker_;
    std::function<void(const ReceiptRecord&)> tickerCredit_;
    std::function<void(std::string_view)> probe_;
    std::vector<platform::Subscription> handlers_;
    platform::Subscription uidLoaded_;
    lib::Lifetime lifetime_;
};

} // namespace game
