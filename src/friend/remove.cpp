/*
 * Lists the effects of a dismissal line by line and asks for confirmation. The money lines depend
 * on the bApprentice flag, and the upkeep lines also need an upkeep value, while the skill lines
 * appear for whatever character is passed. Nothing is changed here: the upkeep shown is a forecast
 * from upkeepAfterRemoval, and the dismissal itself is left to onOK.
 */
#include "friend/remove.h"

#include "lib/composetext.h"
#include "lib/ui.h"
#include "lib/util.h"

#include <algorithm>

namespace friends {

namespace {

using nlohmann::json;

// Each name serves twice, as the key into the effective values and as the icon name; the order is
// that of the lines.
const char* const kSkills[] = {"Boxing", "KungFu", "Wrestling", "Jujutsu", "Karate"};

// A missing or non-numeric field counts as 0, and a fraction is cut off.
std::int64_t integer(const json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

} // namespace

// With an expenditure of 900 and an upkeep of 200, an active apprentice leaves 700 and an inactive
// one 900.
std::int64_t upkeepAfterRemoval(std::int64_t expenditure, const json& apprentice, bool active) {
    return active ? expenditure - integer(apprentice, "upkeep") : expenditure;
}

void open(lib::GameGlobal& gg, game::Game& game, const std::string& message, const json& chrInfo,
          std::function<void()> onOK) {
    auto& d = gg.engine.display();
    auto& loc = gg.Localizer;
    auto content = d.newGroup(nullptr);
    double y = 0;
    // Adds one line at y and moves y down by 34. With an icon, 32 wide, the text starts at 40; if
    // the icon has no path or no image, it starts at 0.
    auto line = [&](const std::string& text, platform::Color color, const std::string& icon = {}) {
        double x = 0;
        if (!icon.empty())
            if (auto path = gg.UiInfo.icon(icon)) {
                if (auto img = d.newImageRect(content.get(), *path, 32, 32)) {
                    img->setReferencePoint(platform::ReferencePoint::TopLeft);
                    img->setPosition(0, y);
                    x = 40;
                }
            }
        auto t = d.newText(content.get(), {.text = text, .fontSize = 26, .color = color});
        t->setReferencePoint(platform::ReferencePoint::TopLeft);
        t->setPosition(x, y);
        y += 34;
    };
    auto text = lib::ComposedText::New(gg, message, {.width = 420, .fontSize = 28});
    content->insert(text->group);
    y = text->group->contentHeight() + 12;
    const bool apprentice = chrInfo.value("bApprentice", false);
    const platform::Color white{255, 255, 255, 255}, red{230, 60, 50, 255};
    if (apprentice && chrInfo.contains("upkeep")) {
        const auto upkeep = integer(chrInfo, "upkeep");
        const auto money = [&](std::int64_t v) {
            return lib::FormatNumberWithCommaForMoney(loc, static_cast<double>(v));
        };
        // Shown as a loss: an upkeep of 200 reads -200, and a negative one would read 0 instead of
        // a gain.
        line(loc.localize("Upkeep") + ":" + money(std::min<std::int64_t>(0, -upkeep)), white);
        // The income is shown as it is now; only the upkeep beside it is computed as if the
        // apprentice were gone.
        const auto income = game.Player_GetPlayerStats("income");
        const auto expenditure = game.Player_GetPlayerStats("expenditure");
        const bool active = game.Player_isApprenticeActive(chrInfo.value("uid", json()));
        line("(" + loc.localize("Income") + ":" + money(income.is_number() ? income.get<std::int64_t>() : 0) +
                 "/" + loc.localize("Upkeep") + ":" +
                 money(upkeepAfterRemoval(expenditure.is_number() ? expenditure.get<std::int64_t>() : 0,
                                          chrInfo, active)) +
                 ")",
             white);
    }
    const auto values = game.Apprentice_GetEffectiveValue(chrInfo);
    for (const char* skill : kSkills) {
        const auto it = values.find(skill);
        // A skill without a value gives 0, and the limit at 0 keeps a negative value from showing
        // as a gain.
        line(std::to_string(std::min<std::int64_t>(0, -(it == values.end() ? 0 : it->second))), red, skill);
    }
    if (apprentice)
        line(":+" + lib::FormatNumberWithCommaForMoney(loc,
                                                       static_cast<double>(integer(chrInfo, "sellingPrice"))),
             white, "Money");
    // Filled after the box is made at the end; the button's handler looks the box up through it
    // when pressed.
    auto self = std::make_shared<std::weak_ptr<lib::ModalDialogBox>>();
    auto ok = lib::newGameButton(gg, loc.localize("OK"), [&gg, self, onOK](lib::GameButton&) {
        auto b = self->lock();
        // Repeated taps during closing neither play the sound again nor pass onOK a second time.
        if (!b || b->isAlreadyBeingClosed) return;
        gg.toolkit.sounds().Play("decide");
        b->closeSelf(onOK);
    });
    content->insert(ok->group);
    // The lines start at x = 0, so half of the right edge is the middle of the content. The bounds
    // are read after the button is inserted.
    ok->group->setPosition(content->contentBounds().xMax / 2, y + 12 + ok->buttonHeight() / 2);
    lib::ModalDialogBoxOptions o;
    o.bCloseWithPhysicalButton = true;
    // The closure owns the button until the box closes, then lets go of it; mutable is needed
    // because the reset changes the captured pointer.
    o.onClosed = [ok]() mutable { ok.reset(); };
    *self = lib::newModalDialogBox(gg, content, std::move(o), {});
}

} // namespace friends
