#pragma once

namespace game {

// The opponent client of the game server, as far as the player record reaches it.
class Opponents {
public:
    virtual ~Opponents() = default;
    // Forgets the opponents it holds.
    virtual void ClearCache() = 0;
};

// Until the opponent client exists: nothing cached.
class OpponentsStandIn final : public Opponents {
public:
    void ClearCache() override { ++clears; }
    int clears = 0;
};

} // namespace game
