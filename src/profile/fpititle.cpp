/*
 * Turns a rank into a picture path, shows that picture, and supplies a tap handler for rank views.
 * RankTitleView::New registers the tap if one is wanted and then calls update, which looks up the
 * path in the view's own table and swaps the image. Handler and view share one focused flag,
 * through which the view reports a tap under way.
 */
#include "profile/fpititle.h"

#include "game/jsonfields.h"

namespace profile {

using platform::TouchPhase;

std::optional<std::string> rankTitlePicture(const nlohmann::json& titleTable, std::int64_t rankIndex) {
    // Ranks count from 1 and rows from 0: with 30 rows, ranks 1 to 30 read rows 0 to 29, while 0
    // and 31 give no path.
    if (!titleTable.is_array() || rankIndex < 1 || rankIndex > static_cast<std::int64_t>(titleTable.size()))
        return std::nullopt;
    const auto file = game::jsonfields::text(titleTable[rankIndex - 1], "file");
    if (!file) return std::nullopt;
    return "data/image/rank/" + *file + ".png";
}

platform::TouchListener tapListener(lib::GameGlobal& gg, std::weak_ptr<platform::DisplayObject> object,
                                    std::shared_ptr<bool> focused, std::function<void()> onTouch) {
    return [&gg, object, focused, onTouch](const platform::TouchEvent& e) {
        // The pointer is weak because the object holds this listener, and a shared one would keep
        // both alive.
        auto self = object.lock();
        if (!self) return true;
        auto& input = gg.engine.input();
        auto letGo = [&] {
            input.clearFocus(e.id);
            *focused = false;
        };
        switch (e.phase) {
        case TouchPhase::Began:
            input.setFocus(self, e.id);
            *focused = true;
            break;
        case TouchPhase::Moved:
            // Leaving the object ends the tap for good: moving back does not set the flag again.
            if (*focused && !self->contentBounds().contains({e.x, e.y})) letGo();
            break;
        case TouchPhase::Ended:
            if (*focused) {
                // Focus and flag are released before onTouch, so whatever it does starts with the
                // tap finished.
                letGo();
                if (onTouch) onTouch();
            }
            break;
        case TouchPhase::Cancelled: letGo(); break;
        }
        return true;
    };
}

std::shared_ptr<RankTitleView> RankTitleView::New(lib::GameGlobal& gg, nlohmann::json titleTable,
                                                  std::int64_t rankIndex, std::function<void()> onTouch) {
    auto view = std::make_shared<RankTitleView>(gg, std::move(titleTable));
    view->group = gg.engine.display().newGroup();
    view->group->attach(view);
    if (onTouch)
        view->group->addTouchListener(tapListener(gg, view->group, view->focused_, std::move(onTouch)));
    view->update(rankIndex);
    return view;
}

void RankTitleView::update(std::int64_t index) {
    if (index == title) return;
    title = index;
    // The pointer is cleared along with the old picture, so a rank without a path leaves image
    // null.
    if (image) std::exchange(image, nullptr)->removeSelf();
    const auto path = rankTitlePicture(table_, index);
    if (path) image = gg_.engine.display().newImage(group.get(), *path);
    // Without a path the name uses the row index: rank 40 prints rank_39.png.
    if (!image)
        gg_.console.print((path ? path->substr(0, path->size() - 4) : "rank_" + std::to_string(index - 1)) +
                          ".png is missing");
}

} // namespace profile
