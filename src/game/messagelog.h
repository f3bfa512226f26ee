#pragma once

#include "game/modelenv.h"
#include "platform/handle.h"

#include <optional>
#include <string>
#include <vector>

namespace game {

// The last distinct messages the player sent to opponents, the most recent last. Kept in
// "messages_" + user id + ".json" and read again whenever a user id becomes known.
class MessageLog {
public:
    static constexpr std::size_t kMaxMessages = 10;

    explicit MessageLog(const ModelEnv& env);
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    const std::vector<std::string>& GetMessages() const { return messages_; }
    void AddMessage(const std::optional<std::string>& text);
    // A missing file gives an empty list.
    void load();

private:
    const ModelEnv& env_;
    std::vector<std::string> messages_;
    platform::Subscription uidLoaded_;
};

} // namespace game
