/*
 * Keeps one move's row in step with the player's state, as a skill plate or as a card with
 * progress. Update is the entry point: it reads the achievement status, drops what no longer fits,
 * then builds the plate or the card. makeCard has to run before makeProgress, which adds to the
 * card and places the name made there. The last received flag and fraction are remembered, so an
 * unchanged row is not rebuilt.
 */
#include "achievements/movetableviewitem.h"

#include "game/jsonfields.h"
#include "lib/formattext.h"
#include "lib/ui.h"
#include "profile/skillplate.h"

#include <variant>

namespace achievements {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;
using Kind = MoveProgressText::Kind;

namespace {

constexpr double kTextSize = 30;

// Numbers stay numbers and booleans become words; a value of another type gives an empty argument.
lib::FormatArg argOf(const game::ConditionValue& v) {
    if (const double* n = std::get_if<double>(&v)) return *n;
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return std::nullopt;
}

} // namespace

MoveProgressText moveProgressText(const std::vector<std::vector<game::ClauseProgress>>& groups,
                                  const Progress& progress, const std::string& toUnlock) {
    // A full fraction settles the matter before any clause is read, so a met rank clause says
    // Achieved and not the rank.
    if (progress.fraction >= 1) return {Kind::Achieved};
    MoveProgressText out;
    for (const auto& group : groups)
        for (const auto& item : group) {
            if (item.operand1 == "rank") {
                const double* target = std::get_if<double>(&item.value2);
                // A rank target that is not a number becomes 0, which makeProgress shows without a
                // picture.
                out = {Kind::Rank, target ? static_cast<std::int64_t>(*target) : 0};
            } else {
                out = {Kind::Text, 0, lib::format(toUnlock, {argOf(item.value1), argOf(item.value2)})};
            }
        }
    if (out.kind == Kind::Text && out.text.empty()) out.kind = Kind::None;
    return out;
}

std::shared_ptr<MoveTableViewItem> MoveTableViewItem::New(lib::GameGlobal& gg, game::Game& game,
                                                          const json& moveRow, const json& rankFiles) {
    auto row = std::make_shared<MoveTableViewItem>(gg, game, rankFiles);
    row->row_ = moveRow;
    row->id = jf::text(moveRow, "id").value_or("");
    row->group = gg.engine.display().newGroup();
    row->Update();
    return row;
}

bool MoveTableViewItem::Update() {
    const auto status = game_.Player_GetAchievementStatus(id);
    const bool nowReceived = status && jf::flag(*status, "received").value_or(false);
    const bool receivable = status && jf::flag(*status, "receivable").value_or(false);
    // received starts empty, so the first refresh always enters here. Later it is entered only
    // when the flag flips, in either direction.
    if (received != nowReceived) {
        received = nowReceived;
        if (plate) std::exchange(plate, nullptr)->removeSelf();
        // The progress group is a child of the plate just removed. Emptying percent makes the
        // comparison further down fail, so a new card gets its progress even at an unchanged
        // fraction.
        progress.reset();
        percent.reset();
    }
    if (nowReceived) {
        // A plate still standing here is the skill plate, since a card would have been dropped
        // when the flag flipped.
        if (plate) return false;
        auto skill = profile::SkillPlate::New(gg_, row_);
        plate = skill->group;
        group->insert(plate);
        lib::placeBox(*plate, ReferencePoint::TopCenter, gg_.engine.display().contentCenterX(), 0);
        return true;
    }
    if (!plate) makeCard();
    const auto groups = game_.Player_GetTrophyProgress(id);
    const Progress p = progressOf(groups, receivable);
    // Only a changed fraction rebuilds the label and the bar, which spares most refreshes the text
    // layout.
    if (percent != p.fraction) {
        makeProgress(p, groups);
        percent = p.fraction;
    }
    return false;
}

void MoveTableViewItem::makeCard() {
    auto& d = gg_.engine.display();
    // A content height of 960 gives a card of 192. makeProgress repeats this formula to centre its
    // parts, so the two have to agree.
    const double w = d.contentWidth(), h = d.contentHeight() / 6 + 32;
    plate = d.newGroup(group.get());
    plate->insert(lib::newGraphicFrame(gg_, w, h, "data/ui/color_box/UI_dialogue_box_white.png", 128, 128, 40,
                                       40, kCardTint));
    if (auto q = d.newImageRect(plate.get(), "data/ui/question.png", 100, 100))
        q->setPosition(28 + 50, h / 2);
    name_ =
        markupOrMissing(gg_, gg_.Localizer.localize(jf::text(row_, "name").value_or("")), 52, std::nullopt);
    // The name starts at kTextLeft, 156, so a width of w - 196 ends it 40 short of the card's
    // right edge. Its position is left to makeProgress, which knows the height of the progress
    // below it.
    narrow(*name_, w - 196);
    plate->insert(name_);
}

void MoveTableViewItem::makeProgress(const Progress& p,
                                     const std::vector<std::vector<game::ClauseProgress>>& groups) {
    auto& d = gg_.engine.display();
    const double w = d.contentWidth(), h = d.contentHeight() / 6 + 32, wrap = w - 196;
    if (progress) progress->removeSelf();
    const auto said =
        moveProgressText(groups, p, gg_.Localizer.localize(jf::text(row_, "toUnlock").value_or("")));
    std::shared_ptr<platform::Group> label;
    switch (said.kind) {
    case Kind::Achieved:
        label = markupOrMissing(gg_, gg_.Localizer.localize("Achieved"), kTextSize, wrap);
        break;
    case Kind::Text: label = markupOrMissing(gg_, said.text, kTextSize, wrap); break;
    case Kind::Rank: {
        label = d.newGroup();
        auto need =
            d.newText(label.get(), {.text = gg_.Localizer.localize("Requires"), .fontSize = kTextSize});
        lib::placeBox(*need, ReferencePoint::TopLeft, 0, 0);
        // Ranks count from 1, so rank 3 reads index 2; a rank of 0 or past the end takes a null
        // entry. The conditional yields a temporary, which the reference keeps alive.
        const json& entry = said.rank >= 1 && rankFiles_.is_array() &&
                                    said.rank <= static_cast<std::int64_t>(rankFiles_.size())
                                ? rankFiles_[said.rank - 1]
                                : json();
        if (auto file = jf::text(entry, "file"))
            if (auto picture = d.newImage(label.get(), "data/image/rank/" + *file + ".png")) {
                // Scaled to a height of 40 with its proportions kept: 120 by 80 becomes 60 by 40.
                // The floor of 1 avoids dividing by a zero height.
                picture->setSize(picture->width() * 40 / std::max(1.0, picture->height()), 40);
                lib::placeBox(*picture, ReferencePoint::CenterLeft, need->width() + 20, need->height() / 2);
            }
        break;
    }
    // A label is needed even with nothing to say, because newProgressGroup reads its bounds for
    // the bar's height.
    case Kind::None: label = markupOrMissing(gg_, "", kTextSize, wrap); break;
    }
    progress = newProgressGroup(gg_, label, w - 190, p.fraction);
    plate->insert(progress);
    // The name over the progress, right of the question mark, the pair centred on the card.
    const double nameH = lib::shownBox(*name_).height(), progressH = lib::shownBox(*progress).height();
    // On a card of 192 with a name of 60 and progress of 40, top is 42; the progress then spans
    // 110 to 150, leaving 42 below.
    const double top = (h - nameH - 8 - progressH) / 2;
    lib::placeBox(*name_, ReferencePoint::TopLeft, kTextLeft, top);
    lib::placeBox(*progress, ReferencePoint::TopLeft, kTextLeft, top + nameH + 8);
}

} // namespace achievements
