#pragma once

// The rows that show apprentices: the friends screen's Apprentice tab (the screen form, full width) and the
// recruit flow's removal list (the dialog form, narrower, shaded by whether the apprentice is stronger than
// the candidate); and that removal list, from which the player dismisses an apprentice to make room.

#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/ui.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace friends {

enum class RowForm { Screen, Dialog };

// The apprentices as the Apprentice tab lists them: the highest upkeep first, then the highest selling
// price (a missing value counts 0).
std::vector<nlohmann::json> SortApprentices(const nlohmann::json& list);
// The k-th apprentice wears the k-th spare glove (equip); the ones past the gloves wear no rare accessory
// (undress).
using Equip = std::function<std::vector<nlohmann::json>(const std::string& characterId,
                                                        const std::vector<nlohmann::json>& equipped,
                                                        const nlohmann::json& glove)>;
using Undress = std::function<std::vector<nlohmann::json>(const std::string& characterId,
                                                          const std::vector<nlohmann::json>& equipped)>;
void DressInSpareGloves(std::vector<nlohmann::json>& apprentices, const std::vector<nlohmann::json>& gloves,
                        const Equip& equip, const Undress& undress);
// The background of row k: two shades by the parity of k; in the dialog form reddish when the apprentice
// is stronger than the candidate, else bluish.
platform::Color RowShade(RowForm form, int k, std::optional<std::int64_t> candidateFPI,
                         std::int64_t apprenticeFPI);

class ApprenticeRow {
public:
    // Fighter pictures only on the first rows.
    static constexpr int kPictureRows = 10;
    using OpenCard = std::function<void(const nlohmann::json& copy, platform::Point centre)>;

    static std::shared_ptr<ApprenticeRow> New(lib::GameGlobal& gg, game::Game& game, nlohmann::json copy,
                                              int k, RowForm form, std::optional<std::int64_t> candidateFPI,
                                              OpenCard openCard);
    ApprenticeRow(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    // The inactive overlay follows the model.
    void update();
    // Opens the card of the apprentice, out of the row's centre.
    void onRelease();

    std::shared_ptr<platform::Group> group;
    nlohmann::json chrInfo;
    std::shared_ptr<platform::Rect> background, overlay;
    std::shared_ptr<platform::Group> picture; // rows 1 to 10 only
    std::shared_ptr<platform::Group> upkeepLine;

private:
    void build(int k, RowForm form, std::optional<std::int64_t> candidateFPI);
    lib::GameGlobal& gg_;
    game::Game& game_;
    OpenCard openCard_;
};

// The highlight a pressed list row shows: a light cover over the row, hidden until pressed.
std::shared_ptr<platform::Rect> pressHighlight(lib::GameGlobal& gg, platform::Group& row);

// The removal list of the recruit flow. A row opens the apprentice's card, whose removal button dismisses
// the apprentice; the dismissal's "onApprenticeListUpdated" closes the card ("bribedCharacter") and the list.
// It remembers the box it opened last: that is the one the dismissal closes.
class ApprenticeListView {
public:
    static constexpr double kTitleFontSize = 36;

    ApprenticeListView(lib::GameGlobal& gg, game::Game& game, ApprenticeRow::OpenCard openCard)
        : gg_(gg), game_(game), openCard_(std::move(openCard)) {}

    // Opens the list with the candidate's fighting power; onClosed (optional) runs once, after the box has
    // closed for any reason (its close button, the back key, a dismissal).
    void createApprenticeListView(std::int64_t candidateFPI, std::function<void()> onClosed);

    // The list opened last, while it is open; its rows, in list order.
    std::shared_ptr<lib::ModalDialogBox> box() const;
    std::vector<std::shared_ptr<ApprenticeRow>> rows() const;

private:
    struct Shown;
    std::shared_ptr<platform::Group> content(const std::shared_ptr<Shown>& shown, std::int64_t candidateFPI);

    lib::GameGlobal& gg_;
    game::Game& game_;
    ApprenticeRow::OpenCard openCard_;
    std::shared_ptr<Shown> last_;
};

} // namespace friends
