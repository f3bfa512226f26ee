#pragma once

#include "lib/ui.h"
#include "profile/raregloves.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace game {
class Game;
}

namespace battle::yougot {

// The won accessory: its glove picture lands with a zoom, then its name, boosters, the fighting power before
// and after, and "Equip".
class YouGot : public std::enable_shared_from_this<YouGot> {
public:
    static constexpr double kLandingMs = 1000;

    YouGot(lib::GameGlobal& gg, std::function<void()> onClosed, std::function<void()> onEquip)
        : gg_(gg), onClosed_(std::move(onClosed)), onEquip_(std::move(onEquip)) {}

    std::shared_ptr<lib::ModalDialogBox> box;
    std::shared_ptr<platform::Image> glove;
    std::shared_ptr<platform::Group> info; // hidden until the glove has landed
    std::shared_ptr<lib::GameButton> equip;

    void pressEquip();
    bool landed() const { return info && info->isVisible(); }

private:
    friend std::shared_ptr<YouGot> open(lib::GameGlobal&, game::Game&, const nlohmann::json&,
                                        const nlohmann::json&, std::function<void()>, std::function<void()>);
    void build(game::Game& game, const nlohmann::json& baseId, const nlohmann::json& accessory,
               profile::GlovePicture picture);

    lib::GameGlobal& gg_;
    std::function<void()> onClosed_;
    std::function<void()> onEquip_;
    platform::TweenHandle landing_;
};

// Shows the accessory; onClosed runs after the dialog has closed, whichever way, onEquip when "Equip" is
// pressed, before it closes. An accessory whose rarity has no glove picture opens nothing: onClosed runs at
// once and the answer is null.
std::shared_ptr<YouGot> open(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& baseId,
                             const nlohmann::json& accessory, std::function<void()> onClosed,
                             std::function<void()> onEquip);

} // namespace battle::yougot
