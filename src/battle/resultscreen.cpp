/*
 * Turns a fight's reward bundle into display rows and runs the dialog that shows them. resultItem
 * sends the named sections to RowMaker; ResultDialog::content calls it twice, once for the fixed
 * opponent block and once for the scrolling rewards. Rematch, the apprentice view and OK share one
 * way out: post the typed message, close the box, show the message-sent dialog if a message went
 * out, then hand over to the ResultActions callbacks. The presses use shared_from_this, so a
 * shared pointer must own the dialog before open is called.
 */
#include "battle/resultscreen.h"

#include "battle/messagesent.h"
#include "game/game.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/formattext.h"
#include "lib/gameglobal.h"
#include "lib/messagedialog.h"
#include "lib/notificationdialog.h"
#include "lib/tableView2.h"
#include "lib/tutorialdialog.h"
#include "lib/util.h"
#include "matchmaking/matchmaking.h"
#include "profile/accessory.h"
#include "profile/charactericon.h"
#include "profile/raregloves.h"
#include "profile/rewards.h"

namespace battle::resultscreen {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

namespace {

constexpr double kRowText = 30;
constexpr double kRowGap = 12; // between a row's label and its value
constexpr double kHeadingText = 40;
constexpr double kIcon = 30;
constexpr double kContentW = 560;
constexpr double kContentH = 700;
constexpr platform::Color kRed{255, 0, 0, 255};
constexpr platform::Color kWhite{255, 255, 255, 255};

// An amount that cannot be read counts as 0, and the sections' tests for more than 0 then leave
// its row out.
double number(const json& bundle, const char* key) {
    return jf::number(bundle, key).value_or(0);
}

// An icon fitted into side by side, or a plain rectangle of that size when the picture is missing.
std::shared_ptr<platform::DisplayObject> fittedIcon(lib::GameGlobal& gg, platform::Group* parent,
                                                    const std::optional<std::string>& path, double side) {
    auto& d = gg.engine.display();
    if (path)
        if (auto image = d.newImage(parent, *path)) {
            const auto box = image->localBox();
            // The tighter side decides, so the proportions stay: a 60 by 40 picture with side 30
            // gets 0.5 and shows as 30 by 20. Smaller pictures are enlarged the same way. The
            // lower bound of 1 avoids dividing by zero for an empty box.
            const double k = std::min(side / std::max(1.0, box.width()), side / std::max(1.0, box.height()));
            image->setScale(k);
            return image;
        }
    auto rect = d.newRect(parent, -side / 2, -side / 2, side, side);
    rect->setFillColor({128, 128, 128, 255});
    return rect;
}

// Collects rows for one call of resultItem. The section methods read the bundle and add their
// lines through row(), which first writes any heading still waiting. The context and the bundle
// are held by reference, so both must outlive the maker.
class RowMaker {
public:
    RowMaker(lib::GameGlobal& gg, const RowContext& context, const json& bundle)
        : gg_(gg), d_(gg.engine.display()), context_(context), bundle_(bundle) {}

    std::vector<ResultRow> rows;

    void spacer() {
        ResultRow r{.kind = ResultRow::Kind::Spacer};
        r.group = d_.newGroup();
        // The hidden rectangle is there for its size alone: it gives the empty row a height of 10.
        auto gap = d_.newRect(r.group.get(), 0, 0, kRowWidth, 10);
        gap->setVisible(false);
        rows.push_back(std::move(r));
    }

    // A heading is only written with its section's first row.
    void heading(const std::string& key, bool narrow = false) {
        // Overwrites a heading that was never written, so a section without rows leaves none
        // behind for the next one.
        pendingHeading_ = key, narrowHeading_ = narrow;
    }

    void row(const std::string& label, const std::string& value, bool red = false,
             std::optional<std::string> icon = std::nullopt) {
        // Must come before this row is pushed, or the heading would stand below its first line.
        flushHeading();
        ResultRow r{.kind = ResultRow::Kind::Row, .label = label, .value = value, .red = red};
        r.group = d_.newGroup();
        const auto colour = red ? kRed : kWhite;
        double x = 0;
        if (icon) {
            auto i = fittedIcon(gg_, r.group.get(), icon, kIcon);
            i->setPosition(kIcon / 2, kRowText / 2);
            x = kIcon + 8;
        }
        auto l = d_.newText(r.group.get(), {.text = label, .fontSize = kRowText, .color = colour});
        auto v = d_.newText(r.group.get(), {.text = value, .fontSize = kRowText, .color = colour});
        // A long label narrows rather than running into its value.
        const double room = kRowWidth - x - v->localBox().width() - kRowGap;
        // The value keeps its full width. With no icon and a value 100 wide, room is 550 - 100 -
        // 12 = 438, so a label 500 wide is narrowed to 0.876. If the value leaves no room at all,
        // the label keeps its width.
        if (const double w = l->localBox().width(); w > room && room > 0) l->setXScale(room / w);
        lib::placeBox(*l, ReferencePoint::TopLeft, x, 0);
        lib::placeBox(*v, ReferencePoint::TopRight, kRowWidth, 0);
        rows.push_back(std::move(r));
    }

    void opponent() {
        ResultRow r{.kind = ResultRow::Kind::Opponent, .label = "VS"};
        r.group = d_.newGroup();
        // The modes book a win as its outcome record ({battletype: ...}), a test or an old caller as true.
        const json* won = jf::find(bundle_, "win");
        // Any value other than null or a plain false counts as a win, so an outcome record does
        // too; a missing key is a loss.
        const bool win = won && !won->is_null() && *won != false;
        auto box = [&](const json& appearance, double cx) {
            // A picture of 120 gets a frame of 152, so a centre at 76 puts the frame's top edge at
            // 0.
            framedFighterIcon(gg_, r.group.get(), appearance, 120)->setPosition(cx, 76);
        };
        box(context_.playerAppearance, 100);
        box(context_.opponentAppearance, kRowWidth - 100);
        auto vs = d_.newText(r.group.get(), {.text = "VS", .fontSize = 60});
        vs->setPosition(kRowWidth / 2, 76);
        if (auto mark = d_.newImage(r.group.get(), "data/ui/losermark.png")) {
            mark->setName("resultscreen.losermark");
            mark->setScale(2);
            // The mark goes on the loser: the opponent at 450 after a win, the player at 100
            // otherwise.
            mark->setPosition(win ? kRowWidth - 100 : 100, 76);
        }
        rows.push_back(std::move(r));
    }

    void exp() {
        heading("Earned EXP");
        // The multiplier only chooses the colour. The amount is shown as the bundle has it and is
        // not multiplied here; the rage bonus stays white in either case.
        const bool red = number(bundle_, "expMultipliedBy") > 1;
        if (number(bundle_, "expForPlayer") > 0)
            row(loc("Winning Bonus"), money(number(bundle_, "expForPlayer")), red);
        if (number(bundle_, "rageFinishBonus") > 0)
            row(loc("Rage Finish Bonus"), money(number(bundle_, "rageFinishBonus")));
    }

    void dollar() {
        heading("Earned Dollar");
        // Same rule as for the experience: red marks a multiplied winning bonus, and the audience
        // bonus stays white.
        const bool red = number(bundle_, "dollarMultipliedBy") > 1;
        if (number(bundle_, "dollar") > 0) row(loc("Winning Bonus"), money(number(bundle_, "dollar")), red);
        if (number(bundle_, "fightMoney") > 0)
            row(loc("Audience Bonus"), money(number(bundle_, "fightMoney")));
    }

    void apprentice() {
        heading("Earned Skill Points");
        // On a const json, operator[] needs the key to exist, hence the test with contains. The
        // conditional makes a temporary copy, which the reference keeps alive until the method
        // returns.
        const json& a = bundle_.contains("apprentice") ? bundle_["apprentice"] : json();
        if (!a.is_object()) return;
        const auto values = context_.game.Apprentice_GetEffectiveValue(a);
        // Walks the fixed skill list rather than the returned map, so the rows keep the game's
        // order; skills that are absent or gained nothing are passed over.
        for (auto skill : game::FightingSkills) {
            const auto it = values.find(std::string(skill));
            if (it != values.end() && it->second > 0)
                row(loc(std::string(skill)), std::to_string(it->second), false, gg_.UiInfo.icon(skill));
        }
    }

    void items() {
        heading("Earned Items");
        // Each entry is the bundle key, the label and the icon name. These do not match word for
        // word: energyDrink is drawn with the StaminaDrink icon and staminaDrink with HPDrink, so
        // change them by column.
        static constexpr std::array<std::array<const char*, 3>, 5> kItems{{
            {"gold", "Gold Bar", "Gold"},
            {"energyDrink", "Energy Drink", "StaminaDrink"},
            {"spiritDrink", "Spirit Drink", "SpiritDrink"},
            {"rageDrink", "Rage Drink", "RageDrink"},
            {"staminaDrink", "Stamina Drink", "HPDrink"},
        }};
        for (const auto& [key, label, icon] : kItems)
            if (const double n = number(bundle_, key); n > 0)
                row(loc(label), plain(n), false, gg_.UiInfo.icon(icon));
        if (bundle_.contains("accessory") && bundle_["accessory"].is_object()) {
            const json& accessory = bundle_["accessory"];
            // The picture follows the accessory's rarity, while the name also depends on the
            // player's base character. Without a matching glove the row is written with no icon.
            const auto glove = profile::getPlayerSpecificGloves(gg_, jf::text(accessory, "rarity"));
            row(profile::GetAccessoryName(gg_, jf::member(context_.playerAppearance, "id"), accessory), "1",
                false, glove ? std::optional(glove->path) : std::nullopt);
        }
    }

    void championship() {
        heading("Earned Championship Points", true);
        const json& c = bundle_.contains("championship") ? bundle_["championship"] : json();
        if (!c.is_object() || number(c, "point") <= 0) return;
        const bool won = jf::flag(c, "win").value_or(false);
        // A missing "win" reads as a loss. "higher" matters only after a win, where it picks
        // between the two winning labels.
        const char* label = !won                                    ? "Lose"
                            : jf::flag(c, "higher").value_or(false) ? "Win same or higher rank"
                                                                    : "misc_result2";
        // Here red stands for the "bonus" flag, not for a multiplier.
        row(loc(label), plain(number(c, "point")), jf::flag(c, "bonus").value_or(false));
    }

    void boost() {
        heading("FPI Boosted");
        const json& b = bundle_.contains("boost") ? bundle_["boost"] : json();
        if (!b.is_object()) return;
        // As with the skills, the fixed list sets the order, and a boost of 0 or less gets no row.
        for (auto name : game::PhysicalData)
            if (const double n = number(b, std::string(name).c_str()); n > 0)
                row(loc(std::string(name)), plain(n), false, gg_.UiInfo.icon(name));
    }

private:
    std::string loc(const std::string& key) { return gg_.Localizer.localize(key); }
    std::string money(double n) { return lib::FormatNumberWithCommaForMoney(gg_.Localizer, n, true); }
    // Drops the fraction, so 2.9 reads "2", and adds no thousands separators, unlike money().
    static std::string plain(double n) { return std::to_string(static_cast<std::int64_t>(n)); }

    void flushHeading() {
        if (!pendingHeading_) return;
        ResultRow r{.kind = ResultRow::Kind::Heading, .label = loc(*pendingHeading_)};
        r.group = d_.newGroup();
        auto text = d_.newText(r.group.get(), {.text = r.label, .fontSize = kHeadingText});
        // Shrinks both ways, not just in width: a heading 1100 wide is shown at half size.
        // Headings not marked narrow keep their size even when they are too wide.
        if (narrowHeading_ && text->localBox().width() > kRowWidth)
            text->setScale(kRowWidth / text->localBox().width());
        lib::placeBox(*text, ReferencePoint::TopLeft, 0, 0);
        // Measured after the scaling, so that the underline is as long as the heading appears.
        const double w = lib::shownBox(*text).width();
        auto line = d_.newRect(r.group.get(), 0, kHeadingText + 2, w, 2);
        line->setFillColor(kWhite);
        rows.push_back(std::move(r));
        // Cleared once written, so the section's further rows do not repeat it.
        pendingHeading_.reset();
    }

    lib::GameGlobal& gg_;
    platform::Display& d_;
    const RowContext& context_;
    const json& bundle_;
    std::optional<std::string> pendingHeading_;
    bool narrowHeading_ = false;
};

} // namespace

std::vector<ResultRow> resultItem(lib::GameGlobal& gg, const RowContext& context,
                                  const std::vector<std::string>& sections, const json& bundle) {
    RowMaker m(gg, context, bundle);
    using Section = void (RowMaker::*)();
    // The table only maps names to methods. The order on screen comes from the sections argument,
    // and a name not listed here is passed over, without a spacer of its own.
    static const std::vector<std::pair<std::string_view, Section>> kSections{
        {"Opponent", &RowMaker::opponent}, {"Exp", &RowMaker::exp},
        {"Dollar", &RowMaker::dollar},     {"Apprentice", &RowMaker::apprentice},
        {"Items", &RowMaker::items},       {"Championship", &RowMaker::championship},
        {"Boost", &RowMaker::boost},
    };
    m.spacer();
    for (const auto& name : sections)
        for (const auto& [known, make] : kSections)
            if (name == known) {
                (m.*make)();
                m.spacer();
            }
    // Comes on top of the last section's own spacer: {"Opponent"} alone gives four rows, namely
    // spacer, opponent, spacer, spacer.
    m.spacer();
    return std::move(m.rows);
}

std::shared_ptr<platform::Group> framedFighterIcon(lib::GameGlobal& gg, platform::Group* parent,
                                                   const json& look, double side) {
    auto& d = gg.engine.display();
    auto group = d.newGroup(parent);
    const double framed = side + 32;
    auto frame =
        lib::newGraphicFrame(gg, framed, framed, "data/ui/UI_template/bottom_red_box.png", 168, 130, 32, 32);
    group->insert(frame);
    // Moves the frame back by half its size, so that its middle lies on the group's origin.
    frame->setPosition(-framed / 2, -framed / 2);
    if (!look.is_object()) return group;
    if (auto icon = profile::FighterIcon::New(gg, group.get(), game::AppearanceData::fromJson(look))) {
        const auto b = icon->group->localBox();
        const double k = std::min(side / std::max(1.0, b.width()), side / std::max(1.0, b.height()));
        icon->group->setScale(k);
        // Puts the middle of the icon's box on the origin, wherever the icon's own origin lies: a
        // square box from 0 to 200 with side 120 gets k 0.6 and moves by -60.
        icon->group->setPosition(-(b.xMin + b.width() / 2) * k, -(b.yMin + b.height() / 2) * k);
    }
    return group;
}

const json& firstLook(const json& fighter) {
    const json& team = jf::member(fighter, "team");
    // Static, so the reference returned for a fighter without a team stays valid. Otherwise the
    // caller gets a reference and not a copy, and must keep the fighter record alive while using
    // it.
    static const json none;
    return team.is_array() && !team.empty() ? team[0] : none;
}

// Decides whether content() makes a message box. Without one sendOnce sends nothing, and the
// message-sent dialog is left out.
bool hasMessageBox(std::string_view type) {
    return type == "SF" || type == "News" || type == "LG" || type == "SP" || type == "SC";
}

// ---- the dialog ----

ResultDialog::ResultDialog(lib::GameGlobal& gg, RowContext context, json bundle, std::string battleType,
                           ResultActions actions)
    : gg_(gg), context_(std::move(context)), bundle_(std::move(bundle)), type_(std::move(battleType)),
      actions_(std::move(actions)) {}

// Works from both ends: title, opponent block and message box move y down from the top, the button
// row moves bottom up, and the reward list gets the height left between them. Appends to buttons
// without clearing it, so it is meant to run once per dialog.
std::shared_ptr<platform::Group> ResultDialog::content() {
    auto& d = gg_.engine.display();
    auto group = d.newGroup();
    // Hidden, but it gives the content its 560 by 700 extent whatever else is put in.
    auto sizer = d.newRect(group.get(), 0, 0, kContentW, kContentH);
    sizer->setVisible(false);
    auto title = d.newText(group.get(), {.text = gg_.Localizer.localize("Result"), .fontSize = 60});
    lib::placeBox(*title, ReferencePoint::TopCenter, kContentW / 2, 0);
    double y = 64;
    const double left = (kContentW - kRowWidth) / 2;
    for (auto& r : resultItem(gg_, context_, {"Opponent"}, bundle_)) {
        group->insert(r.group);
        r.group->setPosition(left, y);
        y += r.group->localBox().height();
    }
    if (hasMessageBox(type_)) {
        messageBox = lib::messagedialog::New(gg_);
        group->insert(messageBox->group);
        const auto box = messageBox->group->localBox();
        messageBox->group->setPosition((kContentW - box.width()) / 2 - box.xMin, y + 30);
        // Stays hidden until the box reports that it is open; open() shows it then.
        messageBox->setVisible(false);
        y += 70;
    }
    // The button row at the bottom.
    double bottom = kContentH;
    auto self = weak_from_this();
    auto add = [&](const std::string& label, std::function<void(lib::GameButton&)> press,
                   lib::GameButtonOptions options = {}) {
        // Set on the options passed in, so a rematch keeps its cost while all buttons get the
        // width the row is reckoned with.
        options.width = 280;
        buttons.push_back(lib::newGameButton(gg_, gg_.Localizer.localize(label), std::move(press), options));
    };
    if (jf::flag(bundle_, "rematch").value_or(false)) {
        const auto cost = context_.game.getCostForBattle(type_, gg_.opponent);
        add("Rematch_Button",
            [self](lib::GameButton&) {
                if (auto s = self.lock()) s->pressRematch();
            },
            {.cost = lib::CostList{{"data/ui/battlepoint.png", static_cast<double>(cost.battlePoint)}}});
    }
    // bundle_ is not const here, so operator[] would add a null entry for a missing key; contains
    // has to come first.
    if (bundle_.contains("enrival") && !bundle_["enrival"].is_null())
        add("Rival_Button", [self](lib::GameButton& b) {
            if (auto s = self.lock()) s->pressRival(b);
        });
    if (bundle_.contains("apprentice") && !bundle_["apprentice"].is_null())
        add("View Apprentice", [self](lib::GameButton&) {
            if (auto s = self.lock()) s->pressViewApprentice();
        });
    if (!buttons.empty()) {
        const double h = buttons.front()->buttonHeight();
        const double w = 280 * buttons.size() + 10 * (buttons.size() - 1);
        // x is the centre of a button, hence the half width of 140. Two buttons make w 570 and
        // stand at 135 and 425, evenly about the middle at 280; the step of 290 is a width plus
        // the gap of 10.
        double x = (kContentW - w) / 2 + 140;
        for (auto& b : buttons) {
            group->insert(b->group);
            b->group->setPosition(x, kContentH - h / 2);
            x += 290;
        }
        bottom -= h + 10;
    }
    // The reward rows in a clipped, scrolling window between the top block and the row.
    rows =
        resultItem(gg_, context_, {"Exp", "Dollar", "Apprentice", "Items", "Championship", "Boost"}, bundle_);
    json data = json::array();
    // The list carries only indices, and its callback looks the row up in rows. That vector must
    // therefore keep its order and length as long as the list is in use.
    for (std::size_t i = 0; i < rows.size(); ++i)
        data.push_back(i);
    // Never below zero, even if the blocks above and below leave no space.
    const double windowH = std::max(0.0, bottom - y);
    list_ = lib::tableView2::newList(
        gg_, {.data = data,
              .callback = [self](const json& item, lib::ListView&) -> std::optional<lib::RowContent> {
                  auto s = self.lock();
                  if (!s) return std::nullopt;
                  return lib::RowContent{.object = s->rows.at(item.get<std::size_t>()).group};
              },
              .bottom = windowH});
    auto window = d.newGroup(group.get());
    window->insert(list_->group);
    window->setPosition(left, y);
    // The mask picture is 128 square with a soft edge of 16.
    if (window->setMask("data/ui/shop_mask.png")) {
        window->setMaskPosition(kRowWidth / 2, windowH / 2);
        // Stretches the picture to 582 over rows 550 wide, so it reaches 16 beyond them on each
        // side; the height works the same way.
        window->setMaskScale((kRowWidth + 32) / 128, (windowH + 32) / 128);
    }
    return group;
}

void ResultDialog::open(std::function<void()> onOpened) {
    auto self = weak_from_this();
    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    o.buttomButtons.push_back({.icon = "data/ui/ok.png", .onSelected = [self](lib::GameButton&) {
                                   if (auto s = self.lock()) s->pressOK();
                               }});
    o.onOpened = [self, onOpened] {
        if (auto s = self.lock(); s && s->messageBox) s->messageBox->setVisible(true);
        if (onOpened) onOpened();
    };
    o.onOverlay = [self](const lib::OverlayEvent& e) {
        // Each overlay phase other than "open" counts as uncovered and brings the message box
        // back, subject to the test in setCovered.
        if (auto s = self.lock()) s->setCovered(e.phase == "open");
    };
    // The row goes off when closing starts, so that no second press can check in a second rematch.
    o.onStartClosing = [self] {
        if (auto s = self.lock()) {
            s->disableRow();
            if (s->messageBox) s->messageBox->onRemoved();
        }
    };
    box = lib::newModalDialogBox(gg_, content(), std::move(o));
}

void ResultDialog::setCovered(bool covered) {
    // Uncovering does not show the message box again once closing has begun, so an overlay that
    // goes away late cannot bring it back.
    if (messageBox) messageBox->setVisible(!covered && box && !box->isAlreadyBeingClosed);
}

void ResultDialog::disableRow() {
    for (auto& b : buttons)
        b->disable();
}

bool ResultDialog::sendOnce() {
    if (!messageBox) return false;
    // The message is posted once; later presses reuse its answer.
    if (!sent_) sent_ = actions_.sendMessage(messageBox->getText().value_or(""));
    return *sent_;
}

void ResultDialog::afterMessageSent(std::function<void()> next) {
    // Unset, for a dialog without a message box, and false both go straight on; only true opens
    // the message-sent dialog first.
    if (!sent_.value_or(false)) return next();
    // The box holds what follows (which may hold this dialog), and its own group holds the box: this
    // dialog keeps only a weak link to it, so that nothing holds itself when the app goes.
    sentBox = messagesent::open(gg_, gg_.opponent, std::move(next));
}

void ResultDialog::close(std::function<void()> then) {
    // A second call while the box is closing is dropped together with its follow-up, so two quick
    // presses cannot start two ways out.
    if (!box || box->isAlreadyBeingClosed) return;
    disableRow();
    box->closeSelf(std::move(then));
}

void ResultDialog::pressRematch() {
    if (box && box->isAlreadyBeingClosed) return;
    // The message goes out before the rematch is asked for, whatever the answer turns out to be.
    sendOnce();
    const std::string answer = actions_.rematch();
    auto self = shared_from_this();
    // The captured shared pointer keeps this dialog alive after its box has gone, until the last
    // follow-up has run.
    if (answer == "ok")
        return close([self] { self->afterMessageSent([self] { self->actions_.rematchAccepted(); }); });
    if (answer == "not_enough_battlepoint") {
        // Comes back through the whole press once spirit has been bought. sendOnce then reuses its
        // stored answer, so the message is not posted twice, and the dialog stays open in the
        // meantime.
        auto retry = [self] { self->pressRematch(); };
        auto spiritBar = [self, retry] { self->gg_.shop->Open_SpiritDrinkBar(retry); };
        profile::rewards::giftOnFirstShortage(gg_.gameValues, "1stOutOfSpirit", "FirstOutOfSpiritReward",
                                              {actions_.tutorial, actions_.showGift}, spiritBar);
        return;
    }
    // Every other answer is logged and shown as it stands; the dialog stays open and the button
    // can be pressed again.
    gg_.console.print("matchmaking failed:" + answer);
    alert_ = gg_.engine.nativeUi().showAlert("Battle", answer, {"OK"}, [](int) {});
}

void ResultDialog::pressRival(lib::GameButton& pressed) {
    auto self = shared_from_this();
    // Weak, because the tutorial may run add later, when the button may already be gone.
    std::weak_ptr<lib::ButtonEx> button = pressed.shared_from_this();
    auto add = [self, button] {
        // A result other than 0 leaves the button enabled for another try; 0 switches it off.
        if (matchmaking::addRivalAndTell(self->gg_, self->context_.game, self->bundle_["enrival"]) != 0)
            return;
        if (auto b = button.lock()) b->disable();
    };
    // A true answer means the tutorial has taken over add as its continuation; otherwise it runs
    // here at once.
    if (!actions_.tutorial("1stRivalAdded", add)) add();
}

void ResultDialog::pressViewApprentice() {
    sendOnce();
    auto self = shared_from_this();
    // The same way out as OK, but without the tips, and with a fixed scene to go to.
    close([self] { self->afterMessageSent([self] { self->actions_.closeBattle("friend.scene_friends"); }); });
}

void ResultDialog::pressOK() {
    gg_.audio.Play("decide");
    sendOnce();
    auto self = shared_from_this();
    // The bottom button closes the box itself; the flow follows once it has gone.
    close([self] {
        const auto tip = self->actions_.getTips();
        // Needs a tip id, settings that are present and "Tips" set to 1; failing one of these, the
        // flow goes on without the tips dialog.
        const bool tips = tip && self->gg_.GameSettings && self->gg_.GameSettings->Get("Tips") == 1;
        if (tips)
            return self->actions_.openTips(*tip, [self](std::optional<std::string> next) {
                self->afterMessageSent([self, next] { self->actions_.closeBattle(next); });
            });
        self->afterMessageSent([self] { self->actions_.closeBattle(std::nullopt); });
    });
}

} // namespace battle::resultscreen
