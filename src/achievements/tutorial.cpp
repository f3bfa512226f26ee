/*
 * Shows three modal boxes in a row: a message, a column of what levels unlock, and two menu tiles.
 * Each box is opened by the closing of the one before it, and onDone is moved from closure to
 * closure until the last box takes it. Every box comes from openStep, while unlockLevels reads the
 * levels from the game's achievement data. gg and game are captured by reference and must outlive
 * the whole chain.
 */
#include "achievements/tutorial.h"

#include "game/jsonfields.h"
#include "lib/markuptext.h"
#include "lib/ui.h"
#include "profile/tips.h"

#include <algorithm>

namespace achievements {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::Group;
using platform::ReferencePoint;

namespace {

constexpr const char* kBadge = "data/ui/unlocked_v2.png";

// Wraps at 80 percent of the content width and sits at the top centre of parent. A text that
// yields no markup adds nothing, and the callers then build from the top, since they measure the
// group with bottomOf.
std::shared_ptr<Group> message(lib::GameGlobal& gg, Group& parent, const char* key) {
    auto m = lib::MarkupText::New(gg, gg.Localizer.localize(key),
                                  {.width = 0.8 * gg.engine.display().contentWidth(), .fontSize = 40});
    if (!m) return nullptr;
    parent.insert(m->group);
    lib::placeBox(*m->group, ReferencePoint::TopCenter, 0, 0);
    return m->group;
}

double bottomOf(const Group& group) {
    // An empty group counts as ending at 0, so its bounds are not asked for.
    return group.numChildren() ? group.contentBounds().yMax : 0;
}

// One box of the chain: the content, OK at the right, and next once it has closed.
void openStep(lib::GameGlobal& gg, std::shared_ptr<Group> content, std::function<void()> next) {
    auto& d = gg.engine.display();
    // The OK handler is written before the box exists, so it reaches the box through this link,
    // which is filled at the end.
    lib::BoxLink box;
    lib::ModalDialogBoxOptions o;
    o.fixedWidth = d.contentWidth() - 40;
    // Measured here, so the content must be complete when it is handed in: 300 high gives a box of
    // 380.
    o.fixedHeight = content->contentBounds().height() + 80;
    o.bDisableCancelButton = true;
    o.buttomButtons = {{.icon = "data/ui/ok.png",
                        .onSelected =
                            [&gg, box](lib::GameButton&) {
                                // A press while the box is already closing, or after it has gone,
                                // is ignored, so the sound and the close happen once.
                                if (auto b = box.get(); !b || b->isAlreadyBeingClosed) return;
                                gg.audio.Play("decide");
                                box.close();
                            },
                        .align = "right"}};
    o.onClosed = std::move(next);
    box.set(lib::newModalDialogBox(gg, std::move(content), std::move(o)));
}

// A row of the unlock column: the level labels, then the picture with the NEW badge on its upper right.
std::shared_ptr<Group> unlockRow(lib::GameGlobal& gg, game::Game& game, const std::string& id,
                                 std::shared_ptr<Group> picture, double maxPictureWidth) {
    auto& d = gg.engine.display();
    auto row = d.newGroup();
    double x = 0;
    // Each label moves x on by its width and 10. An unlock without levels has no labels, and its
    // picture moves left to 10.
    for (const auto& level : unlockLevels(game, id)) {
        auto label = d.newText(row.get(), {.text = "Lv." + level, .fontSize = 40});
        lib::placeBox(*label, ReferencePoint::CenterLeft, x, 0);
        x += label->width() + 10;
    }
    row->insert(picture);
    const double w = picture->contentBounds().width();
    // The picture gets what the labels leave and is only ever shrunk: of 440, labels taking 120
    // leave 320, so a picture 400 wide is scaled by 0.8. When nothing is left it keeps its size.
    if (const double room = maxPictureWidth - x; w > room && room > 0) picture->setScale(room / w);
    lib::placeBox(*picture, ReferencePoint::CenterLeft, x + 10, 0);
    if (auto badge = lib::newBadge(gg, kBadge)) {
        row->insert(badge);
        // Read after the picture was scaled and placed, so the badge follows its shown edge.
        const auto box = lib::shownBox(*picture);
        const auto b = lib::shownBox(*badge);
        badge->setPosition(box.xMax - b.width() / 2, box.yMin - b.height() / 2);
    }
    return row;
}

void dialog3(lib::GameGlobal& gg, std::function<void()> onDone) {
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    message(gg, *content, "Endof1stTutorial3");
    const double y = bottomOf(*content) + 10;
    auto quest = profile::tips::newMenuTile(gg, "data/ui/quest.png", gg.Localizer.localize("QUEST"), true);
    auto battle = profile::tips::newMenuTile(gg, "data/ui/battle.png", gg.Localizer.localize("BATTLE"), true);
    content->insert(quest->group);
    content->insert(battle->group);
    // One tile ends 25 left of the centre and the other begins 25 right of it, a gap of 50 under
    // the message.
    lib::placeBox(*quest->group, ReferencePoint::TopRight, -25, y);
    lib::placeBox(*battle->group, ReferencePoint::TopLeft, 25, y);
    openStep(gg, content, std::move(onDone));
}

void dialog2(lib::GameGlobal& gg, game::Game& game, std::function<void()> onDone) {
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    message(gg, *content, "Endof1stTutorial2");
    // Taken before the column is added, so it measures the message alone.
    const double textBottom = bottomOf(*content);
    auto column = d.newGroup(content.get());
    const double room = d.contentWidth() - 200;
    auto tile = [&](const char* icon, const char* caption) {
        auto t = profile::tips::newMenuTile(gg, icon, gg.Localizer.localize(caption), true);
        return t->group;
    };
    const std::shared_ptr<Group> rows[] = {
        unlockRow(gg, game, "TrainingScreenUnlock", tile("data/ui/training.png", "TRAINING"), room),
        unlockRow(gg, game, "BusinessScreenUnlock", tile("data/ui/business.png", "BUSINESS"), room),
        unlockRow(gg, game, "ChampionshipUnlock", profile::tips::newChampionshipBanner(gg, false), room)};
    // y carries the lower edge of the last piece placed, arrow or row. Arrows go between rows
    // only, and when the arrow's picture is missing the next row follows directly.
    double y = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (i > 0) {
            if (auto arrow = d.newImage(column.get(), "data/ui/arrow_2.png")) {
                arrow->setRotation(190);
                arrow->setScale(0.6);
                lib::placeBox(*arrow, ReferencePoint::TopCenter, 0, y);
                y = lib::shownBox(*arrow).yMax;
            }
        }
        column->insert(rows[i]);
        lib::placeBox(*rows[i], ReferencePoint::TopCenter, 0, y);
        y = lib::shownBox(*rows[i]).yMax;
    }
    // Message and column together may fill 80 percent of the height. With a limit of 1000 and the
    // text ending at 150, a column 1200 high is scaled by 840 / 1200 = 0.7. The message keeps its
    // size.
    const double limit = 0.8 * d.actualContentHeight();
    if (const double h = column->contentBounds().height(); textBottom + 10 + h > limit && h > 0)
        column->setScale((limit - textBottom - 10) / h);
    // Placed after scaling, because its box changes with the scale.
    lib::placeBox(*column, ReferencePoint::TopCenter, 0, textBottom + 10);
    // mutable lets the closure move onDone on, which suits a step that runs once.
    openStep(gg, content, [&gg, onDone = std::move(onDone)]() mutable { dialog3(gg, std::move(onDone)); });
}

} // namespace

std::vector<std::string> unlockLevels(game::Game& game, const std::string& unlockId) {
    // A clause with operand ["level", 10] adds "10", and a string value is taken without quotes.
    // Order and repeats are kept; an unknown id gives an empty list.
    std::vector<std::string> levels;
    const auto info = game.Player_GetAchievementInfo(unlockId);
    if (!info) return levels;
    for (const auto& group : jf::member(*info, "condition"))
        for (const auto& clause : group) {
            const json& operand = jf::member(clause, "operand");
            if (operand.is_array() && operand.size() >= 2 && operand[0] == "level")
                levels.push_back(operand[1].is_string() ? operand[1].get<std::string>() : operand[1].dump());
        }
    return levels;
}

// Returns once the first box is open; the other two follow as the player closes them.
void showTutorial(lib::GameGlobal& gg, game::Game& game, std::function<void()> onDone) {
    auto content = gg.engine.display().newGroup();
    message(gg, *content, "Endof1stTutorial1");
    openStep(gg, content,
             [&gg, &game, onDone = std::move(onDone)]() mutable { dialog2(gg, game, std::move(onDone)); });
}

} // namespace achievements
