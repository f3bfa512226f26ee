#pragma once

#include <functional>
#include <optional>
#include <string>

namespace app {

// What the start-up, the title and the opening movie ask of the model and of the shop.
class StartupModel {
public:
    virtual ~StartupModel() = default;
    // 1 holds the writes of the record, the friends and the apprentices; 0 releases them.
    virtual void Game_LockSavingToHDD(int lock) = 0;
    // True holds back the login-bonus and finished-championship pop-ups.
    virtual void suppressPopUp(bool flag) = 0;
    // Reads the user's files (and hands again what service tickets credited before a crash).
    virtual void LoadPlayerFromHDD() = 0;
    virtual std::optional<std::string> Player_GetFriendCode() = 0;
    // The new code, or none when the server could not give one.
    virtual void ReloadFriendCode(std::function<void(const std::optional<std::string>&)> callback) = 0;
    // Asks for the open service tickets and credits them later, on its own.
    virtual void CheckAndRedeemServiceTickets() = 0;
    virtual void StartCheckingPendingItems() = 0;
    virtual void Init_Shop() = 0;
    virtual void InitCharacterData() = 0;
    // The fighter has a character: the first member of the team has an id.
    virtual bool hasFighter() = 0;
};

} // namespace app
