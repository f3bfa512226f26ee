/*
 * Shows the story of an area as far as the player has got, in a scrolling dialog. entries picks
 * the texts by the player's progress, blocks turns each entry into display groups, and open feeds
 * these to a list behind a mask. Long texts are split into one block per page, so an entry can
 * become several rows. The list's target is pushed before the list is made and popped when the
 * dialog has closed; the two calls must stay paired.
 */
#include "quest/questlog.h"

#include "game/jsonfields.h"
#include "lib/composetext.h"
#include "lib/markuptext.h"
#include "lib/tableView.h"
#include "lib/tableView2.h"

namespace quest::questlog {

namespace {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

std::string text(const json& j, const char* key) {
    return jf::text(j, key).value_or("");
}

// The blocks of one entry, each a group with its origin at its top centre.
std::vector<std::shared_ptr<platform::Group>> blocks(lib::GameGlobal& gg, const Entry& e, double width,
                                                     double pageHeight) {
    auto& L = gg.Localizer;
    std::vector<std::shared_ptr<platform::Group>> out;
    // Each block is held by a group whose origin is the block's top centre.
    auto centred = [&gg](const std::shared_ptr<platform::Group>& g) {
        auto holder = gg.engine.display().newGroup();
        holder->insert(g);
        lib::placeBox(*g, ReferencePoint::TopCenter, 0, 0);
        return holder;
    };
    switch (e.kind) {
    case Entry::Kind::Name:
        if (auto m = lib::MarkupText::New(gg, L.localize(e.key), {.width = width, .fontSize = 44}))
            out.push_back(centred(m->group));
        break;
    case Entry::Kind::Paged: {
        // A block per laid-out page: the text is laid out once for each, showing that page alone.
        const lib::MarkupTextOptions o{.width = width, .maxHeight = pageHeight, .fontSize = 26};
        // This layout tells the number of pages and also serves as the block of page 0, so three
        // pages take three layouts in all.
        const auto first = lib::MarkupText::New(gg, L.localize(e.key), o);
        const std::size_t pages = first ? first->page.size() : 0;
        for (std::size_t k = 0; k < pages; ++k) {
            const auto m = k == 0 ? first : lib::MarkupText::New(gg, L.localize(e.key), o);
            // A layout that fails or comes out with another page count ends the entry here, which
            // keeps the index below within the pages.
            if (!m || m->page.size() != pages) break;
            for (std::size_t i = 0; i < pages; ++i)
                m->page[i]->setVisible(i == k);
            out.push_back(centred(m->group));
        }
        break;
    }
    case Entry::Kind::Title: {
        auto g = gg.engine.display().newGroup();
        double y = 0;
        if (auto m =
                lib::MarkupText::New(gg, "<textcolor={255, 214, 40}>" + L.localize(e.key),
                                     {.width = width, .font = platform::kSystemFontBold, .fontSize = 30})) {
            g->insert(m->group);
            lib::placeBox(*m->group, ReferencePoint::TopCenter, 0, 0);
            // The description starts 6 below the title, or at 0 when there is no title.
            y = lib::shownBox(*m->group).yMax + 6;
        }
        if (auto c = lib::ComposedText::New(
                gg, L.localize(e.subKey),
                {.width = width, .fontSize = 22, .anchor = ReferencePoint::TopCenter})) {
            g->insert(c->group);
            c->group->setPosition(0, y);
        }
        out.push_back(centred(g));
        break;
    }
    }
    return out;
}

} // namespace

std::vector<Entry> entries(game::Game& game, const std::string& areaId) {
    std::vector<Entry> out;
    const auto area = game.Quest_GetAreaInfo(areaId);
    // An unknown area gives an empty log, without even a name.
    if (!area) return out;
    out.push_back({Entry::Kind::Name, text(*area, "area_name"), ""});
    out.push_back({Entry::Kind::Paged, text(*area, "opening_text"), ""});
    const auto quests = game.Quest_GetQuestList(areaId);
    for (const auto& q : quests && quests->is_array() ? *quests : json::array()) {
        const std::string id = text(q, "id");
        // The list's own row stands in when the game has no details for the quest.
        const auto info = game.Quest_GetQuestInfo(areaId, id).value_or(q);
        // The log ends at the first unfinished quest, even if later ones are done: with
        // "num_to_finish" 3, two completions stop it. Without that field one completion is enough.
        if (game.Player_GetQuestStats(areaId, id).value_or(0) < jf::integerOr(info, "num_to_finish", 1))
            break;
        out.push_back({Entry::Kind::Title, text(info, "name"), text(info, "description")});
        out.push_back({Entry::Kind::Paged, text(info, "finish text"), ""});
    }
    // Checked apart from the quests, so the tournament part can follow even when the loop above
    // stopped early.
    if (game.Player_GetAreaStats(areaId).value_or(0) > 0) {
        out.push_back(
            {Entry::Kind::Title, text(*area, "tournament_name"), text(*area, "tournament_description")});
        out.push_back({Entry::Kind::Paged, text(*area, "closing_text"), ""});
    }
    return out;
}

std::shared_ptr<lib::ModalDialogBox> open(lib::GameGlobal& gg, game::Game& game, const std::string& areaId,
                                          double cx, double cy) {
    auto& d = gg.engine.display();
    // The window is the visible part of the list. Pages are laid out to 0.9 of it, so that a whole
    // page fits: on a content height of 960, the window is 672 and a page at most 604.8.
    const double width = d.contentWidth() * 0.8, window = d.contentHeight() * 0.7;
    std::vector<std::shared_ptr<platform::Group>> all;
    for (const auto& e : entries(game, areaId))
        for (auto& b : blocks(gg, e, width, window * 0.9))
            all.push_back(std::move(b));
    // The list takes JSON, which cannot hold display groups, so its rows are indices into all. The
    // callback's copy of all keeps the groups alive as long as the list may ask for them.
    json indices = json::array();
    for (std::size_t i = 0; i < all.size(); ++i)
        indices.push_back(i);
    lib::tableView2::push_currentTarget2(gg);
    auto list = lib::tableView2::newList(
        gg, {.data = indices,
             .callback = [all, width](const json& item, lib::ListView&) -> std::optional<lib::RowContent> {
                 auto& block = all.at(item.get<std::size_t>());
                 // A block has its origin at its top centre, so half the width centres it in the
                 // row.
                 block->setX(width / 2);
                 return lib::RowContent{.object = block};
             },
             .bottom = window});
    auto content = d.newGroup();
    auto frame = d.newGroup(content.get());
    frame->insert(list->group);
    if (frame->setMask("data/ui/shop_mask.png")) {
        const auto info = d.images().info("data/ui/shop_mask.png", platform::BaseDirectory::Resource);
        // The mask is stretched to 32 wider and 40 higher than the window: for a width of 512, a
        // mask picture 272 wide gets the scale 2. The size check prevents a division by zero.
        if (info && info->width > 0 && info->height > 0)
            frame->setMaskScale((width + 32) / info->width, (window + 40) / info->height);
        frame->setMaskPosition(width / 2, window / 2);
    }
    lib::ModalDialogBoxOptions o;
    o.fixedHeight = d.contentHeight() * 0.8;
    o.colorType = "yellow";
    o.animationCenter = platform::Point{cx, cy};
    // Popping here rather than after newModalDialogBox keeps the list's target in place while the
    // dialog is open.
    o.onClosed = [&gg] { lib::tableView2::pop_currentTarget2(gg); };
    auto box = lib::newModalDialogBox(gg, content, std::move(o));
    box->group->setName("quest.questlog");
    return box;
}

} // namespace quest::questlog
