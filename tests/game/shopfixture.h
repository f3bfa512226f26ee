#pragma once

#include "gameserver/receipts.h"
#include "platform/json.h"
#include "support/harness.h"
#include "support/loopbackgame.h"
#include "support/shoprun.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace support {

// The gold products of the shipped tuning table.
inline nlohmann::json shippedGoldLists() {
    const auto text = platform::readWholeFile(sourceDir() / "data" / "gamevalues.json");
    return platform::parseJson(text.value_or("{}"))
        .value_or(nlohmann::json::object())["inGameItemsForSale"]["gold"];
}

// What outlives one run of the game: its folders, the store's book and the game server with its receipts.
struct ShopWorld {
    Harness h;
    std::unique_ptr<gameserver::GameServer> server = startLoopbackGameServer(h);
    std::string receiptKey = h.settings().text("storeReceiptKey").value_or("");
    std::shared_ptr<gameserver::ReceiptBoard> board =
        gameserver::registerReceipts(*server, receiptKey, shippedGoldLists());
    std::filesystem::path ledger = h.dirs().documents / "store_ledger.json";
    std::string target = "google";

    // Where a run of the game lives in this world.
    ShopPlace place(bool simulator = false) const {
        return {h.dirs(), h.settings(), ledger, target, receiptKey, server->port(), simulator};
    }
    // The check answers with this result and RECEIPTRESULT (none: no such message), in place of the board.
    void scriptCheck(std::string result, std::optional<std::string> verdict) {
        server->registerCommand("iapCheckReceipt", [=](const gameserver::CommandRequest&) {
            gameserver::CommandReply reply{.result = result};
            if (verdict) reply.messages.push_back({"RECEIPTRESULT", *verdict});
            return reply;
        });
    }
};

} // namespace support
