/*
 * Asks for the player's name in a text dialog that lives from enterScene to exitScene. A submitted
 * text goes through CheckName: a failure shows its message and then brings the dialog back, a pass
 * stores the name and moves on to the roster.
 */
#include "charactercreation/scene_login.h"

#include "charactercreation/cards.h"
#include "game/game.h"
#include "platform/platform.h"

namespace charactercreation {

namespace {

class LoginScreen final : public FlowScreen {
public:
    explicit LoginScreen(const Context& c) : FlowScreen(c, TitleAt::Screen, {.shown = false}) {}

    void createScene(const platform::SceneEvent&) override { background("scene_login"); }

    void enterScene(const platform::SceneEvent&) override {
        if (gg.SetHeaderMode) gg.SetHeaderMode(false);
        // Cleared on each entry, so a player who comes back can submit again.
        submitted_ = false;
        const auto stored = ctx.game.Player_GetPlayerStats(std::string("name"));
        std::string name = stored.is_string() ? stored.get<std::string>() : "";
        // The placeholder is not offered as a name; the field starts empty instead.
        if (name == kPlaceholderName) name.clear();
        dialog_ = lib::newTextDialog(
            gg, name, gg.Localizer.localize("Enter your name"), gg.Localizer.localize("SUBMIT"),
            lifetime_.guard(
                [this](const std::string& text, lib::TextDialog& dialog) { submit(text, dialog); }),
            {.maxTextLength = kNameMaxLength, .bEnableCancel = false});
    }

    void exitScene(const platform::SceneEvent&) override {
        if (dialog_) dialog_->closeSelf();
        dialog_.reset();
    }

private:
    void submit(const std::string& text, lib::TextDialog& dialog) {
        // The slide to the roster takes no second name.
        if (submitted_) return;
        gg.toolkit.sounds().Play("decide");
        const NameVerdict verdict = CheckName(gg.prohibitedWords, text);
        if (verdict != NameVerdict::Passes) {
            // The message does not keep the dialog alive. If the dialog is gone when the message
            // closes, nothing is shown.
            std::weak_ptr<lib::TextDialog> weak = dialog.shared_from_this();
            showNameMessage(gg, nameMessage(gg, verdict), [weak] {
                if (auto d = weak.lock()) d->show();
            });
            return;
        }
        // Set before the name is stored and the scene changes, so a further submit returns at the
        // top.
        submitted_ = true;
        ctx.game.Player_SetName(text, true);
        go("charactercreation.scene_morvane", {{"from", "charactercreation.scene_login"}}, nullptr);
    }

    std::shared_ptr<lib::TextDialog> dialog_;
    bool submitted_ = false;
};

} // namespace

void registerSceneLogin(const Context& c) {
    c.gg.engine.scenes().registerScene("charactercreation.scene_login",
                                       [c] { return std::make_unique<LoginScreen>(c); });
}

} // namespace charactercreation
