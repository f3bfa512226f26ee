/*
 * Lets the player spread bonus points over five skills and shows how near each skill is to its
 * next move. SkillPointAllocation stages the points locally, and the game is changed only when
 * commit() runs from the OK button. newDialog() loads the allocation, builds one Row per skill and
 * opens the box; the plus and reset buttons change the allocation and then call refresh(). For
 * each row, refresh() gets the moves from movesOf(), finds the first unfinished one with
 * nextMoveProgress() and redraws the texts, bars and stars.
 */
#include "pane/levelup.h"

#include "game/jsonfields.h"
#include "game/trophy.h"
#include "lib/gameglobal.h"
#include "lib/tutorialdialog.h"
#include "lib/util.h"

#include <algorithm>
#include <cmath>

namespace pane {

namespace jf = game::jsonfields;

namespace {

// The type serves as the key into the player's skills and the move table, and also as the text key
// of the row's name.
struct SkillInfo {
    const char* type;
    const char* description;
    const char* icon;
};
constexpr std::array<SkillInfo, 5> kSkills{{
    {"Boxing", "Boxing Description", "data/ui/Boxing_icon.png"},
    {"Karate", "Karate Description", "data/ui/Karate_icon.png"},
    {"KungFu", "KungFu Description", "data/ui/Kungfu_icon.png"},
    {"Jujutsu", "Jujutsu Description", "data/ui/Jujutsu_icon.png"},
    {"Wrestling", "Wrestling Description", "data/ui/Wrestling_icon.png"},
}};

// The condition's resolved value: a number, a flag, or null.
nlohmann::json valueOf(const game::ConditionValue& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    return nullptr;
}

} // namespace

// Returns the first move whose fraction is below 1, so the moves must come in the order they are
// to be reached. With moves needing 10 and 20, a skill of 12 and an offset of 3, the first gives
// 15/10 and is passed, and the second gives 15/20, so the result is index 1, fraction 0.75, target
// 20. If all are complete, the last move is returned with fraction 1; an empty list gives a
// default MovePreview.
MovePreview nextMoveProgress(const std::vector<MoveStep>& moves, std::int64_t offset) {
    MovePreview last;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const auto& m = moves[i];
        double fraction = 1, target = 1;
        // Without conditions there is nothing to measure, so the unlocked flag alone decides.
        if (m.progress.empty()) fraction = m.unlocked ? 1 : 0;
        for (const auto& group : m.progress)
            for (const auto& t : group) {
                // Set anew for each test, so the target returned is that of the move's last test;
                // an unlocked move keeps 1.
                target = 1;
                if (m.unlocked) {
                    fraction = 1;
                } else if (t.operand1.is_number() && t.operand2.is_number()) {
                    target = t.operand2.get<double>();
                    // The offset adds the staged points to the value the game reported. A zero
                    // target is left out to avoid dividing by it.
                    if (t.op == ">=" && target != 0)
                        fraction *= (t.operand1.get<double>() + static_cast<double>(offset)) / target;
                } else if (t.operand1.is_boolean() && t.operand2.is_boolean()) {
                    fraction = t.operand1 == t.operand2 ? 1 : 0;
                }
            }
        if (fraction < 1) return {i, fraction, target};
        last = {i, 1, target};
    }
    return last;
}

// A total of 15 gives "15/20" for target 20 and "15/-" for target 10; an equal total still shows
// the number, as in "20/20".
std::string previewText(std::int64_t total, double target) {
    if (target < static_cast<double>(total)) return std::to_string(total) + "/-";
    return std::to_string(total) + "/" + std::to_string(static_cast<std::int64_t>(target));
}

// expToNext is the amount still needed, not the next threshold: 1200 with 300 to go gives
// "1,200/1,500". The maximum is compared with the experience after rounding down.
std::string experienceText(double exp, double expToNext, std::int64_t maximum) {
    const auto e = static_cast<std::int64_t>(std::floor(exp));
    if (maximum <= e) return "MAX";
    auto comma = [](std::int64_t v) {
        std::string s = std::to_string(v), out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // A comma goes in where the digits left are a multiple of three: 1234567 has seven, so
            // commas come before indexes 1 and 4. The test on i keeps 123 from starting with one.
            if (i > 0 && (s.size() - i) % 3 == 0) out += ',';
            out += s[i];
        }
        return out;
    };
    return comma(e) + "/" + comma(e + static_cast<std::int64_t>(std::floor(expToNext)));
}

// Drops the staged points and reads skills and bonus points from the game again, so it serves both
// for opening the dialog and for the reset button.
void SkillPointAllocation::resetProperties(game::Game& game) {
    const auto own = game.Player_GetCurrentFightingSkills().self;
    skills.clear();
    for (const auto& s : kSkills) {
        auto it = own.find(s.type);
        // A skill the player has no entry for starts at 0, so each of the five has an entry that
        // add() can find.
        skills[s.type] = {it == own.end() ? 0 : it->second, 0};
    }
    // maxPoints keeps the number available at this moment, while points falls with each add().
    // Their difference is what has been spent.
    points = maxPoints = jf::toInteger(game.Player_GetPlayerStats(std::string("bonusPoints"))).value_or(0);
}

bool SkillPointAllocation::hasChanges() const {
    return std::any_of(skills.begin(), skills.end(), [](const auto& s) { return s.second.offset > 0; });
}

bool SkillPointAllocation::add(const std::string& skill) {
    auto it = skills.find(skill);
    // Both checks come before any change, so an unknown skill costs no point. Each success moves
    // one point into an offset, which keeps points plus all offsets equal to maxPoints.
    if (points <= 0 || it == skills.end()) return false;
    ++it->second.offset;
    --points;
    return true;
}

// The display objects that refresh() updates. plus stays null if its image could not be made.
struct SkillPointDialog::Row {
    std::string type;
    std::shared_ptr<platform::Text> value, barText;
    std::shared_ptr<platform::Rect> olive, green;
    std::shared_ptr<platform::Group> stars;
    std::shared_ptr<lib::ButtonEx> plus;
};

SkillPointDialog::SkillPointDialog(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {
    // The moves by skill, lowest level first.
    const auto rows =
        gg.json.loadDefault("data/achievements/moveClient.json").value_or(nlohmann::json::array());
    for (const auto& row : rows) {
        auto kind = jf::text(row, "kind");
        auto id = jf::text(row, "id");
        // An entry without a kind or an id is skipped, and one without a level counts as level 0.
        if (kind && id) moveTable_[*kind].emplace_back(*id, jf::integer(row, "level").value_or(0));
    }
    for (auto& [kind, moves] : moveTable_)
        std::stable_sort(moves.begin(), moves.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
}

// Asks the game for conditions and status on each call, so the result reflects the stored skills
// without staged points; nextMoveProgress() adds those. A skill without moves gives an empty list.
std::vector<MoveStep> SkillPointDialog::movesOf(const std::string& skill) {
    std::vector<MoveStep> out;
    auto it = moveTable_.find(skill);
    if (it == moveTable_.end()) return out;
    for (const auto& [id, level] : it->second) {
        MoveStep m{id, level, {}, false};
        for (const auto& group : game_.Player_GetTrophyProgress(id)) {
            auto& tests = m.progress.emplace_back();
            for (const auto& c : group)
                tests.push_back({c.op, valueOf(c.value1), valueOf(c.value2)});
        }
        if (auto status = game_.Player_GetAchievementStatus(id))
            m.unlocked = jf::flag(*status, "received").value_or(false) ||
                         jf::flag(*status, "receivable").value_or(false);
        out.push_back(std::move(m));
    }
    return out;
}

void SkillPointDialog::newDialog(SkillPointOptions options) {
    // Comes first because the refresh() below draws from the allocation; points staged in an
    // earlier dialog are dropped here.
    allocation_.resetProperties(game_);
    rows_.clear();
    auto& d = gg_.engine.display();
    const double w = d.contentWidth();
    auto content = d.newGroup();
    auto localize = [this](const char* key) { return gg_.Localizer.localize(key); };
    double y = 0;
    auto level =
        d.newText(content.get(),
                  {.text = localize("Lv.") + std::to_string(game_.Player_GetPlayerLevel()), .fontSize = 40});
    level->setPosition(0, y + 20);
    y += 48;
    auto exp = d.newImage(content.get(), "data/ui/exp.png");
    const auto stats = game_.Player_GetPlayerStats();
    auto expText =
        d.newText(content.get(),
                  {.text = experienceText(jf::number(stats, "exp").value_or(0),
                                          jf::number(stats, "_expToNext").value_or(0), game_.GetMaximumExp()),
                   .fontSize = 34});
    if (expText->contentBounds().width() > 0.62 * w)
        expText->setXScale(0.62 * w / expText->contentBounds().width());
    expText->setPosition(32, y + 24);
    if (exp) {
        const double s = 48.0 / std::max(1, exp->naturalSize().height);
        exp->setScale(s, s);
        // The text is centred at 32, so its left edge is 32 minus half its width; a gap of 8 and
        // half the icon's width come off that. A text 300 wide starts at -118, and an icon 48 wide
        // is centred at -150, ending at -126.
        exp->setPosition(-expText->contentBounds().width() / 2 + 32 - 8 - exp->naturalSize().width * s / 2,
                         y + 24);
    }
    y += 48;
    d.newRect(content.get(), -250, y, 500, 3)->setFillColor({255, 255, 255, 255});
    y += 3 + 64;
    for (const auto& s : kSkills) {
        auto row = std::make_shared<Row>();
        row->type = s.type;
        auto g = d.newGroup(content.get());
        g->setPosition(-w * 0.42, y);
        auto icon = d.newImageRect(g.get(), s.icon, 38, 38);
        if (icon) icon->setPosition(19, 19);
        auto name = d.newText(g.get(), {.text = localize(s.type), .fontSize = 34});
        if (name->contentBounds().width() > 120) name->setXScale(120 / name->contentBounds().width());
        // The name is placed by its centre, so half its width is added to keep its left edge at
        // 44: a name 80 wide is centred at 84.
        name->setPosition(44 + std::min(120.0, name->contentBounds().width()) / 2, 19);
        const std::string description = s.description;
        // The handler captures this, as the buttons below do, so the SkillPointDialog must outlive
        // its box.
        auto help = [this, description](const platform::TouchEvent& e) {
            if (e.phase == platform::TouchPhase::Began)
                lib::tutorialdialog::open(gg_, gg_.Localizer.localize(description));
            return true;
        };
        if (icon) icon->addTouchListener(help);
        name->addTouchListener(help);
        row->value = d.newText(g.get(), {.text = "0", .fontSize = 38});
        row->value->setPosition(200, 19);
        auto bar = d.newGroup(g.get());
        bar->setPosition(250, 5);
        d.newRect(bar.get(), 0, 0, 200, 28)->setFillColor({60, 60, 60, 255});
        // Olive shows the progress with staged points and green the stored value. Green is created
        // later and so lies on top, leaving olive visible only where the staged points extend the
        // bar.
        row->olive = d.newRect(bar.get(), 0, 0, 200, 28);
        row->olive->setFillColor({128, 128, 0, 255});
        row->green = d.newRect(bar.get(), 0, 0, 200, 28);
        row->green->setFillColor({0, 170, 0, 255});
        auto frame = d.newRect(bar.get(), 0, 0, 200, 28);
        frame->setFillColor({0, 0, 0, 0});
        frame->setStrokeColor({200, 200, 200, 255});
        frame->setStrokeWidth(2);
        row->barText = d.newText(bar.get(), {.text = "", .fontSize = 22});
        row->barText->setPosition(100, 14);
        row->stars = d.newGroup(bar.get());
        row->stars->setPosition(0, -18);
        auto plusImage = d.newImageRect(nullptr, "data/ui/plus.png", 64, 64);
        if (plusImage) {
            const std::string type = s.type;
            row->plus =
                lib::newButtonEx(gg_, plusImage, {.onViewEvent = lib::ButtonViewEvent::OffsetPosition},
                                 [this, type](lib::ButtonEx&) {
                                     gg_.toolkit.sounds().Play("menu");
                                     // The result can be ignored: with no points left nothing
                                     // changes, and refresh() redraws the same state.
                                     allocation_.add(type);
                                     refresh();
                                 });
            g->insert(row->plus->group);
            row->plus->group->setPosition(500, 19);
        }
        rows_.push_back(row);
        y += 64 + 24;
    }
    // Replaces the gap of 24 that the loop left after the last row with one of 32.
    y += 32 - 24;
    reset_ = lib::newGameButton(gg_, localize("Reset"),
                                [this](lib::GameButton&) {
                                    gg_.toolkit.sounds().Play("decide");
                                    allocation_.resetProperties(game_);
                                    refresh();
                                },
                                {.height = 34, .width = 250, .icon = "data/ui/undo.png"});
    content->insert(reset_->group);
    reset_->group->setPosition(-w * 0.42 + 125, y + 27);
    pointsText_ = d.newText(content.get(), {.text = "", .fontSize = 34});
    pointsText_->setPosition(w * 0.2, y + 27);
    refresh();

    lib::ModalDialogBoxOptions o;
    o.bg_alpha = 0.5;
    if (options.centre) o.animationCenter = options.centre;
    o.buttomButtons.push_back(
        {.icon = "data/ui/ok.png", .onSelected = [this, options](lib::GameButton&) { commit(options); }});
    // A fresh link, so the new box is not tied to one from an earlier call.
    box_ = lib::BoxLink{};
    box_.set(
        lib::newModalDialogBox(gg_, content, std::move(o), [this] { gg_.toolkit.sounds().Play("cancel"); }));
    if (gg_.Tutorial) gg_.Tutorial->is("1stLevelUpDialogOpened");
}

// Redraws everything from allocation_ and the game, so it must follow each change to the
// allocation.
void SkillPointDialog::refresh() {
    auto& d = gg_.engine.display();
    for (auto& row : rows_) {
        const auto& s = allocation_.skills[row->type];
        row->value->setText(std::to_string(s.val + s.offset));
        row->value->setScale(s.offset > 0 ? 1.2 : 1);
        row->value->setTextColor(s.offset > 0 ? platform::Color{255, 255, 0, 255}
                                              : platform::Color{255, 255, 255, 255});
        const auto moves = movesOf(row->type);
        const auto preview = nextMoveProgress(moves, s.offset);
        const std::int64_t total = s.val + s.offset;
        row->barText->setText(previewText(total, preview.target));
        const double olive = std::clamp(preview.fraction, 0.0, 1.0);
        // For a stored 12, an offset of 3 and a target of 20, green is 0.6 and olive 0.75, which
        // makes bars of 120 and 150 out of 200. Clamping keeps values beyond the target inside the
        // frame.
        const double green = std::clamp(preview.target > 0 ? s.val / preview.target : 1, 0.0, 1.0);
        row->olive->setVisible(olive > 0);
        // The width stays at least 1 even for an empty bar, which is hidden instead.
        row->olive->setSize(std::max(1.0, 200 * olive), 28);
        // The rectangle is placed by its centre, so half its width keeps the left end at 0: 150
        // wide is centred at 75.
        row->olive->setPosition(100 * olive, 14);
        row->green->setVisible(green > 0);
        row->green->setSize(std::max(1.0, 200 * green), 28);
        row->green->setPosition(100 * green, 14);
        while (row->stars->numChildren() > 0)
            row->stars->child(0)->removeSelf();
        // The empty case must be tested first, since the preview's index then points at no move.
        const auto stars = moves.empty() ? 0 : moves[preview.move].level;
        for (std::int64_t i = 0; i < stars; ++i)
            if (auto star = d.newImageRect(row->stars.get(), "data/ui/slot_icon_star_80x80.png", 30, 30))
                star->setPosition(15 + 30 * static_cast<double>(i), 0);
        if (row->plus) {
            if (allocation_.points > 0)
                row->plus->enable();
            else
                row->plus->disable();
        }
    }
    pointsText_->setText(gg_.Localizer.localize("Pts.") + "  " + std::to_string(allocation_.points) + "/" +
                         std::to_string(allocation_.maxPoints));
    if (allocation_.hasChanges())
        reset_->enable();
    else
        reset_->disable();
}

// Sends the staged points to the game and closes the box. The box closes even if the game refuses
// the change.
void SkillPointDialog::commit(const SkillPointOptions& options) {
    gg_.toolkit.sounds().Play("decide");
    // The difference is zero or negative: with 5 points at the start and 2 left it is -3. The
    // skills are raised only if this is accepted, so no skill grows without its points being
    // taken.
    if (game_.Player_UpdateBonusPoint(allocation_.points - allocation_.maxPoints)) {
        game::StatValues spent;
        for (const auto& [type, s] : allocation_.skills)
            spent[type] = s.offset;
        // These are the increases, not the new totals, and untouched skills are sent as 0.
        game_.Player_UpdateBaseFightingSkills(spent);
    }
    box_.close([this, options] {
        auto after = [this, options] {
            // Read from the game again rather than taken from the allocation, so the callback
            // depends on what was really stored.
            const auto left =
                jf::toInteger(game_.Player_GetPlayerStats(std::string("bonusPoints"))).value_or(0);
            if (left == 0 && options.whenNoMoreBonusPoint) {
                options.whenNoMoreBonusPoint();
                return;
            }
            // The move-unlocked pop-up is the fighter views'; it takes the queue when it is built.
        };
        // When the tutorial answers true, it has been given after and this code leaves the call to
        // it; otherwise after runs here.
        if (!gg_.Tutorial || !gg_.Tutorial->is("1stLevelUpDialogClosed", after)) after();
    });
}

} // namespace pane
