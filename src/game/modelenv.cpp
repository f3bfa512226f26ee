#include "game/modelenv.h"

namespace game {

std::optional<std::string> userFileName(const ModelEnv& env, std::string_view prefix) {
    auto uid = env.services.GetUID();
    if (!uid) return std::nullopt;
    return userFileName(prefix, *uid);
}

bool saveUserFile(const ModelEnv& env, std::string_view prefix, const nlohmann::json& value) {
    auto name = userFileName(env, prefix);
    return name && env.storage.save(*name, value);
}

std::optional<nlohmann::json> loadUserFile(const ModelEnv& env, std::string_view prefix) {
    auto name = userFileName(env, prefix);
    if (!name) return std::nullopt;
    return env.storage.load(*name);
}

bool RetriedWrite::write(const ModelEnv& env, std::string_view prefix, const nlohmann::json& value) {
    retry_.cancel();
    const auto name = userFileName(env, prefix);
    *due_ = !name; // the write waits for the user id
    if (!name) return false;
    if (env.storage.save(*name, value)) return true;
    retry_ = env.timers.performWithDelay(1000, [due = std::weak_ptr<bool>(due_)] {
        if (auto d = due.lock()) *d = true;
    });
    return false;
}

} // namespace game
