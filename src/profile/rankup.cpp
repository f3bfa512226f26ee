/*
 * Runs a promotion as a chain of pop-ups, each started by the closing of the one before. A
 * celebration leads to a reward box, and its OK button closes it and asks the game for a further
 * promotion. When there is none, the unlock queues are emptied one pop-up at a time. The caller's
 * continuation is handed along the whole chain and runs once, at its end.
 */
#include "profile/rankup.h"

#include "game/jsonfields.h"
#include "lib/tableView2.h"
#include "lib/ui.h"
#include "profile/businessunlocked.h"
#include "profile/charactericon.h"
#include "profile/fpititle.h"
#include "profile/modeunlocked.h"
#include "profile/moveunlocked.h"
#include "profile/rewarddialogbox.h"
#include "profile/submodeunlocked.h"
#include "profile/trainingunlocked.h"
#include "profile/unlockpopup.h"
#include "profile/viewfit.h"

namespace profile::rankup {

using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;

namespace {

constexpr double kRowW = 400, kWindowH = 600, kTextSize = 40;

std::shared_ptr<Group> spacer(lib::GameGlobal& gg, double h) {
    auto g = gg.engine.display().newGroup();
    gg.engine.display().newRect(g.get(), 0, 0, kRowW, h)->setFillColor({0, 0, 0, 0});
    return g;
}

// A text and what follows it, side by side, centred in a row of the list's width.
std::shared_ptr<Group> line(lib::GameGlobal& gg, const std::string& text,
                            std::shared_ptr<platform::DisplayObject> after = nullptr) {
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    auto t = d.newText(g.get(), {.text = text, .fontSize = kTextSize});
    lib::placeBox(*t, ReferencePoint::CenterLeft, 0, 0);
    if (after) {
        g->insert(after);
        // The second object starts where the text ends, so it must have its final size before it
        // is passed in.
        lib::placeBox(*after, ReferencePoint::CenterLeft, t->width(), 0);
    }
    auto row = d.newGroup();
    // Two units high around y 0, this gives the row the list's full width without making it
    // taller. A text and title 200 wide together then sit centred from 100 to 300.
    d.newRect(row.get(), 0, -1, kRowW, 2)->setFillColor({0, 0, 0, 0});
    row->insert(g);
    lib::placeBox(*g, ReferencePoint::Center, kRowW / 2, 0);
    return row;
}

std::shared_ptr<Group> playerIcon(lib::GameGlobal& gg, game::Game& game) {
    auto& d = gg.engine.display();
    auto row = d.newGroup();
    d.newRect(row.get(), 0, 0, kRowW, 152)->setFillColor({0, 0, 0, 0});
    auto frame =
        lib::newGraphicFrame(gg, 152, 152, "data/ui/UI_template/bottom_red_box.png", 168, 130, 32, 32);
    row->insert(frame);
    frame->setPosition(kRowW / 2 - 76, 0);
    // Only the first member of the team is shown. With no team, or no icon for it, the frame stays
    // empty.
    const json team = game.Player_GetPlayerStats("team");
    if (team.is_array() && !team.empty())
        if (auto icon = FighterIcon::New(gg, row.get(), game::AppearanceData::fromJson(team[0]))) {
            fitInto(*icon->group, 120, 120);
            lib::placeBox(*icon->group, ReferencePoint::Center, kRowW / 2, 76);
        }
    return row;
}

} // namespace

std::shared_ptr<Group> content(lib::GameGlobal& gg, game::Game& game, const game::RankUpInfo& info) {
    auto& d = gg.engine.display();
    auto& loc = gg.Localizer;
    auto title = RankTitleView::New(gg, game.displayTable("ranktitleClient"), info.id);
    // Fitted before line() places it beside the text and centres the pair by their joint width.
    fitInto(*title->group, 150, 100);
    std::vector<std::shared_ptr<Group>> rows = {spacer(gg, 20), playerIcon(gg, game),
                                                line(gg, loc.localize("Promoted to"), title->group),
                                                spacer(gg, 50)};
    // A cap that does not change gets no row.
    if (info.dApprentice != 0)
        rows.push_back(line(gg, loc.localize("Apprentice Cap") + "+" + std::to_string(info.dApprentice)));
    if (info.dFriend != 0)
        rows.push_back(line(gg, loc.localize("Alliance Cap") + "+" + std::to_string(info.dFriend)));
    rows.push_back(spacer(gg, 20));

    json items = json::array();
    // The list's data are just indices into rows, which the callback turns back into the groups
    // built above.
    for (std::size_t i = 0; i < rows.size(); ++i)
        items.push_back(i);
    auto list = lib::tableView2::newList(
        gg, {.data = items,
             .callback = [&gg, rows](const json& i, lib::ListView&) -> std::optional<lib::RowContent> {
                 // The callback keeps its own copy of rows, since the list can ask for a row after
                 // this function has returned.
                 const auto& row = rows[i.get<std::size_t>()];
                 auto g = gg.engine.display().newGroup();
                 gg.engine.display()
                     .newRect(g.get(), 0, 0, kRowW, row->contentHeight() + 20)
                     ->setFillColor({0, 0, 0, 0});
                 g->insert(row);
                 // The background is 20 higher than the row, so this leaves 10 above it and 10
                 // below.
                 lib::placeBox(*row, ReferencePoint::TopLeft, 0, 10);
                 return lib::RowContent{.object = g};
             },
             .bottom = kWindowH});
    auto window = d.newGroup();
    d.newRect(window.get(), 0, 0, 1, kWindowH)->setFillColor({0, 0, 0, 0});
    window->insert(list->group);
    // Measured with the list in place but before masking, because the mask is scaled and centred
    // by this width.
    const double w = window->contentWidth();
    if (window->setMask("data/ui/shop_mask.png")) {
        window->setMaskScale((w + 32) / 128, (kWindowH + 32) / 128);
        window->setMaskPosition(w / 2, kWindowH / 2);
    }
    return window;
}

void open(lib::GameGlobal& gg, game::Game& game, const game::RankUpInfo& info, std::function<void()> onDone) {
    // info is captured by value: the next promotion is passed as a reference into a local
    // optional, which may be gone when the celebration calls back.
    unlockpopup::celebrate(gg, kTimeline, [&gg, &game, info, onDone = std::move(onDone)] {
        // The OK handler exists before its box does, so it finds the box through this slot, filled
        // after RewardBox::open returns.
        auto link = std::make_shared<std::weak_ptr<RewardBox>>();
        // Over a screen with a list of its own.
        lib::tableView2::push_currentTarget2(gg);
        auto box = RewardBox::open(
            gg, content(gg, game, info), [] {},
            [&gg, &game, link, onDone](lib::GameButton&) {
                auto box = link->lock();
                // A second tap during the closing zoom ends here, so the pop and the rest of the
                // chain run once.
                if (!box || box->isAlreadyBeingClosed) return;
                gg.toolkit.sounds().Play("decide");
                box->closeSelf([&gg, &game, onDone] {
                    // Popped before going on, because the next promotion pushes a target of its
                    // own.
                    lib::tableView2::pop_currentTarget2(gg);
                    if (const auto next = game.Player_GetRankUpInfo())
                        open(gg, game, *next, onDone);
                    else
                        DrainUnlockQueues(gg, game, onDone);
                });
            });
        *link = box;
    });
}

void DrainUnlockQueues(lib::GameGlobal& gg, game::Game& game, std::function<void()> onDone) {
    using Opener = void (*)(lib::GameGlobal&, game::Game&, const std::string&, std::function<void()>);
    struct Queue {
        std::optional<std::string> (*next)(game::Game&);
        Opener open;
    };
    // The lambdas capture nothing, so they convert to plain function pointers and the table can be
    // constexpr.
    static constexpr Queue kQueues[] = {
        {[](game::Game& g) { return g.Player_DequeueUnlockedMove(); }, moveunlocked::open},
        {[](game::Game& g) { return g.Player_DequeueUnlockedTraining(); }, trainingunlocked::open},
        {[](game::Game& g) { return g.Player_DequeueUnlockedBusiness(); }, businessunlocked::open},
        {[](game::Game& g) { return g.Player_DequeueUnlockedMode(); }, modeunlocked::open},
        {[](game::Game& g) { return g.Player_DequeueUnlockedSubMode(); }, submodeunlocked::open}};
    // Opens one pop-up for the first queue that yields an id, then starts again from the top when
    // it closes. Moves A and B and a mode M come up as A, B, M, and the fourth call finds nothing
    // and ends the chain. This relies on next taking the id out of its queue; otherwise the same
    // pop-up would return for ever.
    for (const auto& queue : kQueues)
        if (const auto id = queue.next(game)) {
            queue.open(gg, game, *id, [&gg, &game, onDone] { DrainUnlockQueues(gg, game, onDone); });
            return;
        }
    if (onDone) onDone();
}

} // namespace profile::rankup
