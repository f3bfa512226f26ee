/*
 * Opens a modal report on money and training once enough time has passed since the last end time.
 * arm waits for a "playerUpdated" event, check compares the times, and openDialog builds the
 * sections, their list and the dialog. While it is open, a timer refreshes the sections and shows
 * or hides their rows as content comes and goes. The sections, the list and the pushed list target
 * last until stop, which releases them.
 */
#include "profile/fighterreport.h"

#include "game/game.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/tableView2.h"
#include "lib/util.h"
#include "profile/charactericon.h"
#include "profile/training.h"
#include "profile/viewfit.h"

#include <algorithm>
#include <cstdio>

namespace profile {

using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

// kMaskH is kListH plus 32 and kBoxH is kListH plus 64, so a change of the list height has to be
// carried over to both.
constexpr double kSpacerH = 60, kListH = 700, kBoxH = 764, kMaskH = 732, kFrameSize = 132, kIconSize = 100;
constexpr double kRowH = 44, kBarW = 300, kBarH = 33;
constexpr platform::Color kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255}, kClear{0, 0, 0, 0};
constexpr platform::Color kBarFrame{100, 100, 255, 255};

// A stat missing from the map counts as 0.
std::int64_t valueOf(const game::StatValues& values, const std::string& stat) {
    const auto it = values.find(stat);
    return it == values.end() ? 0 : it->second;
}

} // namespace

// Without an end time no report is due. The last second of the period counts: with an end at 1000
// and a period of 14400, the report is due from 15400 on.
bool reportDue(std::optional<std::int64_t> lastEnded, std::int64_t now, std::int64_t period) {
    return lastEnded && now - *lastEnded >= period;
}

// Adds just the plus sign; a minus has to be in formatted already. 250 becomes "+250" in white,
// "-250" stays as it is in red, and 0 is white without a sign.
SignedText signedText(std::int64_t value, const std::string& formatted) {
    if (value > 0) return {"+" + formatted, kWhite};
    return {formatted, value < 0 ? kRed : kWhite};
}

// A list row: the section's content on a transparent background 30 pixels taller, its own width 0.8 W.
struct FighterReport::Section {
    explicit Section(lib::GameGlobal& gg)
        : gg(gg), d(gg.engine.display()), w(0.8 * d.contentWidth()), group(d.newGroup()),
          content(d.newGroup(group.get())) {
        // Half of the 30 pixels that fitBackground adds, which leaves 15 above and 15 below the
        // content.
        content->setPosition(0, 15);
    }
    virtual ~Section() = default;
    // True when having content changed since the last refresh.
    virtual bool timer() { return false; }
    // Sections that do not override this, such as the title and the spacers, keep their rows
    // throughout.
    virtual bool enabled() const { return true; }

    // A heading text and the line 5 pixels under it; gives the line's lower edge.
    double heading(const std::string& key, double size, double lineLength) {
        auto t = d.newText(content.get(), {.text = gg.Localizer.localize(key), .fontSize = size});
        lib::placeBox(*t, ReferencePoint::TopLeft, 0, 0);
        // With a text 46 high the line runs from 51 to 54, and 54 is returned.
        const double y = t->height() + 5;
        d.newRect(content.get(), 0, y, lineLength, 3)->setFillColor(kWhite);
        return y + 3;
    }
    // Has to run again whenever the content's height changes, as the clear rectangle gives the row
    // its size: content 100 high makes a row of 130. The new rectangle is created last and so must
    // be sent behind the content.
    void fitBackground() {
        if (background) background->removeSelf();
        background = d.newRect(group.get(), 0, 0, w, lib::shownBox(*content).height() + 30);
        background->setFillColor(kClear);
        background->toBack();
    }

    // The declaration order matters, since members are initialised in it: w, group and content are
    // built from d, and content goes into group.
    lib::GameGlobal& gg;
    platform::Display& d;
    const double w;
    std::shared_ptr<Group> group, content;
    std::shared_ptr<platform::Rect> background;
};

namespace {

using Section = FighterReport::Section;

std::shared_ptr<Section> spacer(lib::GameGlobal& gg) {
    auto s = std::make_shared<Section>(gg);
    // Drawn straight into the group, without content or margin, so the row is exactly kSpacerH
    // high.
    s->d.newRect(s->group.get(), 0, 0, s->w, kSpacerH)->setFillColor(kClear);
    return s;
}

std::shared_ptr<Section> titleSection(lib::GameGlobal& gg) {
    auto s = std::make_shared<Section>(gg);
    const double lineBottom = s->heading("FighterReport", 50, s->w);
    if (auto stamp = s->d.newImage(s->content.get(), "data/ui/approved.png")) {
        stamp->setScale(0.9, 0.9);
        // The heading line is 3 thick, so 1.5 above its lower edge is its middle, where the stamp
        // is centred.
        lib::placeBox(*stamp, ReferencePoint::CenterRight, s->w, lineBottom - 1.5);
    }
    s->fitBackground();
    return s;
}

// The fighter's icon, the player's name and the span from the last end time to now.
class IdentitySection final : public Section {
public:
    IdentitySection(lib::GameGlobal& gg, game::Game& game) : Section(gg) {
        auto frame = lib::newGraphicFrame(gg, kFrameSize, kFrameSize,
                                          "data/ui/UI_template/bottom_red_box.png", 168, 130, 32, 32);
        content->insert(frame);
        const json team = game.Player_GetPlayerStats("team");
        // The icon is that of the first team member; without a team the frame stays empty.
        if (team.is_array() && !team.empty())
            if (auto icon = FighterIcon::New(gg, content.get(), game::AppearanceData::fromJson(team[0]))) {
                fitInto(*icon->group, kIconSize, kIconSize);
                lib::placeBox(*icon->group, ReferencePoint::Center, kFrameSize / 2, kFrameSize / 2);
            }
        const json name = game.Player_GetPlayerStats("name");
        auto nameText = d.newText(content.get(),
                                  {.text = name.is_string() ? name.get<std::string>() : "", .fontSize = 40});
        lib::placeBox(*nameText, ReferencePoint::TopLeft, kFrameSize + 10, 0);
        period_ = d.newGroup(content.get());
        const auto last = game.GetLastEndedTime();
        from_ =
            d.newText(period_.get(), {.text = last ? gg.gtimer.GetFormattedTime(*last) : "", .fontSize = 30});
        lib::placeBox(*from_, ReferencePoint::TopLeft, 0, 0);
        dash_ = d.newText(period_.get(), {.text = "-", .fontSize = 30});
        lib::placeBox(*dash_, ReferencePoint::TopLeft, 10, from_->height());
        to_ = d.newText(period_.get(), {.text = "", .fontSize = 30});
        // The time is filled in at once so that fitBackground measures the finished content; later
        // times come through timer.
        showNow(gg.gtimer.GetCurrentTime());
        fitBackground();
    }
    bool timer() override {
        // The answer may arrive after the section is gone, so lifetime_ guards the callback. The
        // result is false because this section's row stays in place.
        gg.gtimer.GetCurrentTime_Safe(lifetime_.guard([this](std::int64_t now) { showNow(now); }));
        return false;
    }

private:
    void showNow(std::int64_t now) {
        to_->setText(gg.gtimer.GetFormattedTime(now));
        lib::placeBox(*to_, ReferencePoint::TopLeft, 10 + dash_->width() + 10,
                      dash_->y() - dash_->height() / 2);
        // The scale is reset before measuring, or an earlier squeeze would distort the new one. A
        // period 500 wide with room for 400 gets 0.8, and it is placed after that because scaling
        // changes its box.
        period_->setXScale(1);
        const double room = w - kFrameSize - 10;
        if (lib::shownBox(*period_).width() > room)
            period_->setXScale(room / lib::shownBox(*period_).width());
        lib::placeBox(*period_, ReferencePoint::TopLeft, kFrameSize + 10, 50);
    }

    std::shared_ptr<Group> period_;
    std::shared_ptr<platform::Text> from_, dash_, to_;
    lib::Lifetime lifetime_;
};

// Income, upkeep and their difference; the section has content while the difference is not 0.
class MoneySection final : public Section {
public:
    MoneySection(lib::GameGlobal& gg, game::Game& game) : Section(gg), game_(game) {
        const double top = heading("Dollar", 40, 0.5 * d.contentWidth()) + 5;
        auto& loc = gg.Localizer;
        amountRow_ = d.newGroup(content.get());
        money_ = d.newImage(amountRow_.get(), "data/ui/money.png");
        if (money_) {
            // Scales the picture to a height of 50, so one 100 high gets 0.5.
            const double s = 50.0 / std::max(1, money_->naturalSize().height);
            money_->setScale(s, s);
        }
        net_ = d.newText(amountRow_.get(), {.text = "0", .fontSize = 40});
        amountRow_->setY(top);
        detail_ = d.newGroup(content.get());
        // The empty strings at positions 1 and 3 are the slots that timer fills with the amounts,
        // so the order here must match those indices.
        for (const std::string& text : {"(" + loc.localize("Income") + ":", std::string(),
                                        "/" + loc.localize("Upkeep") + ":", std::string(), std::string(")")})
            parts_.push_back(d.newText(detail_.get(), {.text = text, .fontSize = 30}));
        // Fills in the amounts and sets hasContent_, which openDialog asks for through enabled
        // right after construction.
        timer();
    }
    bool timer() override {
        const auto report = game_.Player_GetMoneyReport();
        auto& loc = gg.Localizer;
        parts_[1]->setText(lib::FormatNumberWithCommaForMoney(loc, static_cast<double>(report.income)));
        parts_[3]->setText(lib::FormatNumberWithCommaForMoney(loc, static_cast<double>(report.expenditure)));
        const std::int64_t net = report.income - report.expenditure;
        const auto shown = signedText(net, lib::FormatNumberWithCommaForMoney(loc, static_cast<double>(net)));
        net_->setText(shown.text);
        net_->setTextColor(shown.color);
        layOut();
        const bool had = hasContent_;
        // Only a step to or from 0 counts as a change: from 100 to 200 the row stays as it is,
        // from 200 to 0 it has to go.
        hasContent_ = net != 0;
        return had != hasContent_;
    }
    bool enabled() const override { return hasContent_; }

private:
    // Works leftwards from the right edge, as the money picture's place depends on the width of
    // the net amount. It must run after each change of the texts.
    void layOut() {
        double right = w;
        lib::placeBox(*net_, ReferencePoint::CenterRight, right, 25);
        if (money_)
            lib::placeBox(*money_, ReferencePoint::CenterRight, net_->x() - net_->width() / 2 - 10, 25);
        double x = 0;
        for (const auto& part : parts_) {
            lib::placeBox(*part, ReferencePoint::TopLeft, x, 0);
            x += lib::shownBox(*part).width();
        }
        // The parts are laid out from x 0 first; their group can then be aligned by its full
        // width, 5 below the amount row.
        lib::placeBox(*detail_, ReferencePoint::TopRight, right, lib::shownBox(*amountRow_).yMax + 5);
        fitBackground();
    }

    game::Game& game_;
    std::shared_ptr<Group> amountRow_, detail_;
    std::shared_ptr<platform::Image> money_;
    std::shared_ptr<platform::Text> net_;
    std::vector<std::shared_ptr<platform::Text>> parts_;
    bool hasContent_ = false;
};

// The physical values changed by training, each with its change, a bar and the current value
// against the limit. The rows are made once and then shown, hidden and moved by timer.
class TrainingSection final : public Section {
public:
    TrainingSection(lib::GameGlobal& gg, game::Game& game) : Section(gg), game_(game) {
        headingBottom_ = heading("Training", 40, 0.5 * d.contentWidth());
        const auto data = game.Player_GetCurrentTrainingData();
        const auto& start = data.startingForThisPeriod;
        // The name line is created here or not at all; timer can rewrite or remove it. nameText
        // needs the trainingID tested here.
        if (start.trainingID && (data.trainingState == game::TrainingState::Active ||
                                 data.trainingState == game::TrainingState::Rest)) {
            nameLine_ = d.newText(content.get(), {.text = nameText(data), .fontSize = 30});
        }
        for (const auto name : game::PhysicalData) {
            Row row;
            row.stat = std::string(name);
            row.group = d.newGroup(content.get());
            if (auto icon = d.newImage(row.group.get(), gg.UiInfo.icon(row.stat).value_or(""))) {
                fitInto(*icon, kRowH - 4, kRowH - 4);
                lib::placeBox(*icon, ReferencePoint::Center, 40, kRowH / 2);
            }
            row.change = d.newText(row.group.get(), {.text = "0", .fontSize = 40});
            row.bar = ValueBar::New(gg, row.stat, kBarW, kBarH);
            row.group->insert(row.bar->group);
            row.bar->group->setAlpha(0.75);
            row.bar->group->setPosition(200, (kRowH - kBarH) / 2);
            // Created after the bar so that its outline lies over it; the numbers follow and lie
            // over both.
            auto frame = d.newRect(row.group.get(), 200, (kRowH - kBarH) / 2, kBarW, kBarH);
            frame->setFillColor(kClear);
            frame->setStrokeColor(kBarFrame);
            frame->setStrokeWidth(2);
            row.numbers = d.newEmbossedText(row.group.get(), {.text = "", .fontSize = 30});
            rows_.push_back(std::move(row));
        }
        timer();
    }
    bool timer() override {
        const auto data = game_.Player_GetCurrentTrainingData();
        const auto& start = data.startingForThisPeriod;
        // An active training keeps its text, a resting one is marked as finished, and in other
        // states the line goes. The pointer is reset so that the layout below leaves no room for
        // it.
        if (nameLine_ && data.trainingState != game::TrainingState::Active) {
            if (data.trainingState == game::TrainingState::Rest && start.trainingID) {
                nameLine_->setText(nameText(data));
            } else {
                nameLine_->removeSelf();
                nameLine_.reset();
            }
        }
        // Rows are shown just for a period that began in active or passive training.
        const bool counted = start.trainingState == game::TrainingState::Active ||
                             start.trainingState == game::TrainingState::Passive;
        const json values = data.toJson();
        double y = headingBottom_ + 5;
        int lines = 0;
        if (nameLine_) {
            lib::placeBox(*nameLine_, ReferencePoint::TopRight, w, y);
            y += nameLine_->height() + 5;
            ++lines;
        }
        for (auto& row : rows_) {
            const std::int64_t current = valueOf(data.current, row.stat);
            const auto was = start.stats.find(row.stat);
            // A stat without a starting value is compared with itself and gives 0. A start of 120
            // and a current value of 135 give "+15".
            const std::int64_t change = current - (was == start.stats.end() ? current : was->second.current);
            // A stat with a training rate is shown even before its value has moved.
            const bool shown = counted && (change != 0 || valueOf(data.trainingRate, row.stat) != 0);
            row.group->setVisible(shown);
            // Hidden rows do not advance y, so the next shown row closes up.
            if (!shown) continue;
            const auto text = signedText(change, std::to_string(change));
            row.change->setText(text.text);
            row.change->setTextColor(text.color);
            lib::placeBox(*row.change, ReferencePoint::CenterLeft, 100, kRowH / 2);
            const std::int64_t limit = valueOf(data.limit, row.stat);
            // A limit of 0 or less is passed to the bar as 1.
            row.bar->update(values, static_cast<double>(std::max<std::int64_t>(limit, 1)),
                            static_cast<double>(std::max<std::int64_t>(limit, 1)));
            // The text is rewritten only when a number differs; the starting values of -1 make an
            // ordinary first pass write it.
            if (current != row.shownCurrent || limit != row.shownLimit) {
                row.shownCurrent = current;
                row.shownLimit = limit;
                // Two 64-bit numbers of at most 20 characters, the slash and the closing zero need
                // 42.
                char buf[48];
                std::snprintf(buf, sizeof buf, "%lld/%lld", static_cast<long long>(current),
                              static_cast<long long>(limit));
                row.numbers->setText(buf);
            }
            lib::placeBox(*row.numbers, ReferencePoint::CenterRight, 200 + kBarW - 8, kRowH / 2);
            row.group->setY(y);
            y += kRowH;
            ++lines;
        }
        // The height depends on the count of lines alone, so one row replacing another needs no
        // new background. lines_ starts at -1, which makes the constructor's call fit the
        // background even with no lines.
        if (lines == lines_) return false;
        lines_ = lines;
        fitBackground();
        return true;
    }
    // The name line counts too, so a training without changed values still keeps the section.
    bool enabled() const override { return lines_ > 0; }

private:
    struct Row {
        std::string stat;
        std::shared_ptr<Group> group;
        std::shared_ptr<platform::Text> change, numbers;
        std::shared_ptr<ValueBar> bar;
        std::int64_t shownCurrent = -1, shownLimit = -1;
    };
    // The trainingID must be set, as it is read without a test.
    std::string nameText(const game::TrainingData& data) {
        std::string text = gg.Localizer.localize(*data.startingForThisPeriod.trainingID);
        if (data.trainingState == game::TrainingState::Rest)
            text += "(" + gg.Localizer.localize("Finished") + ")";
        return text;
    }

    game::Game& game_;
    double headingBottom_ = 0;
    std::shared_ptr<platform::Text> nameLine_;
    std::vector<Row> rows_;
    int lines_ = -1;
};

} // namespace

FighterReport::FighterReport(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

// A report still open gives back its list target here.
FighterReport::~FighterReport() {
    stop();
}

// The subscription lives in armed_, so arming again replaces the one before.
void FighterReport::arm() {
    armed_ = gg_.engine.events().subscribe("playerUpdated", [this](const json&) { check(); });
}

void FighterReport::check() {
    // Dropping the subscription first makes this one check per arm.
    armed_ = {};
    const auto last = game_.GetLastEndedTime();
    if (!last) return;
    // The time may be delivered later, so lifetime_ guards the callback against a destroyed
    // report. Without a configured period 14400 applies.
    gg_.gtimer.GetCurrentTime_Safe(lifetime_.guard([this, last](std::int64_t now) {
        if (reportDue(last, now, jf::integerOr(gg_.gameValues, "FighterReportPeriod", 14400))) openDialog();
    }));
}

void FighterReport::openDialog() {
    // Several checks may be waiting for the time at once; the first to find a report due opens it.
    if (open_) return;
    // These two are built first because their constructors find out whether there is anything to
    // tell. With neither enabled the function returns before the list target is pushed, so nothing
    // has to be undone.
    auto money = std::make_shared<MoneySection>(gg_, game_);
    auto training = std::make_shared<TrainingSection>(gg_, game_);
    if (!money->enabled() && !training->enabled()) return;
    // The order here is the order on screen. Each list item is an index into sections_, and
    // refresh relies on row i belonging to section i.
    sections_ = {spacer(gg_), titleSection(gg_), std::make_shared<IdentitySection>(gg_, game_),
                 money,       training,          spacer(gg_)};
    json items = json::array();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        items.push_back(i);
    auto& d = gg_.engine.display();
    // Over a screen with a list of its own.
    lib::tableView2::push_currentTarget2(gg_);
    open_ = true;
    list_ = lib::tableView2::newList(
        gg_, {.data = items,
              .callback = [this](const json& i, lib::ListView&) -> std::optional<lib::RowContent> {
                  return lib::RowContent{.object = sections_[i.get<std::size_t>()]->group};
              },
              .bottom = kListH});
    for (std::size_t i = 0; i < sections_.size(); ++i)
        if (!sections_[i]->enabled()) list_->rows()[i]->hide();
    list_->updatePositions(false);
    auto window = d.newGroup();
    // The clear rectangle gives the window its full width and height even when the rows are
    // shorter.
    d.newRect(window.get(), 0, 0, sections_.front()->w, kListH)->setFillColor(kClear);
    window->insert(list_->group);
    const double width = window->contentWidth();
    if (window->setMask("data/ui/shop_mask.png")) {
        // The scales are worked out for a mask 128 by 128: a window 608 wide gives 640 / 128 = 5
        // across. The mask reaches 16 beyond the list on each side.
        window->setMaskScale((width + 32) / 128, kMaskH / 128);
        window->setMaskPosition(width / 2, kListH / 2);
    }
    lib::ModalDialogBoxOptions o;
    o.fixedWidth = 0.9 * d.contentWidth();
    o.fixedHeight = kBoxH;
    o.bg_alpha = 0.5;
    o.bPerformGCWhenClosed = true;
    o.content = {.referencePoint = ReferencePoint::TopCenter, .dx = 0, .dy = -350};
    // A report closed by a return may end after the next one opened.
    o.onClosed = lifetime_.guard([this, generation = ++generation_] {
        // The number is captured when the report opens: if report 1 finishes closing after report
        // 2 has opened, 1 differs from 2 and the new report keeps running.
        if (generation == generation_) stop();
    });
    box_ = lib::BoxLink{};
    box_.set(lib::newModalDialogBox(gg_, window, std::move(o)));
    refresh_ = gg_.engine.timers().performWithDelay(
        1000, [this] { refresh(); }, 0);
    // The check that the return arms may open the next report while this one is still closing.
    resumed_ = gg_.engine.events().subscribe("applicationResumed", [this](const json&) {
        // The link is copied because a report opened in the meantime puts its own box into box_.
        // stop comes before close so that open_ is already false when the next check runs.
        const auto closing = box_;
        stop();
        closing.close();
    });
}

// The sections after one whose content came or went wait for the next second.
void FighterReport::refresh() {
    for (const auto& section : sections_) {
        if (!section->timer()) continue;
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            if (sections_[i]->enabled())
                list_->rows()[i]->show();
            else
                list_->rows()[i]->hide();
        }
        // Positions are worked out after all rows have been shown or hidden, since they depend on
        // which ones are visible.
        list_->updatePositions(false);
        return;
    }
}

void FighterReport::stop() {
    // The closing dialog, the resume handler and the destructor can all come here for one report.
    // The test makes the later calls do nothing, so the single push in openDialog is matched by a
    // single pop.
    if (!open_) return;
    open_ = false;
    refresh_.cancel();
    resumed_ = {};
    // The list goes before the sections, because its row callback reads sections_ and its rows
    // show their groups.
    list_.reset();
    sections_.clear();
    lib::tableView2::pop_currentTarget2(gg_);
}

} // namespace profile
