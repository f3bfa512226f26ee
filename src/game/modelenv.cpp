/*
 * Ties the player's files to the current user id: each save or load first builds the file name and
 * gives up when no id is known. RetriedWrite adds a queued write whose outcome is tracked in a
 * shared state.
 */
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
    state_->retry.cancel();
    const auto name = userFileName(env, prefix);
    state_->due = !name; // the write waits for the user id
    if (!name) return false;
    ++state_->writing;
    state_->handing = true;
    state_->failedAtOnce = false;
    env.storage.saveLater(*name, value,
                          [state = std::weak_ptr<State>(state_), &timers = env.timers](bool written) {
                              // The callback holds the state weakly, so an answer that comes after
                              // the owner is gone does nothing.
                              auto s = state.lock();
                              if (!s) return;
                              if (s->handing) s->failedAtOnce = !written;
                              --s->writing;
                              // Only the last outstanding answer may start a retry: with two
                              // writes queued, a failure of the first leaves writing at 1 and the
                              // newer write decides.
                              if (written || s->writing > 0) return;
                              s->retry = timers.performWithDelay(1000, [state] {
                                  if (auto again = state.lock()) again->due = true;
                              });
                          });
    state_->handing = false;
    return !state_->failedAtOnce;
}

} // namespace game
