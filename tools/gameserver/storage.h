#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gameserver {

// Where the game server keeps what it was told: JSON records, each under a kind and a key, in the order they
// were first put. The boards need nothing else of it, so a deployment that outgrows one machine can put the
// same records on a server database behind this interface.
class Storage {
public:
    using Record = std::pair<std::string, nlohmann::json>; // key, value

    virtual ~Storage() = default;

    // Runs `work` so that everything it puts and erases is kept together or not at all, and is kept for good
    // before this returns true; false when it could not be kept, and then none of it was. A transaction begun
    // inside `work` joins it. Transactions run one at a time, and the boards lean on that for what they hold
    // in memory too. Every call below made outside a transaction is one of its own.
    virtual bool transaction(const std::function<void()>& work) = 0;

    virtual std::optional<nlohmann::json> get(std::string_view kind, std::string_view key) = 0;
    // Adds the record or replaces its value; a replaced record keeps its place in the order.
    virtual void put(std::string_view kind, std::string_view key, const nlohmann::json& value) = 0;
    virtual void erase(std::string_view kind, std::string_view key) = 0;
    // The records of a kind, oldest first.
    virtual std::vector<Record> all(std::string_view kind) = 0;
    virtual std::size_t count(std::string_view kind) = 0;
    virtual std::optional<std::string> oldestKey(std::string_view kind) = 0;
};

// A database file of SQLite, made with the current schema when it is missing and brought up to it when it is
// older, held by this process alone while it is open. None, with the reason, when it cannot be opened, is in
// use by another process, or was made by a newer server.
struct OpenedStorage {
    std::shared_ptr<Storage> storage;
    std::string error;
};
OpenedStorage openStorage(const std::filesystem::path& file);
// The same schema in memory, gone with the object: for servers that tests start in their own process.
std::shared_ptr<Storage> memoryStorage();

// The version of the schema this server writes.
int storageSchemaVersion();

} // namespace gameserver
