#pragma once

// The fighter rows of the lists: who the fighter is, what a fight pays, and the marks kept up to date while
// the row is shown.

#include "game/game.h"
#include "lib/gameglobal.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace profile {
class RankTitleView;
}

namespace matchmaking {

// The rank line's font: the lower the rank, the larger, never below a readable size.
double rankFontSize(std::int64_t rank);
// A friend-ranking place with its English ordinal suffix: 1st, 2nd, 3rd, 4th ... 20th, 21st, 22nd.
std::string ordinalPlace(std::int64_t place);
// A card's reward line: experience and money with their icons and the points, each above 0, laid left to
// right and wrapped onto a new line where a line would grow wider than maxWidth; the lines right-aligned
// at the origin, the last one's bottom on it. None without a piece.
std::shared_ptr<platform::Group> rewardLine(lib::GameGlobal& gg, const nlohmann::json& reward,
                                            double maxWidth);

class CharacterCard {
public:
    // The fighter, the card's type and the centre of the card's main picture in content coordinates, the
    // point the opponent dialog zooms out of.
    using OnTap =
        std::function<void(const nlohmann::json& fighter, const std::string& type, platform::Point centre)>;

    // The full card's height; it is as wide as the content area and centred on its origin.
    static constexpr double kHeight = 170;

    std::shared_ptr<platform::Group> group;
    nlohmann::json uid;
    std::shared_ptr<platform::Group> dispIcon;
    std::shared_ptr<platform::Group> dispIcon2; // the small portrait of a sparring card
    std::shared_ptr<platform::Image> bandage;   // street cards only
    std::shared_ptr<platform::Image> checkMark; // sparring cards and the small card
    std::shared_ptr<platform::Group> fpiGroup;  // sparring cards and the small card
    std::shared_ptr<platform::Text> fpiText;
    std::shared_ptr<platform::Text> dispNameText;
    std::shared_ptr<platform::Group> dispBG;
    std::shared_ptr<platform::Text> rankText;         // championship rows only
    std::shared_ptr<profile::RankTitleView> fpititle; // the fighter's rank title, beside its level

    ~CharacterCard();
    const nlohmann::json& getCharInfo() const { return info_; }
    // Refreshes the marks; with a new record also the fighting power and, on the player's own sparring
    // card, the small portrait.
    void update(const std::optional<nlohmann::json>& record = std::nullopt);
    // The row's tap: nothing on the player's own row; else the card's type becomes the current one and the
    // opponent dialog opens (the small card asks the server for the fighter first).
    void onRelease();
    // The small card's request is under way.
    bool fetching() const { return static_cast<bool>(mask_); }

private:
    friend std::shared_ptr<CharacterCard> New(lib::GameGlobal&, game::Game&, const nlohmann::json&,
                                              const std::string&, OnTap);
    friend std::shared_ptr<CharacterCard> Mini(lib::GameGlobal&, game::Game&, const nlohmann::json&,
                                               const std::string&, OnTap);
    CharacterCard(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}
    void fetchAndOpen();
    void endFetch();
    platform::Point pictureCentre() const;
    lib::GameGlobal& gg_;
    game::Game& game_;
    nlohmann::json info_;
    std::string type_;
    OnTap onTap_;
    bool mini_ = false;
    std::shared_ptr<platform::Rect> mask_;
    platform::TimerHandle indicatorOff_;
    bool indicatorPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The full card of the fighter, for a mode's type ("SF", "LG", ...); onTap opens the opponent dialog.
std::shared_ptr<CharacterCard> New(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& fighter,
                                   const std::string& type, CharacterCard::OnTap onTap);

// The small friend card of a ranking place past the leading ones; none without fbData.
std::shared_ptr<CharacterCard> Mini(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& fighter,
                                    const std::string& type, CharacterCard::OnTap onTap);

} // namespace matchmaking
