/*
 * Keeps a short list of sent messages in memory and writes the whole list to the user's file after
 * each change; loading replaces the list in memory.
 */
#include "game/messagelog.h"

#include <algorithm>

namespace game {

namespace {
constexpr const char* kMessagesPrefix = "messages_";
}

MessageLog::MessageLog(const ModelEnv& env)
    : env_(env),
      uidLoaded_(env.events.subscribe("rightAfterUIDLoaded", [this](const nlohmann::json&) { load(); })) {}

void MessageLog::AddMessage(const std::optional<std::string>& text) {
    if (!text) return;
    if (!messages_.empty() && messages_.back() == *text) return;
    // An older copy is removed first, so a repeated message moves to the end instead of appearing
    // twice.
    std::erase(messages_, *text);
    while (messages_.size() > kMaxMessages - 1)
        messages_.erase(messages_.begin());
    messages_.push_back(*text);
    saveUserFile(env_, kMessagesPrefix, messages_);
}

void MessageLog::load() {
    messages_.clear();
    auto stored = loadUserFile(env_, kMessagesPrefix);
    if (!stored || !stored->is_array()) return;
    for (const auto& m : *stored)
        if (m.is_string()) messages_.push_back(m.get<std::string>());
}

} // namespace game
