/*
 * Runs the accessory view: sliding lists on the left and a dressed picture on the right. A tap on
 * a group opens a further list beside the current one, slides the column to it and zooms the
 * picture. A tap on an accessory takes it off, puts it on, opens a purchase or explains why it is
 * unavailable. The lists form a stack whose last entry is the one in use. Unowned items are only
 * tried on the picture, and the set worn before the first trial is kept so that it can be put
 * back.
 */
#include "customize/accessory/customize.h"

#include "customize/accessory/buyaccessory.h"
#include "customize/accessory/categorytableviewitem.h"
#include "customize/accessory/saletableviewitem.h"
#include "customize/accessory/tableviewitem.h"
#include "game/jsonfields.h"
#include "lib/formattext.h"
#include "lib/ui.h"
#include "platform/platform.h"

#include <algorithm>

namespace customize::accessory {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

namespace {

constexpr const char* kFullBody = "full body";

// Width and height are kept at 1 or more because the zoom divides by them; an empty picture would
// otherwise give a division by zero.
profile::PortraitBoundary boundsOf(const profile::FighterPicture& picture) {
    const auto b = picture.group->localBox();
    return {b.xMin, b.yMin, std::max(1.0, b.width()), std::max(1.0, b.height())};
}

// Tries the asked kind first, then the full body, then the measured box of the picture, so a kind
// the picture does not know still gives a usable frame.
profile::PortraitBoundary boundaryOf(const profile::FighterPicture& picture,
                                     const std::optional<std::string>& kind) {
    if (kind)
        if (auto f = picture.getBoundaryInfo(kind)) return *f;
    if (auto b = picture.getBoundaryInfo(kFullBody)) return *b;
    return boundsOf(picture);
}

} // namespace

// Building happens here rather than in the constructor because openList and the frame handler take
// weak pointers to the view, which exist only once a shared_ptr owns it. The picture and its
// resting centre must be set before openList and zoomTo, which read them.
std::shared_ptr<Customize> Customize::New(const Env& env, const game::AppearanceData& member,
                                          std::shared_ptr<AccessoryTreeNode> root, double top) {
    auto view = std::make_shared<Customize>(env);
    auto& gg = env.gg;
    auto& d = gg.engine.display();
    view->group = d.newGroup();
    view->top_ = top;
    view->h_ = d.screenOriginY() + d.actualContentHeight() - top;
    const double W = d.contentWidth(), H = view->h_;
    view->picture = profile::FighterPicture::New(gg, env.rules, view->group.get(), member, std::nullopt);
    view->rest_ = boundaryOf(*view->picture, std::nullopt);
    const auto& B = view->rest_;
    // The smaller ratio lets the whole frame fit. With 800 free beside the column, a height of 600
    // and a frame of 400 by 800, the ratios are 2 and 0.75, so the scale is 0.75.
    view->s0_ = std::min((W - kColumnW) / B.width, H / B.height);
    view->restCentre_ = {kColumnW + (W - kColumnW) / 2, H / 2};
    view->picture->group->setScale(view->s0_);
    // The frame need not start at the picture's origin, so its scaled centre is subtracted to
    // bring that centre, not the origin, onto restCentre_.
    view->picture->group->setPosition(view->restCentre_.x - view->s0_ * (B.x + B.width / 2),
                                      view->restCentre_.y - view->s0_ * (B.y + B.height / 2));
    // The mask stays over the column's place while the lists slide under it.
    auto window = d.newGroup(view->group.get());
    if (window->setMask("data/image/customize_mask.png")) {
        window->setMaskPosition(kColumnW / 2, H / 2);
        window->setMaskScale(1, 1.2);
    }
    view->column = d.newGroup(window.get());
    view->openList(root->items);
    view->zoomTo(root->focus);
    // The view owns this subscription, so a strong pointer in the handler would form a cycle and
    // the view would never be freed.
    std::weak_ptr<Customize> weak = view;
    view->frames_ = gg.engine.onEnterFrame([weak](double) {
        if (auto self = weak.lock()) self->refreshRows();
    });
    return view;
}

void Customize::activate() {
    if (!lists_.empty() && lists_.back().view) lists_.back().view->activate();
}

// Adds a list to the right of the last one, at x 0, 200, 400 and so on, without moving the column;
// sliding there is left to the caller. Only lists after the first get a back button.
void Customize::openList(const std::vector<std::shared_ptr<AccessoryTreeNode>>& children) {
    auto& gg = env_.gg;
    const double X = lists_.empty() ? 0 : lists_.back().x + kColumnW;
    List list;
    list.x = X;
    json data = json::array();
    // The table's data are plain indices. Both row callbacks turn an index back into a node
    // through their own copy of the vector, which also keeps the nodes alive, as the view does not
    // store the tree's root.
    for (std::size_t i = 0; i < children.size(); ++i)
        data.push_back(i);
    const auto nodes = children;
    std::weak_ptr<Customize> weak = weak_from_this();
    list.view = lib::tableView::newList(
        gg,
        {.data = std::move(data),
         .callback = [this, nodes](const json& i, lib::ListView& lv) { return makeRow(*nodes.at(i), lv); },
         .onRelease =
             [weak, nodes](const platform::TouchEvent& e, const json& i) {
                 if (auto self = weak.lock()) self->onRowTap(*nodes.at(i), e);
                 return true;
             },
         // The view stands at top: in its own coordinates the lists end at the screen's bottom edge.
         .top = 80,
         .bottom = top_});
    // The screen list lies in screen space: the column moves it sideways only.
    list.view->group->setX(X);
    column->insert(list.view->group);
    if (!lists_.empty()) {
        list.back = lib::newGameButton(gg, gg.Localizer.localize("Back"), [weak](lib::GameButton&) {
            if (auto self = weak.lock()) self->goBack();
        });
        list.back->group->setName("customize.back");
        column->insert(list.back->group);
        lib::placeBox(*list.back->group, ReferencePoint::TopLeft,
                      X + (kColumnW - list.back->buttonWidth()) / 2, 10);
    }
    // makeRow runs before this list is in lists_, so it leaves its accessory rows in pendingRows_.
    // They are moved over here and the buffer is emptied, so that the next list does not inherit
    // them.
    for (auto& row : pendingRows_)
        list.rows.push_back(std::move(row));
    pendingRows_.clear();
    lists_.push_back(std::move(list));
    refreshRows();
}

// The sale test comes first because a sale group is a category too. Only accessory rows are
// remembered for refreshRows, since group rows show no equipped state.
std::optional<lib::RowContent> Customize::makeRow(const AccessoryTreeNode& node, lib::ListView&) {
    auto& gg = env_.gg;
    if (node.category && node.sale) return saletableviewitem::New(gg, node, kColumnW, kRowSize);
    if (node.category) return categorytableviewitem::New(gg, node, kColumnW, kRowSize);
    auto row = TableViewItem::New(gg, env_.game, node, kColumnW, kRowSize);
    if (!row) return std::nullopt;
    pendingRows_.push_back(row);
    return lib::RowContent{.object = row->group, .over = row->over};
}

void Customize::onRowTap(const AccessoryTreeNode& node, const platform::TouchEvent& e) {
    auto& gg = env_.gg;
    gg.audio.Play("menu");
    if (node.category) {
        openList(node.items);
        // openList has to run first: the new list's x is read here. A second list at x 200 moves
        // the column to -200, which brings it into the place of the first.
        slideTo(-lists_.back().x);
        zoomTo(node.focus);
        return;
    }
    if (!node.accessory) return;
    // A verdict without "selectable" counts as a refusal and leads to showReason.
    const json verdict = env_.game.Player_IsAccessorySelectable(*node.accessory);
    if (verdict.value("selectable", false))
        toggle(*node.accessory, e.x, e.y);
    else
        showReason(*node.accessory, verdict, e.y);
}

// Returns to the previous list; the root list is never closed. The back button goes at once, while
// its list stays until the slide has ended so that it can be seen moving out.
void Customize::goBack() {
    if (lists_.size() < 2) return;
    env_.gg.audio.Play("menu");
    auto& current = lists_.back();
    if (current.back) {
        current.back->group->removeSelf();
        current.back.reset();
    }
    const auto& previous = lists_[lists_.size() - 2];
    // The zoom returns to the full body only when the root list comes back. Going from a third
    // list to the second leaves the zoom as it is.
    if (lists_.size() == 2) zoomTo(std::nullopt);
    std::weak_ptr<Customize> weak = weak_from_this();
    slideTo(-previous.x, [weak] {
        auto self = weak.lock();
        // The view may have gone or its stack changed during the slide, so both are checked again
        // before a list is dropped.
        if (!self || self->lists_.size() < 2) return;
        auto& gone = self->lists_.back();
        gone.view->cleanUp();
        gone.view->group->removeSelf();
        self->lists_.pop_back();
        self->activate();
    });
}

// Moves the column and runs onDone at the end. The pending step of an interrupted slide runs
// before the new one is stored; otherwise a list being left would stay on the stack.
void Customize::slideTo(double x, std::function<void()> onDone) {
    // A slide still under way ends where it was going first.
    if (slide_.active()) {
        slide_.cancel();
        // The member is emptied before the call, so a step cannot run twice and may itself store a
        // new one.
        if (slideDone_) std::exchange(slideDone_, {})();
    }
    slideDone_ = std::move(onDone);
    std::weak_ptr<Customize> weak = weak_from_this();
    slide_ = env_.gg.engine.tweens().to(column, {.x = x}, {.time = kSlideMs, .onComplete = [weak] {
                                                               auto self = weak.lock();
                                                               if (self && self->slideDone_)
                                                                   std::exchange(self->slideDone_, {})();
                                                           }});
}

// Uses the same fit as New, but for the focused part. With 800 by 600 free, a part of 200 by 200
// gives ratios 4 and 3, hence scale 3, and its centre moves to restCentre_. The earlier zoom is
// cancelled first so that two tweens do not drive the same group.
void Customize::zoomTo(const std::optional<std::string>& focus) {
    zoom_.cancel();
    auto& d = env_.gg.engine.display();
    const auto F = boundaryOf(*picture, focus);
    const double s = std::min((d.contentWidth() - kColumnW) / F.width, h_ / F.height);
    zoom_ = env_.gg.engine.tweens().to(picture->group,
                                       {.x = restCentre_.x - s * (F.x + F.width / 2),
                                        .y = restCentre_.y - s * (F.y + F.height / 2),
                                        .xScale = s,
                                        .yScale = s},
                                       {.time = kZoomMs});
}

// Runs on each frame and after changes to the picture. It touches only the last list and asks the
// picture, not the model, so a previewed item is marked as equipped too.
void Customize::refreshRows() {
    if (lists_.empty() || !picture) return;
    for (const auto& row : lists_.back().rows)
        row->update(picture->isAccessoryEquipped(row->getAccessory()));
}

// Three cases in order: an item the picture wears is taken off, an owned one is put on in both
// picture and model, and any other is previewed while the buy dialog is open.
void Customize::toggle(const json& accessory, double x, double y) {
    auto& game = env_.game;
    const auto worn = picture->GetEquippedAccessories();
    const auto same = std::find_if(worn.begin(), worn.end(), [&](const json& a) {
        return game.Accessory_isSameAccessories(a, accessory);
    });
    if (same != worn.end()) {
        const json item = *same;
        // Only what the model wears is taken off the model; a preview is the picture's alone.
        if (game.Player_IsAccessoryEquipped(item)) game.Player_RemoveAccessory(item);
        picture->RemoveAccessoryLocal(item);
        refreshRows();
        return;
    }
    if (game.Player_GetOwnAccessoryQuantity(accessory) > 0) {
        picture->EquipAccessoryLocal(accessory);
        game.Player_EquipAccessory(accessory);
        refreshRows();
        return;
    }
    // The earlier dialog is cancelled before the new preview, so that its restore does not undo
    // the item about to be shown.
    if (buy_ && !buy_->purchaseStarted()) buy_->cancel();
    takePreview(accessory);
    std::weak_ptr<Customize> weak = weak_from_this();
    game::Game* model = &game;
    // Bought is bought: it is put on in the model even when the view has gone meanwhile.
    auto onOK = [weak, model, accessory] {
        model->Player_EquipAccessory(accessory);
        if (auto self = weak.lock()) {
            self->buy_.reset();
            // The saved set is dropped without being restored, because the picture already shows
            // the bought item.
            self->prePreview_.reset();
            self->refreshRows();
        }
    };
    auto onCancel = [weak] {
        if (auto self = weak.lock()) {
            self->buy_.reset();
            self->restorePreview();
        }
    };
    buy_ = BuyAccessory::open(env_.gg, game, accessory, x, y, onOK, onCancel);
}

void Customize::takePreview(const json& accessory) {
    // Only the first preview saves the set. Trying a second item before the first is undone must
    // not save the first as if it had been worn.
    if (!prePreview_) prePreview_ = picture->GetEquippedAccessories();
    picture->EquipAccessoryLocal(accessory);
    refreshRows();
}

// Does nothing when no set is held, so the dialog's closing and flash may both call it.
void Customize::restorePreview() {
    if (!prePreview_) return;
    picture->SetAccessoriesLocal(*prePreview_);
    prePreview_.reset();
    refreshRows();
}

// Shows the item on the picture together with a dialog that says why it cannot be chosen. "Locked"
// lists the required levels and rank badges; other reasons are shown as one localized text.
void Customize::showReason(const json& accessory, const json& verdict, double y) {
    auto& gg = env_.gg;
    auto& d = gg.engine.display();
    auto& L = gg.Localizer;
    const std::string reason = verdict.value("reason", std::string());
    auto content = d.newGroup();
    double bottom = 0;
    // Places each piece below the last with a gap of 4: if the first ends at 30, the next starts
    // at 34.
    const auto stack = [&](const std::shared_ptr<platform::DisplayObject>& o) {
        lib::placeBox(*o, ReferencePoint::TopCenter, 0, bottom);
        bottom = lib::shownBox(*o).yMax + 4;
    };
    if (reason == "Locked") {
        stack(d.newText(content.get(), {.text = L.localize("misc_Required"), .fontSize = 30}));
        const json& ranks = env_.game.displayTable("ranktitleClient");
        for (const auto& group : verdict.value("condition", json::array()))
            for (const auto& clause : group.is_array() ? group : json::array()) {
                const json operand = clause.value("operand", json::array());
                if (!operand.is_array() || operand.size() < 2) continue;
                if (operand[0] == "level") {
                    stack(d.newText(content.get(), {.text = lib::format("{1} {2}", {L.localize("Level"),
                                                                                    jf::idText(operand[1])}),
                                                    .fontSize = 40}));
                } else if (operand[0] == "rank" && operand[1].is_number() && ranks.is_array()) {
                    // Ranks count from 1 and the table from 0, so rank 3 reads entry 2. Rank 0
                    // gives -1 and is skipped, as is a rank past the table's end.
                    const auto index = jf::floorToInt(operand[1].get<double>()) - 1;
                    if (index < 0 || index >= static_cast<std::int64_t>(ranks.size())) continue;
                    const auto file = jf::text(ranks[static_cast<std::size_t>(index)], "file");
                    if (!file || !lib::IsPlainName(*file)) continue;
                    if (auto badge = d.newImage(content.get(), "data/image/rank/" + *file + ".png")) {
                        // Brings badges to a height of 40: one 80 high is scaled by 0.5.
                        badge->setScale(40 / std::max(1.0, badge->height()));
                        stack(badge);
                    }
                }
            }
    } else {
        stack(d.newText(content.get(), {.text = L.localize(reason), .fontSize = 60}));
    }
    const auto b = lib::shownBox(*content);
    const double visibleBottom = d.screenOriginY() + d.actualContentHeight();
    lib::ModalDialogBoxOptions o;
    o.bg_alpha = 0.01;
    o.bEnableCancelWithBGMask = true;
    // The box keeps 60 from the left edge and follows the tap's height down to a limit. With a
    // visible bottom of 700 and a content height of 200 the limit is 540, so a tap at 650 gives
    // 540. The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    o.center = platform::Point{d.screenOriginX() + 60 + b.width() / 2,
                               std::clamp(y, 0.0, std::max(0.0, visibleBottom - 60 - b.height() / 2))};
    std::weak_ptr<Customize> weak = weak_from_this();
    o.onClosed = [weak] {
        if (auto self = weak.lock()) self->restorePreview();
    };
    takePreview(accessory);
    reason_ = lib::newModalDialogBox(gg, content, std::move(o));
}

// The row refresh stops first, so that no frame handler works on the lists while they are being
// cleaned up.
void Customize::flash() {
    frames_.cancel();
    if (buy_) {
        // Its onCancel puts the picture back; a purchase under way answers by itself.
        auto buy = std::move(buy_);
        buy->cancel();
    }
    if (auto reason = reason_.lock()) {
        if (!reason->isAlreadyBeingClosed) reason->closeSelf();
    }
    // Previews are the picture's alone: nothing of them reaches the model.
    restorePreview();
    zoom_.cancel();
    slide_.cancel();
    for (auto& list : lists_)
        if (list.view) list.view->cleanUp();
}

} // namespace customize::accessory
