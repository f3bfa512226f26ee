/*
 * Picks the trophies the player has received out of the trophy table, sorts them by value and lays
 * their icons out in a row. The finished row gets a StripTouch as its listener, which follows a
 * touch from press to release and opens the medal shelf with its own copy of the player record.
 */
#include "profile/trophies.h"

#include "game/jsonfields.h"
#include "profile/medalshelf.h"

#include <algorithm>

namespace profile::trophies {

namespace jf = game::jsonfields;
using nlohmann::json;

namespace {

// Dims while pressed; a touch that ends on the strip opens the shelf.
struct StripTouch {
    lib::GameGlobal& gg;
    // Weak because the strip holds this listener; a strong pointer would keep the two alive
    // through each other.
    std::weak_ptr<platform::Group> strip;
    json player;
    bool cancelled = false;
    bool operator()(const platform::TouchEvent& e) {
        auto s = strip.lock();
        if (!s) return false;
        const auto box = s->contentBounds();
        const bool over = e.x >= box.xMin && e.x <= box.xMax && e.y >= box.yMin && e.y <= box.yMax;
        switch (e.phase) {
        case platform::TouchPhase::Began:
            // With the focus, later events of this touch come here even when the finger has left
            // the strip.
            gg.engine.input().setFocus(s, e.id);
            cancelled = false;
            s->setAlpha(0.5);
            break;
        case platform::TouchPhase::Moved:
            // Leaving the strip cancels the touch for good: coming back neither dims it again nor
            // opens the shelf.
            if (!over && !cancelled) {
                cancelled = true;
                s->setAlpha(1);
            }
            break;
        case platform::TouchPhase::Ended:
        case platform::TouchPhase::Cancelled:
            s->setAlpha(1);
            gg.engine.input().clearFocus(e.id);
            if (e.phase == platform::TouchPhase::Ended && !cancelled) medalshelf::New(gg, player);
            break;
        }
        return true;
    }
};

} // namespace

std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const json& player, int maxCount) {
    if (!jf::find(player, "achievements")) return nullptr;
    const json table = gg.json.loadDefault(medalshelf::kTrophyTable).value_or(json::array());
    std::vector<json> received;
    if (table.is_array())
        for (const auto& row : table)
            if (medalshelf::isReceived(player, jf::text(row, "id").value_or(""))) received.push_back(row);
    if (received.empty()) return nullptr;
    // Trophies of equal value keep their table order, and one without a value counts as 0.
    std::stable_sort(received.begin(), received.end(), [](const json& a, const json& b) {
        return jf::numberOr(a, "value", 0) > jf::numberOr(b, "value", 0);
    });
    auto& d = gg.engine.display();
    auto strip = d.newGroup();
    double right = 0;
    for (const auto& row : received) {
        if (auto icon = jf::text(row, "icon"))
            if (auto image = d.newImage(strip.get(), "data/ui/trophies/" + *icon)) {
                // A picture 250 wide gets the scale 0.4; the lower bound of 1 avoids a division by
                // zero.
                image->setScale(100 / std::max(1.0, image->width()));
                lib::placeBox(*image, platform::ReferencePoint::TopLeft, right, 0);
                right += 100;
            }
        // Counted after the row, so one row is handled even for a maxCount of 0. A row without a
        // picture uses up a place but leaves no gap.
        if (--maxCount < 1) break;
    }
    strip->addTouchListener(StripTouch{gg, strip, player});
    return strip;
}

} // namespace profile::trophies
