/*
 * Turns a finished championship's prize package into a reward box and, once the box is dismissed,
 * walks the player through what follows from it. The loose prize bundles are first gathered into
 * lists and sums, from which the scrolling window's rows are laid out. Pressing OK closes the box
 * and starts a chain of steps, each passing control to the next through a dialog callback:
 * processing, promotion, apprentice, next package. The last step opens the next package with the
 * same completion callback, so a queue of championships runs as one sequence and the callback
 * fires at its end.
 */
#include "matchmaking/finalresult.h"

#include "game/apprentice.h"
#include "game/jsonfields.h"
#include "lib/ui.h"
#include "matchmaking/championship.h"
#include "profile/gottrophy.h"
#include "profile/rankup.h"

namespace matchmaking::finalresult {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;

// Anything but an array gives an empty result, and bundles that aren't objects are skipped. Equal
// keys add up across bundles: [{"gold": 100}, {"gold": 50, "glove": x}] gives one glove and a gold
// sum of 150. Values that are neither numbers nor one of the two special kinds are dropped.
Gathered gather(const json& prizes) {
    Gathered g;
    if (!prizes.is_array()) return g;
    for (const auto& bundle : prizes) {
        if (!bundle.is_object()) continue;
        for (const auto& [key, value] : bundle.items()) {
            if (key == "rankItem" && value.is_string())
                g.rankItems.push_back(value.get<std::string>());
            else if (key == "glove")
                g.gloves.push_back(value);
            else if (value.is_number())
                g.sums[key] += value.get<double>();
        }
    }
    return g;
}

// Full slots matter for "new" alone; an "upgrade" succeeds even then. Any other word skips the
// recruiting.
Recruit recruitOf(const std::string& isNewApprentice, bool slotsFull) {
    if (isNewApprentice == "new") return slotsFull ? Recruit::AskForSpace : Recruit::Success;
    if (isNewApprentice == "upgrade") return Recruit::Success;
    return Recruit::Skip;
}

namespace {

constexpr double kWindowH = 520;

struct Built {
    std::shared_ptr<Group> content;
    std::vector<std::shared_ptr<profile::GotRankItemRow>> rankRows;
};

// The invisible rectangle gives the group a height, since an empty group would take up no room in
// the window.
std::shared_ptr<Group> spacer(lib::GameGlobal& gg, double h) {
    auto g = gg.engine.display().newGroup();
    gg.engine.display().newRect(g.get(), 0, 0, 1, h)->setFillColor({0, 0, 0, 0});
    return g;
}

std::shared_ptr<Group> resultBlock(lib::GameGlobal& gg, const json& info) {
    auto& d = gg.engine.display();
    auto g = d.newGroup();
    std::shared_ptr<platform::Image> icon;
    if (auto file = jf::text(info, "icon")) icon = d.newImage(g.get(), "data/ui/league_icons/" + *file);
    // Stands in both when the package names no icon and when the named image gave none.
    if (!icon) icon = d.newImage(g.get(), "data/ui/trophies/boxing_champion_blue.png");
    if (icon) {
        const auto n = icon->naturalSize();
        // Fits the longer side to 120 and keeps the proportions: 240 x 160 gets the scale 0.5 and
        // shows as 120 x 80. The inner 1 keeps an image of size zero from dividing by zero.
        const double s = 120.0 / std::max(1, std::max(n.width, n.height));
        icon->setScale(s, s);
        icon->setPosition(70, 70);
    }
    auto rank = d.newText(g.get(), {.text = gg.Localizer.localize("Rank") + ":", .fontSize = 30});
    lib::placeBox(*rank, ReferencePoint::CenterLeft, 150, 40);
    auto place = d.newText(g.get(), {.text = std::to_string(jf::integerOr(info, "rank", 0)) + "/" +
                                             std::to_string(jf::integerOr(info, "num_people", 0)),
                                     .font = platform::kSystemFontBold,
                                     .fontSize = 40,
                                     .color = {255, 220, 0, 255}});
    // Placed from the label's measured right edge, so a longer translation pushes the figures
    // along instead of running under them.
    lib::placeBox(*place, ReferencePoint::CenterLeft, lib::shownBox(*rank).xMax + 12, 40);
    auto score = d.newText(
        g.get(), {.text = std::to_string(jf::integerOr(info, "score", 0)) + gg.Localizer.localize("pts."),
                  .fontSize = 32});
    lib::placeBox(*score, ReferencePoint::CenterLeft, 150, 96);
    return g;
}

// Only builds the view; nothing is paid here. The order in which items are pushed is their order
// in the window. The rank rows are also returned on their own, because open has to start and stop
// their animation.
Built build(Env& env, const game::ChampionshipPrizePackage& package) {
    auto& gg = env.gg;
    auto& d = gg.engine.display();
    Built b;
    std::vector<std::shared_ptr<Group>> items{spacer(gg, 10)};
    auto name = d.newGroup();
    auto title = d.newText(name.get(), {.text = jf::text(package.info, "name").value_or(""), .fontSize = 36});
    lib::placeBox(*title, ReferencePoint::TopCenter, kWidth / 2, 4);
    auto line = championship::rule(gg, kWidth);
    name->insert(line);
    line->setY(lib::shownBox(*title).yMax + 8);
    items.push_back(name);
    items.push_back(resultBlock(gg, package.info));
    auto heading = d.newGroup();
    auto under = lib::newTextWithUnderbar(gg, heading.get(), gg.Localizer.localize("Earned Prize"), 30);
    lib::placeBox(*under, ReferencePoint::TopCenter, kWidth / 2, 8);
    items.push_back(heading);
    const Gathered g = gather(package.prizes);
    // A rank item for which no row can be made is left out of both lists.
    for (const auto& id : g.rankItems)
        if (auto row = profile::newGotTrophy(gg, env.game, id, kWidth)) {
            b.rankRows.push_back(row);
            items.push_back(row->group);
        }
    for (const auto& apprentice : package.apprentices) {
        auto view = championship::apprenticeView(gg, env.game, apprentice);
        view->setX(kWidth / 2);
        items.push_back(view);
    }
    for (const auto& glove : g.gloves)
        items.push_back(championship::gloveLine(gg, env.game, glove, kWidth));
    // The map yields the sums in key order, not bundle order, and a key without a display row is
    // not shown.
    for (const auto& [key, sum] : g.sums)
        if (const auto* row = championship::prizeAmount(key))
            items.push_back(championship::amountLine(gg, *row, sum, kWidth, true));
    items.push_back(spacer(gg, 10));

    b.content = d.newGroup();
    auto head = d.newEmbossedText(
        b.content.get(),
        {.text = gg.Localizer.localize("Final Result"), .fontSize = 44, .color = {255, 220, 0, 255}});
    // The content's origin is the middle of the window: the window's top left corner lies at -224,
    // -260, and the heading's lower edge at -268, 8 above it.
    lib::placeBox(*head, ReferencePoint::BottomCenter, 0, -kWindowH / 2 - 8);
    auto window = championship::itemWindow(gg, items, kWidth, kWindowH);
    b.content->insert(window);
    window->setPosition(-kWidth / 2, -kWindowH / 2);
    return b;
}

// The steps after OK, each handing on to the next.
struct Chain : std::enable_shared_from_this<Chain> {
    Env env;
    game::ChampionshipPrizePackage package;
    std::function<void()> onDone;

    // The steps call shared_from_this, so a Chain must be owned by a shared_ptr, as in open. The
    // callbacks hold that pointer and keep the chain alive while a dialog waits for the player.
    Chain(Env e, game::ChampionshipPrizePackage p, std::function<void()> done)
        : env(std::move(e)), package(std::move(p)), onDone(std::move(done)) {}

    void run() {
        // Comes before the rank-up query, so that the query reads the state the processing leaves
        // behind.
        if (package.processed) package.processed();
        auto self = shared_from_this();
        if (const auto rankUp = env.game.Player_GetRankUpInfo())
            return profile::rankup::open(env.gg, env.game, *rankUp, [self] { self->apprentice(); });
        apprentice();
    }

    // Counted afresh at each call, because the removal list can free a slot between two calls.
    bool slotsFull() const {
        const auto st = env.game.Player_GetApprenticesFriendsStats();
        return st.nApprentices >= st.nMaxApprentices;
    }

    void apprentice() {
        // Without dialogs the recruiting is passed over, but the chain must still go on to the
        // remaining steps.
        if (package.apprentices.empty() || !env.dialogs) return following();
        const json a = package.apprentices[0];
        auto self = shared_from_this();
        auto next = [self] { self->following(); };
        auto success = [self, a, next] {
            self->env.dialogs->openRecruitSuccess(a, {{"apprentice", a}}, next);
        };
        auto fail = [self, a, next] { self->env.dialogs->openRecruitFail(a, next); };
        // Asked before following runs processApprentice, so the answer describes the state ahead
        // of that step.
        const auto isNew = env.game.Player_isNewApprentice(game::MakeApprentice(a, env.gg.gameValues));
        switch (recruitOf(isNew, slotsFull())) {
        case Recruit::Skip: return following();
        case Recruit::Success: return success();
        case Recruit::AskForSpace:
            // NO leads straight to the fail dialog. YES opens the removal list, and the slots are
            // counted again when it is left: with 5 of 5 still taken the recruit fails, with 4 of
            // 5 it succeeds. Both dialogs continue with following.
            env.dialogs->openNeedSpace(
                [self, a, success, fail] {
                    self->env.dialogs->openRemovalList(
                        self->env.game.Apprentice_GetFPI(a),
                        [self, success, fail] { self->slotsFull() ? fail() : success(); });
                },
                fail);
        }
    }

    void following() {
        if (package.processApprentice) package.processApprentice();
        // Asked only after this package's last step. A further package takes over onDone, which is
        // therefore not called here as well; an unset next counts as an empty queue.
        if (auto more = env.next ? env.next() : std::nullopt) {
            open(env, std::move(*more), onDone);
            return;
        }
        if (onDone) onDone();
    }
};

} // namespace

std::shared_ptr<profile::RewardBox> open(Env env, game::ChampionshipPrizePackage package,
                                         std::function<void()> onDone) {
    // Refers to the context itself, not to a part of env, so it stays usable after env is moved
    // into the chain below.
    auto& gg = env.gg;
    auto built = build(env, package);
    // The channel is stopped and turned down to a quarter before the sound starts on it.
    gg.engine.audio().stop(2);
    gg.engine.audio().setVolume(2, 0.25);
    gg.audio.Play("bonus", platform::PlayOptions{.channel = 2});
    auto chain = std::make_shared<Chain>(std::move(env), std::move(package), std::move(onDone));
    // The OK callback needs the box, which exists only once RewardBox::open has returned, so it
    // reads this link, filled in afterwards. The link is weak so that the box doesn't keep itself
    // alive through its own callback.
    auto link = std::make_shared<std::weak_ptr<profile::RewardBox>>();
    auto rows = built.rankRows;
    auto box = profile::RewardBox::open(
        gg, built.content,
        [rows] {
            for (auto& r : rows)
                r->startAnimation();
        },
        [&gg, link, chain, rows](lib::GameButton&) {
            auto box = link->lock();
            // A second press during closing is ignored; otherwise the chain could run twice.
            if (!box || box->isAlreadyBeingClosed) return;
            gg.toolkit.sounds().Play("decide");
            box->closeSelf([chain, rows] {
                for (auto& r : rows)
                    r->stopAnimation();
                chain->run();
            });
        });
    *link = box;
    return box;
}

} // namespace matchmaking::finalresult
