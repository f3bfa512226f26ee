#pragma once

#include "game/accessory.h"
#include "game/game.h"
#include "lib/gameglobal.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "platform/display.h"
#include "platform/handle.h"
#include "platform/tweens.h"
#include "profile/large_character.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace customize::accessory {

class BuyAccessory;
class TableViewItem;

// A group of the accessory tree (category) or one accessory (leaf). One leaf may be the child of its group
// and of the time-sale group.
struct AccessoryTreeNode {
    bool category = false;
    bool sale = false; // the time-sale group
    std::string icon;
    std::optional<std::string> focus; // the portrait kind to zoom to
    std::optional<std::string> blendMode;
    std::vector<std::shared_ptr<AccessoryTreeNode>> items;
    std::optional<nlohmann::json> accessory; // leaves only
};

// The shop's view: a 200-pixel column of lists on the left, the fighter's full picture on the right, zoomed
// to what the open group dresses. Previews live on the picture alone: the model's worn set changes only by
// equipping or taking off what the player owns, or by a purchase.
class Customize : public std::enable_shared_from_this<Customize> {
public:
    static constexpr double kColumnW = 200, kRowSize = 200, kSlideMs = 200, kZoomMs = 200;

    struct Env {
        lib::GameGlobal& gg;
        game::Game& game;
        const game::AccessoryDatabase& rules;
    };

    static std::shared_ptr<Customize> New(const Env& env, const game::AppearanceData& member,
                                          std::shared_ptr<AccessoryTreeNode> root, double top);
    explicit Customize(const Env& env) : env_(env) {}

    std::shared_ptr<platform::Group> group;
    std::shared_ptr<profile::FighterPicture> picture;
    std::shared_ptr<platform::Group> column;

    // Makes the current list the active list.
    void activate();
    // Winds the view down before it goes: an open buy dialog is cancelled, a held preview is taken off the
    // picture, the row refresh stops.
    void flash();

    // For tests and the scene: the open buy dialog, the set before a preview, the picture's resting scale.
    const std::shared_ptr<BuyAccessory>& buyDialog() const { return buy_; }
    bool holdsPreview() const { return prePreview_.has_value(); }
    double restingScale() const { return s0_; }
    // The list shown, from the root (0).
    std::size_t depth() const { return lists_.empty() ? 0 : lists_.size() - 1; }

private:
    struct List {
        std::shared_ptr<lib::ListView> view;
        std::vector<std::shared_ptr<TableViewItem>> rows;
        std::shared_ptr<lib::GameButton> back;
        double x = 0;
    };

    void openList(const std::vector<std::shared_ptr<AccessoryTreeNode>>& children);
    std::optional<lib::RowContent> makeRow(const AccessoryTreeNode& node, lib::ListView& list);
    void onRowTap(const AccessoryTreeNode& node, const platform::TouchEvent& e);
    void goBack();
    void slideTo(double x, std::function<void()> onDone = {});
    void zoomTo(const std::optional<std::string>& focus);
    void refreshRows();
    void toggle(const nlohmann::json& accessory, double x, double y);
    void showReason(const nlohmann::json& accessory, const nlohmann::json& verdict, double y);
    void takePreview(const nlohmann::json& accessory);
    void restorePreview();

    Env env_;
    double top_ = 0, h_ = 0, s0_ = 1;
    profile::PortraitBoundary rest_;
    platform::Point restCentre_;
    std::vector<List> lists_;
    std::vector<std::shared_ptr<TableViewItem>> pendingRows_; // made by the list being built
    platform::TweenHandle zoom_, slide_;
    std::function<void()> slideDone_;
    std::shared_ptr<BuyAccessory> buy_;
    std::weak_ptr<lib::ModalDialogBox> reason_;
    std::optional<std::vector<nlohmann::json>> prePreview_;
    platform::Subscription frames_;
};

} // namespace customize::accessory
