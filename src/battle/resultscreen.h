#pragma once

// The result dialog after a fight that earned a reward bundle: who beat whom, the rows of what it earned, the
// message box, the button row (rematch, rival, the new apprentice) and OK.

#include "lib/messagedialog.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "platform/display.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace game {
class Game;
}

namespace battle::resultscreen {

inline constexpr double kRowWidth = 550;

// One display row: a spacer, a heading or a row with a label and a value.
struct ResultRow {
    enum class Kind { Spacer, Heading, Row, Opponent };
    Kind kind = Kind::Row;
    std::string label;
    std::string value;
    bool red = false;
    std::shared_ptr<platform::Group> group;
};

// What the rows read besides the bundle: both fighters' looks, the player's base character and the facade.
struct RowContext {
    game::Game& game;
    nlohmann::json playerAppearance;   // the first team entry
    nlohmann::json opponentAppearance; // the opponent's
};

// The rows of the named sections in order ("Opponent", "Exp", "Dollar", "Apprentice", "Items",
// "Championship", "Boost"), a spacer first and one after each known section, also an empty one.
std::vector<ResultRow> resultItem(lib::GameGlobal& gg, const RowContext& context,
                                  const std::vector<std::string>& sections, const nlohmann::json& bundle);

// The dialog's way out, as the scene carries it out.
struct ResultActions {
    std::function<bool(const std::string& message)> sendMessage; // the message typed, or none
    std::function<std::string()> rematch;
    std::function<void()> rematchAccepted;               // the dialogs have closed
    std::function<std::optional<std::string>()> getTips; // a tip id, or none
    std::function<void(const std::string& tip, std::function<void(std::optional<std::string>)> onClosed)>
        openTips; // the tips dialog
    std::function<void(std::optional<std::string> nextScene)> closeBattle;
    std::function<void(const nlohmann::json& bundle, std::function<void()> onClosed)> showGift; // "You Got"
    std::function<bool(std::string_view step, std::function<void()> continuation)> tutorial;
};

class ResultDialog : public std::enable_shared_from_this<ResultDialog> {
public:
    ResultDialog(lib::GameGlobal& gg, RowContext context, nlohmann::json bundle, std::string battleType,
                 ResultActions actions);

    // Opens the dialog; onOpened runs once it stands open.
    void open(std::function<void()> onOpened = {});

    std::shared_ptr<lib::ModalDialogBox> box;
    std::vector<std::shared_ptr<lib::GameButton>> buttons; // the row, left to right
    std::shared_ptr<lib::messagedialog::MessageBox> messageBox;
    std::vector<ResultRow> rows;
    std::weak_ptr<lib::ModalDialogBox> sentBox; // the message-sent dialog while it is shown

    void pressRematch();
    void pressRival(lib::GameButton& button);
    void pressViewApprentice();
    void pressOK();
    // Hides the message box while another dialog lies over this one.
    void setCovered(bool covered);

private:
    bool sendOnce();
    // Runs next after the message-sent dialog when a message went out, else at once.
    void afterMessageSent(std::function<void()> next);
    void close(std::function<void()> then);
    void disableRow();
    std::shared_ptr<platform::Group> content();

    lib::GameGlobal& gg_;
    RowContext context_;
    nlohmann::json bundle_;
    std::string type_;
    ResultActions actions_;
    std::optional<bool> sent_; // the one answer of the send-message handler
    std::shared_ptr<lib::ListView> list_;
    platform::Subscription alert_;
};

// A fighter's icon fitted into side by side inside a framed box 32 wider, centred on the group's origin.
// look is an appearance ({id, equippedAccessories}); an unknown one leaves the frame empty.
std::shared_ptr<platform::Group> framedFighterIcon(lib::GameGlobal& gg, platform::Group* parent,
                                                   const nlohmann::json& look, double side);
// The first team entry of a fighter record, or null.
const nlohmann::json& firstLook(const nlohmann::json& fighter);

// The message box belongs to the street fights, the championship, sparring and scouting.
bool hasMessageBox(std::string_view battleType);

} // namespace battle::resultscreen
