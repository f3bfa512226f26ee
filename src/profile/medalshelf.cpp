/*
 * Shows a player's trophies on shelves in a scrolling dialog. The rows of the trophy table are
 * grouped by shelf and sorted by value, and the list builds a row for a shelf when its callback
 * asks for one. A row draws the received trophies in their slots and hands the images, with the
 * table rows they stand for, to a touch handler that opens a trophy's detail dialog. Those two
 * lists must stay parallel, since the handler finds the row by the image's index.
 */
#include "profile/medalshelf.h"

#include "game/jsonfields.h"
#include "lib/tableView2.h"

#include <algorithm>

namespace profile::medalshelf {

namespace jf = game::jsonfields;
using nlohmann::json;
using platform::ReferencePoint;

namespace {

// A large trophy standing on the board reaches up to y = 50. Of the 50 pixels from the board's top
// down, the board itself takes 10.
constexpr double kPanelHeight = kLarge + 100;
constexpr double kBoardTop = kLarge + 50;
constexpr platform::Color kGrey{180, 180, 180, 255};
constexpr double kListHeight = 780;

double valueOf(const json& row) {
    return jf::numberOr(row, "value", 0);
}

bool inside(const platform::DisplayObject& object, double x, double y) {
    const auto box = object.contentBounds();
    return x >= box.xMin && x <= box.xMax && y >= box.yMin && y <= box.yMax;
}

// Passes a row's touches to its trophies: a touch that begins on one and ends on it, never leaving it,
// opens its detail.
struct TrophyTouches {
    lib::GameGlobal& gg;
    // Weak pointers, so the handler does not keep images alive. An image that is gone is never
    // hit, which also ends a press on it.
    std::vector<std::weak_ptr<platform::Image>> trophies;
    std::vector<json> rows;
    int pressed = -1;
    void operator()(const platform::TouchEvent& e) {
        auto hit = [&](int i) {
            auto t = trophies[i].lock();
            return t && inside(*t, e.x, e.y);
        };
        if (e.phase == platform::TouchPhase::Began) {
            pressed = -1;
            for (int i = 0; i < static_cast<int>(trophies.size()); ++i)
                if (hit(i)) pressed = i;
        } else if (pressed >= 0 && !hit(pressed)) {
            pressed = -1;
        } else if (pressed >= 0 && e.phase == platform::TouchPhase::Ended) {
            openDetail(gg, rows[pressed]);
            pressed = -1;
        }
    }
};

} // namespace

std::vector<Shelf> shelves(const json& displayRows) {
    std::vector<Shelf> out;
    if (!displayRows.is_array()) return out;
    for (const auto& row : displayRows) {
        const std::string name = jf::text(row, "shelf").value_or("");
        auto it = std::find_if(out.begin(), out.end(), [&](const Shelf& s) { return s.name == name; });
        // Shelves keep the order in which the table first names them, and rows without a shelf
        // name share one with an empty name. insert returns a fresh iterator, as growing the
        // vector invalidates the old ones.
        if (it == out.end()) it = out.insert(out.end(), Shelf{name, {}});
        it->rows.push_back(row);
    }
    // Ascending by value, a missing value counting as 0, so the last row is the shelf's highest,
    // which newShelfRow draws large.
    for (auto& s : out)
        std::stable_sort(s.rows.begin(), s.rows.end(),
                         [](const json& a, const json& b) { return valueOf(a) < valueOf(b); });
    return out;
}

double slotX(int n, int i) {
    constexpr double W = kShelfWidth, S = kSmall, L = kLarge;
    // The test comes down to W / n <= (L + S) / 2. Were W 600, S 100 and L 200, shelves of four or
    // more would be crowded: the large trophy sits flush right at 200 and the small ones run from
    // -250 in steps of 133. Three would be spread evenly at -150, 0 and 150.
    if (n > 1 && -W / 2 + W - L / 2 <= -W / 2 + (n - 1) * W / n + S / 2)
        return i == n ? W / 2 - L / 2 : -W / 2 + S / 2 + (i - 1) * (W - L) / (n - 1);
    return -W / 2 + i * W / (n + 1);
}

bool isReceived(const json& player, const std::string& id) {
    const json& entry = jf::member(jf::member(jf::member(player, "achievements"), "trophies"), id);
    return jf::flag(entry, "received").value_or(false);
}

ShelfRow newShelfRow(lib::GameGlobal& gg, const Shelf& shelf, const json& player) {
    auto& d = gg.engine.display();
    ShelfRow r;
    r.group = d.newGroup();
    d.newRect(r.group.get(), -kShelfWidth / 2, 0, kShelfWidth, kPanelHeight)->setFillColor({0, 0, 0, 255});
    d.newRect(r.group.get(), -kShelfWidth / 2, kBoardTop, kShelfWidth, 10)->setFillColor(kGrey);
    const int n = static_cast<int>(shelf.rows.size());
    int received = 0;
    for (int i = 1; i <= n; ++i) {
        const json& row = shelf.rows[i - 1];
        // A trophy not yet received leaves its slot empty; the others do not move up, because
        // slotX counts all rows of the shelf.
        if (!isReceived(player, jf::text(row, "id").value_or(""))) continue;
        // Counted before the picture is loaded, so the label is right even when an image is
        // missing.
        ++received;
        const std::string path = "data/ui/trophies/" + jf::text(row, "icon").value_or("");
        const double size = i == n ? kLarge : kSmall;
        auto icon = d.newImageRect(r.group.get(), path, size, size);
        if (!icon) {
            gg.console.print("not found " + path);
            continue;
        }
        lib::placeBox(*icon, ReferencePoint::BottomCenter, slotX(n, i), kBoardTop);
        r.trophies.push_back(icon);
        r.drawnRows.push_back(row);
    }
    auto plate = d.newRect(r.group.get(), -kShelfWidth / 2, 30, 250, 35);
    plate->setFillColor(kGrey);
    r.label = d.newText(r.group.get(),
                        {.text = shelf.name + " " + std::to_string(received) + "/" + std::to_string(n),
                         .fontSize = 30,
                         .color = {0, 0, 0, 255}});
    // The middle of the plate, 47.5; dividing by 2 as an integer would give 47.
    lib::placeBox(*r.label, ReferencePoint::CenterLeft, -kShelfWidth / 2 + 10, 30 + 35 / 2.0);
    return r;
}

std::shared_ptr<lib::ModalDialogBox> openDetail(lib::GameGlobal& gg, const json& displayRow) {
    auto& d = gg.engine.display();
    auto content = d.newGroup();
    if (auto icon = d.newImageRect(content.get(),
                                   "data/ui/trophies/" + jf::text(displayRow, "icon").value_or(""), 100, 100))
        lib::placeBox(*icon, ReferencePoint::CenterRight, -10, 0);
    auto column = d.newGroup(content.get());
    auto name =
        d.newText(column.get(),
                  {.text = gg.Localizer.localize(jf::text(displayRow, "name").value_or("")), .fontSize = 52});
    auto text = d.newText(
        column.get(),
        {.text = gg.Localizer.localize(jf::text(displayRow, "description").value_or("")), .fontSize = 32});
    for (auto* t : {name.get(), text.get()})
        if (t->width() > 450) t->setXScale(450 / t->width());
    lib::placeBox(*name, ReferencePoint::TopLeft, 0, 0);
    lib::placeBox(*text, ReferencePoint::TopLeft, 0, lib::shownBox(*name).yMax + 4);
    lib::placeBox(*column, ReferencePoint::CenterLeft, 10, 0);
    return lib::newModalDialogBox(gg, content);
}

std::shared_ptr<lib::ModalDialogBox> New(lib::GameGlobal& gg, const json& player) {
    auto& d = gg.engine.display();
    // Without a readable table there are no shelves and the dialog shows an empty list.
    const auto all = shelves(gg.json.loadDefault(kTrophyTable).value_or(json::array()));
    json indices = json::array();
    for (std::size_t i = 0; i < all.size(); ++i)
        indices.push_back(i);
    auto content = d.newGroup();
    auto title = d.newText(content.get(), {.text = gg.Localizer.localize("Medals"), .fontSize = 60});
    // A list that a screen under the dialog scrolls comes back when the dialog has gone.
    lib::tableView2::push_currentTarget2(gg);
    auto list = lib::tableView2::newList(
        gg,
        {.data = indices,
         .callback = [&gg, all, player](const json& item, lib::ListView&) -> std::optional<lib::RowContent> {
             ShelfRow row = newShelfRow(gg, all.at(item.get<std::size_t>()), player);
             // A row is drawn around its centre, from minus to plus half the shelf width; the
             // shift puts its left edge at 0, in line with the mask.
             row.group->setX(kShelfWidth / 2);
             TrophyTouches touches{gg, {}, row.drawnRows};
             for (const auto& t : row.trophies)
                 touches.trophies.push_back(t);
             lib::RowContent c;
             c.object = row.group;
             c.subtouch = touches;
             return c;
         },
         .bottom = kListHeight});
    auto window = d.newGroup(content.get());
    window->insert(list->group);
    if (window->setMask("data/ui/shop_mask.png")) {
        const auto info = d.images().info("data/ui/shop_mask.png", platform::BaseDirectory::Resource);
        // The mask is stretched to 32 pixels more than the shelf width and 40 more than the list
        // height; the check keeps a size of 0 out of the division.
        if (info && info->width > 0 && info->height > 0)
            window->setMaskScale((kShelfWidth + 32) / info->width, (kListHeight + 40) / info->height);
        window->setMaskPosition(kShelfWidth / 2, kListHeight / 2);
    }
    lib::placeBox(*title, ReferencePoint::BottomCenter, kShelfWidth / 2, -10);
    lib::ModalDialogBoxOptions o;
    o.fixedHeight = 880;
    // Undoes the push above, so the two must stay paired.
    o.onClosed = [&gg] { lib::tableView2::pop_currentTarget2(gg); };
    return lib::newModalDialogBox(gg, content, std::move(o));
}

} // namespace profile::medalshelf
