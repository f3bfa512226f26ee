/*
 * Draws one trophy row and keeps it in step with the player's state. New copies the table row and
 * makes the empty groups; Update does the rest, on the first run as on later ones. It compares the
 * fresh state with what was last drawn, replaces the parts that differ and lets layout stack them
 * again. The stored received, percent and descriptionText are the memory for these comparisons, so
 * each is written only after its part has been dealt with. The button merely calls the handler
 * given to New.
 */
#include "achievements/trophytableviewitem.h"

#include "achievements/screenparts.h"
#include "game/jsonfields.h"
#include "lib/markuptext.h"
#include "lib/util.h"

#include <algorithm>

namespace achievements {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;

namespace {

constexpr double kInset = 20;
constexpr double kIconSize = 100;
// Left edge of the text column: the 100 wide picture and a gap of 20 give 120.
constexpr double kColumnX = kIconSize + 20;
// A wider name is squeezed to this instead of being wrapped.
constexpr double kNameWidth = 450;

// What the reward line shows of each reward key: the UiInfo picture, or the move's own.
struct RewardIcon {
    const char* key;
    const char* uiInfo;
};
// The drinks cross their names: the energy drink is the "stamina" picture, the stamina drink the "HP" one.
// Experience is booked under expForPlayer, so that is the key the line shows.
constexpr RewardIcon kRewardIcons[] = {{"gold", "Gold"},
                                       {"dollar", "Money"},
                                       {"staminaDrink", "HPDrink"},
                                       {"spiritDrink", "SpiritDrink"},
                                       {"energyDrink", "StaminaDrink"},
                                       {"rageDrink", "RageDrink"},
                                       {"expForPlayer", "Exp"}};

// A string is taken as it is, because dump would put quotes around it: "500" and 500 both show as
// 500. What is neither string nor integer appears as its JSON text.
std::string valueText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (auto n = jf::toInteger(value)) return std::to_string(*n);
    return value.dump();
}

// Missing information counts as false, so a trophy the facade does not know looks locked.
bool flagOf(const std::optional<json>& info, const char* key) {
    return info && jf::flag(*info, key).value_or(false);
}

// The top left reference point lets callers set x alone and have the text begin there, as the
// reward line does.
std::shared_ptr<platform::Text> topLeftText(platform::Display& d, Group* parent, const std::string& text,
                                            double size, const std::string& font = platform::kSystemFont) {
    auto t = d.newText(parent, {.text = text, .font = font, .fontSize = size});
    t->setReferencePoint(ReferencePoint::TopLeft);
    t->setPosition(0, 0);
    return t;
}

} // namespace

std::optional<RewardEntry> rewardEntry(lib::GameGlobal& gg, const json& moves, const std::string& key,
                                       const json& value) {
    if (key == "move") {
        if (!moves.is_array()) return std::nullopt;
        // Ids are compared as JSON values, so the number 3 does not match the string "3". A move
        // missing from the table gives no entry.
        for (const auto& move : moves)
            if (jf::member(move, "id") == value)
                return RewardEntry{"data/ui/" + jf::text(move, "icon").value_or(""),
                                   gg.Localizer.localize(jf::text(move, "name").value_or(""))};
        return std::nullopt;
    }
    // The leading space parts the text from the picture before it: gold with 500 gives " +500".
    for (const auto& r : kRewardIcons)
        if (key == r.key) return RewardEntry{gg.UiInfo.icon(r.uiInfo).value_or(""), " +" + valueText(value)};
    return std::nullopt;
}

// displayRow is copied, but moves is kept by reference and must outlive the row.
std::shared_ptr<TrophyTableViewItem> TrophyTableViewItem::New(lib::GameGlobal& gg, game::Game& game,
                                                              const json& displayRow, const json& moves,
                                                              AcceptAction onAccept) {
    auto& d = gg.engine.display();
    auto row = std::make_shared<TrophyTableViewItem>(gg, game, moves);
    row->row_ = displayRow;
    row->id = jf::text(displayRow, "id").value_or("");
    row->filter = jf::text(displayRow, "filter").value_or("");
    // Only the integer 1 hides a trophy; a missing field leaves it open.
    row->hidden = jf::integerOr(displayRow, "hidden", 0) == 1;
    row->onAccept_ = std::move(onAccept);
    row->group = d.newGroup();
    row->content_ = d.newGroup(row->group.get());
    // Sets the content 20 in and 30 down from the row's corner; the frame's height and the
    // button's place count on these offsets.
    row->content_->setPosition(kInset, kInset + 10);
    row->Update();
    return row;
}

double TrophyTableViewItem::textWidth() const {
    // The text begins 20 + 120 = 140 from the row's left edge, so 172 leaves 32 free at the right.
    return gg_.engine.display().actualContentWidth() - 172;
}

void TrophyTableViewItem::Update(const std::optional<json>& given) {
    auto& d = gg_.engine.display();
    const std::optional<json> info = given ? given : game_.Player_GetAchievementInfo(id);
    const bool nowReceived = flagOf(info, "received");
    const bool nowReceivable = flagOf(info, "receivable");

    // An empty received differs from both true and false, so the first run always draws the
    // picture. The same holds for percent further down.
    if (received != nowReceived) {
        if (icon) icon->removeSelf();
        const std::string path =
            nowReceived ? "data/ui/trophies/" + jf::text(row_, "icon").value_or("") : "data/ui/question.png";
        icon = d.newImageRect(content_.get(), path, kIconSize, kIconSize);
        // The picture is placed by its centre, so half its size puts its corner at the origin.
        if (icon) icon->setPosition(kIconSize / 2, kIconSize / 2);
    }
    if (!name) {
        name =
            topLeftText(d, content_.get(), gg_.Localizer.localize(jf::text(row_, "name").value_or("")), 52);
        narrow(*name, kNameWidth);
    }
    // A hidden trophy keeps its "?" while it waits to be collected and shows its description only
    // once received.
    const std::string text = hidden && !nowReceived
                                 ? std::string("?")
                                 : gg_.Localizer.localize(jf::text(row_, "description").value_or(""));
    if (!description || text != descriptionText) {
        if (description) description->removeSelf();
        description = markupOrMissing(gg_, text, 32, textWidth());
        content_->insert(description);
        descriptionText = text;
    }
    // Hidden trophies get no progress part, not even after they are received.
    if (!hidden) {
        const Progress p = progressOf(game_.Player_GetTrophyProgress(id), nowReceived || nowReceivable);
        if (percent != p.fraction) {
            if (progress) progress->removeSelf();
            // From 1 up the label is the word for Achieved. Below 1 it starts as an empty group,
            // which the next step fills with numbers such as 3/10.
            auto label = p.fraction >= 1 ? markupOrMissing(gg_, gg_.Localizer.localize("Achieved"), kTextSize,
                                                           std::nullopt)
                                         : d.newGroup();
            if (p.fraction < 1)
                topLeftText(d, label.get(),
                            lib::FormatNumberWithCommaForMoney(gg_.Localizer, p.numerator) + "/" +
                                lib::FormatNumberWithCommaForMoney(gg_.Localizer, p.denominator),
                            kTextSize);
            progress = newProgressGroup(gg_, label, d.actualContentWidth() - 190, p.fraction);
            content_->insert(progress);
            percent = p.fraction;
        }
    }
    // Built once, from the first information that names a reward; later refreshes leave it as it
    // is.
    if (!rewardLine && info && info->contains("reward")) makeRewardLine((*info)["reward"]);
    // The button exists just as long as the trophy can be collected. Taking it away means removing
    // it from the display as well as dropping the pointer.
    if (nowReceivable && !button) {
        button = lib::newGameButton(gg_, gg_.Localizer.localize("Accept"),
                                    [this](lib::GameButton&) {
                                        if (onAccept_) onAccept_(*this);
                                    },
                                    {.height = 32});
        content_->insert(button->group);
    } else if (!nowReceivable && button) {
        button->group->removeSelf();
        button.reset();
    }
    // Must come before the frame is made, since the frame's height is measured from the placed
    // parts. The frame is made once: content 190 high gives 250, with 30 above and 30 below.
    layout();
    if (!frame) {
        frame =
            lib::newGraphicFrame(gg_, d.actualContentWidth(), content_->contentBounds().height() + 60,
                                 "data/ui/color_box/UI_dialogue_box_white.png", 128, 128, 40, 40, kLocked);
        // First in the group, ahead of the content, so that it lies behind it.
        group->insert(0, frame);
    }
    // Received wins when both flags are set. With neither, the tint stays as it was, which is
    // kLocked for a new frame.
    if (nowReceived)
        lib::setFillColor(*frame, kReceived);
    else if (nowReceivable)
        lib::setFillColor(*frame, kReceivable);
    // Stored last because the picture's test above needs the earlier value. The view's counters
    // and notices read these two between refreshes.
    receivable = nowReceivable;
    received = nowReceived;
}

void TrophyTableViewItem::makeRewardLine(const json& reward) {
    auto& d = gg_.engine.display();
    // Set before the reward is looked at, so a reward that is no array still leaves a blank strip
    // and is not tried again.
    rewardLine = d.newGroup(content_.get());
    // An empty strip keeps the line's height.
    d.newRect(rewardLine.get(), 0, 0, 1, 50)->setFillColor({0, 0, 0, 0});
    if (!reward.is_array()) return;
    double x = 0, lineTop = 0, lineBottom = 0;
    bool first = true;
    for (const auto& clause : reward) {
        const json& operand = jf::member(clause, "operand");
        if (!operand.is_array() || operand.size() < 2 || !operand[0].is_string()) continue;
        auto entry = rewardEntry(gg_, moves_, operand[0].get<std::string>(), operand[1]);
        if (!entry) continue;
        // The unit that wraps: the entry with its own caption before it.
        auto unit = d.newGroup(rewardLine.get());
        auto caption = topLeftText(d, unit.get(), gg_.Localizer.localize("reward") + ":", kTextSize);
        double right = caption->width() + 4;
        if (auto picture = d.newImage(unit.get(), entry->icon)) {
            // The picture becomes 45 high and keeps its proportions: 128 by 64 turns into 90 by
            // 45. The floor of 1 avoids dividing by a height of zero.
            const double h = 1.5 * kTextSize;
            picture->setSize(picture->width() * h / std::max(1.0, picture->height()), h);
            picture->setPosition(right + picture->width() / 2, h / 2 - 6);
            right += picture->width();
        }
        auto t = topLeftText(d, unit.get(), entry->text, kTextSize);
        t->setX(right);
        if (!first) x += 10;
        const auto box = unit->contentBounds();
        // With x at 150, the gap makes it 160, and a unit 120 wide would end at 280, past 250, so
        // it starts a new line. The first unit never wraps, which would only leave an empty line
        // above it.
        if (!first && x + box.width() > kRewardLineWidth) {
            lineTop = lineBottom;
            x = 0;
        }
        unit->setPosition(x, lineTop);
        x += box.width();
        // Keeps the lowest edge so far, so a tall unit pushes the next line down far enough.
        lineBottom = std::max(lineBottom, lineTop + box.height());
        first = false;
    }
}

void TrophyTableViewItem::layout() {
    double y = 0;
    for (auto* part : {static_cast<platform::DisplayObject*>(name.get()),
                       static_cast<platform::DisplayObject*>(description.get()),
                       static_cast<platform::DisplayObject*>(progress.get())}) {
        // A part that does not exist takes no space, so a hidden trophy has no gap where its
        // progress would be.
        if (!part) continue;
        lib::placeBox(*part, ReferencePoint::TopLeft, kColumnX, y);
        y += lib::shownBox(*part).height() + 6;
    }
    // Starts below the picture or the text column, whichever is lower: a column ending at 90 gives
    // 110, one ending at 160 gives 170.
    const double lineTop = std::max(kIconSize, y) + 10;
    if (rewardLine) rewardLine->setPosition(0, lineTop);
    if (button) {
        const double stripH = rewardLine ? std::max(50.0, lib::shownBox(*rewardLine).height()) : 50;
        // The content itself is shifted by one inset, so subtracting two leaves the button's right
        // edge 20 from the row's. It is centred on the reward strip, taken as at least 50 high.
        lib::placeBox(*button->group, ReferencePoint::CenterRight,
                      gg_.engine.display().actualContentWidth() - 2 * kInset, lineTop + stripH / 2);
    }
}

void TrophyTableViewItem::putArrowOnButton() {
    // Does nothing without a button, which is why activate refreshes the row first.
    if (button && gg_.Tutorial) gg_.Tutorial->putArrow(*button->group);
}

} // namespace achievements
