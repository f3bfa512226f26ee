/*
 * Shows the daily bonus box as soon as a game_login_bonus event arrives. open() closes the
 * previous box, has content() lay out a centred column from the event, and starts a frame callback
 * that pulses today's plate. content() stacks the headings and then one block per bonusInfo entry,
 * using rewardDisplay() for the prize and streakStrip() for the row of days, whose pictures come
 * from plateIcon(). The pulse finds its plate through today_, which streakStrip() sets, so the
 * content must be built for there to be a plate to move.
 */
#include "pane/login_bonus.h"

#include "game/jsonfields.h"
#include "lib/gameglobal.h"
#include "lib/markuptext.h"
#include "lib/util.h"
#include "pane/fightmoney.h"
#include "pane/rewardkinds.h"
#include "profile/accessory.h"
#include "profile/raregloves.h"

#include <cmath>

namespace pane {

namespace jf = game::jsonfields;
using nlohmann::json;

namespace {

constexpr platform::Color kYellow{255, 220, 0, 255};
constexpr double kWidth = 536;
// About 33 minutes; after that the plate keeps its last size.
constexpr double kPulseMs = 2000000;

// Counts as "1 straight day", "3 straight days".
std::string countLine(lib::GameGlobal& gg, std::int64_t n, const char* one, const char* many) {
    // Only exactly 1 takes the singular, so 0 reads as "0 straight days".
    return std::to_string(n) + " " + gg.Localizer.localize(n == 1 ? one : many);
}

// Puts the object's left edge at x and its top at y; answers its bottom.
double placeAt(platform::DisplayObject& o, double x, double y) {
    // Moves by the difference between the wanted edge and the measured one, so it works for any
    // anchor: with xMin at -50 and x at 10, the object shifts right by 60.
    const auto b = o.contentBounds();
    o.setPosition(o.x() + x - b.xMin, o.y() + y - b.yMin);
    return y + b.height();
}

void scaleToHeight(platform::DisplayObject& o, double height) {
    // The scale is set outright, not multiplied, so the object should still be at scale 1. An
    // empty object has no height and is left alone, which avoids a division by zero.
    const double h = o.contentBounds().height();
    if (h > 0) o.setScale(height / h, height / h);
}

} // namespace

// Maps a streak onto a repeating cycle counted from 1. With a length of 7, day 7 gives 7 rather
// than 0, day 8 gives 1 and day 10 gives 3. The answer 0 means no position, for no streak or no
// cycle.
std::int64_t streakPosition(std::int64_t daysInRow, std::int64_t cycleLength) {
    if (daysInRow <= 0 || cycleLength <= 0) return 0;
    const std::int64_t c = daysInRow % cycleLength;
    return c == 0 ? cycleLength : c;
}

double todayPlateScale(double t) {
    return 1.25 + 0.1 * std::sin(3.141592 * t / 700);
}

// characterId is kept as a function and asked only when a glove's name is built, so the name
// follows the character current at that time.
LoginBonus::LoginBonus(lib::GameGlobal& gg, std::function<json()> characterId)
    : gg_(gg), characterId_(std::move(characterId)),
      event_(gg.engine.events().subscribe("game_login_bonus", [this](const json& e) { open(e); })) {}

void LoginBonus::open(const json& event) {
    gg_.audio.Play("bonus");
    last_.close();
    last_ = lib::BoxLink{};
    // Zero point of the pulse, taken anew for each box.
    builtAtMs_ = gg_.engine.clock().nowMs();
    auto body = content(event);
    frames_ = gg_.engine.onEnterFrame([this](double) {
        // today_ does not keep the plate alive; once the box's content is gone, the lock fails and
        // the callback does nothing.
        auto plate = today_.lock();
        const double t = gg_.engine.clock().nowMs() - builtAtMs_;
        if (!plate || t > kPulseMs) return;
        plate->setScale(todayPlateScale(t));
    });
    openReportBox(gg_, body, last_);
}

std::shared_ptr<platform::Group> LoginBonus::content(const json& event) {
    auto& d = gg_.engine.display();
    auto group = d.newGroup();
    // x = 0 is the middle of the column, so its left edge lies at -268.
    const double left = -kWidth / 2;
    const std::int64_t daysPlay = jf::integerOr(event, "nDaysPlay", 0);
    const std::int64_t daysInRow = jf::integerOr(event, "nDaysInRow", 0);
    // Centres the text on x = 0 with its top at y and answers its bottom, which becomes the top of
    // the next line.
    auto centred = [&](std::shared_ptr<platform::Text> t, double y) {
        const auto b = t->contentBounds();
        t->setPosition(t->x() - (b.xMin + b.xMax) / 2, t->y() + y - b.yMin);
        return y + b.height();
    };
    double y = centred(
        d.newEmbossedText(group.get(),
                          {.text = gg_.Localizer.localize("Daily Bonus"), .fontSize = 48, .color = kYellow}),
        0);
    y = centred(
        d.newText(group.get(), {.text = countLine(gg_, daysPlay, "total day", "total days"), .fontSize = 42}),
        y);
    y = centred(d.newText(group.get(), {.text = countLine(gg_, daysInRow, "straight day", "straight days"),
                                        .fontSize = 42}),
                y);
    auto note = d.newText(
        group.get(),
        {.text = gg_.Localizer.localize("Notification_Daily_Bonus"), .width = kWidth, .fontSize = 38});
    y = placeAt(*note, left, y) + 32;
    const json& reward = jf::member(event, "reward");
    for (const json& info : jf::member(event, "bonusInfo")) {
        const std::string reason = jf::text(info, "reason").value_or("");
        auto display = rewardDisplay(info, reward);
        group->insert(display);
        // A streak reward shows the strip of days in place of a text label, with the prize below
        // it, indented by 16.
        if (reason == "straight day" || reason == "straight days") {
            auto strip = streakStrip(daysInRow);
            group->insert(strip);
            y = placeAt(*strip, left, y) + 32;
            y = placeAt(*display, left + 16, y);
        } else {
            auto label = d.newText(group.get(), {.text = std::to_string(jf::integerOr(info, "days", 0)) +
                                                         " " + gg_.Localizer.localize(reason) + ":",
                                                 .fontSize = 38});
            const bool glove = jf::text(info, "type") == "glove";
            // A prize beside its label leaves the label 80% of the column less the prize and a
            // gap: with a prize 150 wide, 428.8 - 166 = 262.8. A wider label is squeezed
            // horizontally. The test for room above 0 keeps the scale from becoming zero or
            // negative.
            const double room = 0.8 * kWidth - (display->contentBounds().width() + 16);
            if (!glove && label->contentBounds().width() > room && room > 0)
                label->setXScale(room / label->contentBounds().width());
            const double bottom = placeAt(*label, left, y);
            // A glove goes on a line of its own under the label, since its name may take up to 400
            // of the width; this is why its label is not squeezed.
            if (glove) {
                y = placeAt(*display, left, bottom + 8);
            } else {
                // Read after the label has been squeezed and placed, so the prize follows its
                // final right edge.
                const double right = label->contentBounds().xMax + 16;
                // The prize can be taller than the label, so the next block starts below whichever
                // reaches lower.
                y = std::max(bottom, placeAt(*display, right, y));
            }
        }
        y += 16;
    }
    return group;
}

std::shared_ptr<platform::Group> LoginBonus::streakStrip(std::int64_t daysInRow) {
    auto& d = gg_.engine.display();
    auto strip = d.newGroup();
    const json& cycle = jf::member(gg_.gameValues, "DailyBonus_StraightBonusInfo");
    // Without an array in the game values the length is 0, and the strip consists of its header
    // alone.
    const auto length = cycle.is_array() ? static_cast<std::int64_t>(cycle.size()) : 0;
    const std::int64_t today = streakPosition(daysInRow, length);
    auto header =
        d.newText(strip.get(),
                  {.text = countLine(gg_, daysInRow, "straight day", "straight days") + ":", .fontSize = 42});
    // Plates are positioned by their centre: 32 is the gap under the header and 35 half of a
    // plate's height.
    const double top = placeAt(*header, 0, 0) + 32 + 35;
    std::shared_ptr<platform::Group> front;
    for (std::int64_t i = 1; i <= length; ++i) {
        auto plateGroup = d.newGroup(strip.get());
        auto plate = d.newImageRect(plateGroup.get(), "data/ui/bonus_plate.png", 100, 70);
        auto icon = plateIcon(jf::text(cycle[static_cast<std::size_t>(i - 1)], "icon").value_or(""));
        plateGroup->insert(icon);
        scaleToHeight(*icon, 60);
        // Greys the plate and the images directly inside the icon group, which is where
        // plateIcon() puts them.
        const auto tint = [&](double iconGrey, double plateGrey) {
            if (plate) plate->setFillColor({plateGrey, plateGrey, plateGrey, 255});
            for (const auto& child : icon->children())
                if (auto* image = dynamic_cast<platform::Image*>(child.get()))
                    image->setFillColor({iconGrey, iconGrey, iconGrey, 255});
        };
        // Days already passed are slightly dimmed and ticked, days to come have their icon
        // darkened almost to black, and today keeps its full colours. With today at 0, all plates
        // count as still to come.
        if (i < today) {
            tint(180, 160);
            if (auto tick = d.newImage(plateGroup.get(), "data/ui/ok.png"))
                tick->setScale(48.0 / std::max(1, tick->naturalSize().height));
        } else if (i > today) {
            tint(16, 160);
        } else {
            front = plateGroup;
        }
        // Plates are 100 wide and 108 apart, so 8 remains between them: the centres lie at 50,
        // 158, 266 and so on.
        plateGroup->setPosition(50 + 108 * static_cast<double>(i - 1), top);
    }
    if (front) {
        // At 1.5 today's plate is 150 wide and overlaps its neighbours, so it has to be drawn
        // above them. This is larger than the pulse ever makes it, so the width measured below
        // leaves room for the pulse.
        front->toFront();
        front->setScale(1.5);
        today_ = front;
    }
    // Seven plates are wider than the dialog's column: the strip shrinks to fit it.
    if (const double w = strip->contentBounds().width(); w > kWidth) strip->setScale(kWidth / w);
    return strip;
}

// Images are placed around the group's origin, and those added later are drawn over the earlier
// ones. An image that cannot be loaded is left out.
std::shared_ptr<platform::Group> LoginBonus::plateIcon(const std::string& key) {
    auto& d = gg_.engine.display();
    auto g = d.newGroup();
    auto add = [&](const std::string& path, double x, double y, double degrees) {
        if (auto image = d.newImage(g.get(), path)) {
            image->setPosition(x, y);
            image->setRotation(degrees);
        }
    };
    const std::string money = *rewardKindImage("dollar", true);
    if (key == "dollar2") {
        add(money, 20, -12, 0);
        add(money, 0, 0, 0);
    } else if (key == "drink") {
        add(*rewardKindImage("spiritDrink", true), -24, 4, -30);
        add("data/ui/stamina_drink.png", 24, 4, 30);
        // Added last, so it stands upright in front of the two tilted to either side.
        add(*rewardKindImage("rageDrink", true), 0, 0, 0);
    } else {
        add(*rewardKindImage(key, true), 0, 0, 0);
    }
    return g;
}

std::shared_ptr<platform::Group> LoginBonus::rewardDisplay(const json& info, const json& reward) {
    auto& d = gg_.engine.display();
    auto g = d.newGroup();
    const std::string type = jf::text(info, "type").value_or("");
    std::shared_ptr<platform::Text> text;
    // Left edge of the text; it stays 0 when there is no picture, so the text then starts at the
    // edge.
    double x = 0;
    if (type == "glove") {
        const json& accessory = jf::member(reward, "accessory");
        if (auto glove = profile::getPlayerSpecificGloves(gg_, jf::text(accessory, "rarity"))) {
            g->insert(glove->image);
            scaleToHeight(*glove->image, 60);
            placeAt(*glove->image, 0, 0);
            x = glove->image->contentBounds().xMax + 8;
        }
        text = d.newText(g.get(),
                         {.text = profile::GetAccessoryName(gg_, characterId_(), accessory), .fontSize = 48});
        // A name 500 wide is squeezed to 0.8 so that it ends at 400.
        if (text->contentBounds().width() > 400) text->setXScale(400 / text->contentBounds().width());
    } else {
        if (auto image = d.newImage(g.get(), *rewardKindImage(type, true))) {
            scaleToHeight(*image, 60);
            placeAt(*image, 0, 0);
            x = image->contentBounds().xMax + 8;
        }
        const double amount = jf::numberOr(info, "amount", 0);
        text = d.newEmbossedText(g.get(),
                                 {.text = "x" + lib::FormatNumberWithCommaForMoney(gg_.Localizer, amount),
                                  .fontSize = 48,
                                  .color = kYellow});
    }
    const auto b = text->contentBounds();
    // Centres the text vertically on 30, the middle of the 60-high picture, with its left edge at
    // x.
    text->setPosition(text->x() + x - b.xMin, text->y() + 30 - (b.yMin + b.yMax) / 2);
    return g;
}

} // namespace pane
