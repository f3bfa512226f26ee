/*
 * Builds and runs the dialog for a won accessory. open finds the glove picture first and gives up
 * without one; build then stacks the details in a hidden group under the glove, draws the frame
 * round them and starts the landing, whose end reveals the group. The callbacks hold weak
 * references and nothing here stores the dialog, so they do nothing once the holders of the
 * returned pointer have let it go.
 */
#include "battle/yougot.h"

#include "game/game.h"
#include "game/jsonfields.h"
#include "game/statnames.h"
#include "lib/formattext.h"
#include "lib/gameglobal.h"
#include "lib/markuptext.h"
#include "profile/accessory.h"
#include "profile/raregloves.h"

namespace battle::yougot {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

namespace {

// Each name is both the key in the booster and the key of its localised label.
constexpr std::array<const char*, 5> kMultipliers{"Business", "Rage", "EXP", "Energy", "Spirit"};

// Stacks centred lines under each other.
struct Column {
    platform::Group& group;
    double y = 0;
    void add(platform::DisplayObject& o, double gap = 8) {
        lib::placeBox(o, ReferencePoint::TopCenter, 0, y);
        // The next object's top: one 30 high placed at 110 moves y to 148 with the default gap.
        y += lib::shownBox(o).height() + gap;
    }
};

} // namespace

void YouGot::build(game::Game& game, const json& baseId, const json& accessory,
                   profile::GlovePicture picture) {
    auto& d = gg_.engine.display();
    const double W = d.contentWidth();
    auto content = d.newGroup();
    glove = picture.image;
    content->insert(glove);
    glove->setScale(0.8);
    // The local box leaves out the glove's own scale, hence the factor: 300 high becomes 240, the
    // glove spans 0 to 240 and the column starts at 250.
    const double gloveH = glove->localBox().height() * 0.8;
    glove->setPosition(0, gloveH / 2);

    info = d.newGroup(content.get());
    info->setVisible(false);
    Column column{*info, gloveH + 10};
    if (auto name = lib::MarkupText::New(gg_, profile::GetAccessoryName(gg_, baseId, accessory),
                                         {.width = 0.7 * W, .fontSize = 30}))
        info->insert(name->group), column.add(*name->group);
    const json booster = accessory.value("booster", json::object());
    auto statLine = [&](std::string_view stat) {
        // A missing stat counts as 0 and gets no line. The text drops the fraction, so 12.7 reads
        // "+12".
        const double points = jf::number(booster, stat).value_or(0);
        if (points <= 0) return;
        auto line = d.newGroup(info.get());
        if (auto path = gg_.UiInfo.icon(stat))
            if (auto icon = d.newImageRect(line.get(), *path, 30, 30)) icon->setPosition(-20, 15);
        auto text = d.newText(
            line.get(), {.text = "+" + std::to_string(static_cast<std::int64_t>(points)), .fontSize = 30});
        lib::placeBox(*text, ReferencePoint::TopLeft, 0, 0);
        column.add(*line);
    };
    for (auto skill : game::FightingSkills)
        statLine(skill);
    for (auto value : game::PhysicalData)
        statLine(value);
    // Multipliers default to 1, which changes nothing, so just those above 1 get a line.
    for (const char* m : kMultipliers)
        if (const double x = jf::number(booster, m).value_or(1); x > 1) {
            auto text =
                d.newText(info.get(), {.text = gg_.Localizer.localize(m) + ":x" + lib::format("{1}", {x}),
                                       .fontSize = 30});
            column.add(*text);
        }
    const auto fpi = game.Player_TestEquipment(accessory);
    auto fpiLine = d.newGroup(info.get());
    if (auto icon = d.newImage(fpiLine.get(), "data/ui/fpi.png")) {
        // Brings the icon to 40 high, so one of 80 is scaled by 0.5; the lower limit of 1 avoids
        // dividing by zero. Icon and text are then both centred on 20, half that height, on either
        // side of x = 0.
        icon->setScale(40 / std::max(1.0, icon->localBox().height()));
        lib::placeBox(*icon, ReferencePoint::CenterRight, -5, 20);
    }
    if (auto text = lib::MarkupText::New(
            gg_, lib::format(gg_.Localizer.localize("A to B"), {fpi.current, fpi.expected}),
            {.fontSize = 30})) {
        fpiLine->insert(text->group);
        lib::placeBox(*text->group, ReferencePoint::CenterLeft, 0, 20);
    }
    column.add(*fpiLine);
    auto self = weak_from_this();
    equip = lib::newGameButton(gg_, gg_.Localizer.localize("Equip"), [self](lib::GameButton&) {
        if (auto s = self.lock()) s->pressEquip();
    });
    info->insert(equip->group);
    lib::placeBox(*equip->group, ReferencePoint::TopCenter, 0, column.y + 10);

    // Its own frame in place of the box's, which stays clear.
    const auto inner = content->localBox();
    auto frame = lib::newGraphicFrame(gg_, inner.width() + 144, inner.height() + 144,
                                      "data/ui/UI_template/reward_box2.png", 336, 276, 100, 100);
    // Index 0 puts the frame behind the glove and the details.
    content->insert(0, frame);
    frame->setPosition(inner.xMin - 72, inner.yMin - 72);
    lib::ModalDialogBoxOptions o;
    o.tintingColor = platform::Color{255, 255, 255, 0};
    o.fixedWidth = inner.width() + 144;
    o.fixedHeight = inner.height() + 144;
    o.onClosed = [self] {
        // The member is emptied before the call, so the callback runs once at most, even if it
        // leads back here.
        if (auto s = self.lock(); s && s->onClosed_) std::exchange(s->onClosed_, {})();
    };
    o.closing = [self] {
        if (auto s = self.lock()) {
            if (s->equip) s->equip->disable();
            s->landing_.cancel();
        }
    };
    box = lib::newModalDialogBox(gg_, content, std::move(o), [self] {
        if (auto s = self.lock()) s->gg_.audio.Play("cancel");
    });
    // The glove lands from ten times its size while the frame opens.
    landing_ = gg_.engine.tweens().from(
        glove, {.xScale = 8, .yScale = 8, .alpha = 0},
        {.time = kLandingMs, .easing = platform::easing::inQuad, .onComplete = [self] {
             if (auto s = self.lock()) s->info->setVisible(true);
         }});
}

void YouGot::pressEquip() {
    // A press during the closing is ignored, so onEquip_ can't run a second time.
    if (!box || box->isAlreadyBeingClosed) return;
    gg_.audio.Play("decide");
    if (onEquip_) onEquip_();
    box->closeSelf();
}

std::shared_ptr<YouGot> open(lib::GameGlobal& gg, game::Game& game, const json& baseId, const json& accessory,
                             std::function<void()> onClosed, std::function<void()> onEquip) {
    // Looked up while onClosed is still here to be called; further down it is moved into the
    // dialog.
    auto picture = profile::getPlayerSpecificGloves(gg, jf::text(accessory, "rarity"));
    if (!picture) {
        if (onClosed) onClosed();
        return nullptr;
    }
    gg.audio.Play("cloud");
    auto dialog = std::make_shared<YouGot>(gg, std::move(onClosed), std::move(onEquip));
    // A step of its own after make_shared, since build takes weak_from_this for its callbacks.
    dialog->build(game, baseId, accessory, std::move(*picture));
    return dialog;
}

} // namespace battle::yougot
