/*
 * Runs the purchase dialogs for gold packs and for items, the boxes that offer a drink when one is
 * needed, and the effect shown when a drink is used. Offer lists come from store_, pass through
 * arrangeOffers and openOffers, and return as a select callback that holds either a product id or
 * nothing for a cancel. Gold goes through openGold, buyGold and onGoldOutcome, with a busy cover
 * while the store answers "pending"; items go through openItem and buyItem, which opens the gold
 * dialog when gold is short. Both paths end in closeDialog, whose completion callback shows the
 * result, so no reward box opens before its dialog has closed. The ItemKind and BarKind tables
 * hold what differs between products, so the flows themselves are shared.
 */
#include "shop/shop.h"

#include "game/jsonfields.h"
#include "lib/confirmationdialog.h"
#include "lib/formattext.h"
#include "lib/markuptext.h"
#include "lib/notificationdialog.h"
#include "lib/tableView2.h"
#include "lib/util.h"
#include "pane/limitedtimeoffericon.h"
#include "platform/platform.h"
#include "profile/rewards.h"

#include <algorithm>
#include <cmath>

namespace shop {

using nlohmann::json;
using platform::ReferencePoint;

namespace {

// The bar width is an upper limit: a tile narrower than 316 gets a button of its own side less 16.
// The button height only serves to place the button above the tile's lower edge.
constexpr double kTileBar = 300, kButtonHeight = 48;
// The limited-time badge, 44 square and 4 in from the corner, at the top of its pulse (1.2).
constexpr double kSaleBadgeRoom = 4 + 44 * 1.2;
// The header takes the top 150 of the dialog and the list starts right below it. With another 40
// left free, the list window is 860 - 150 - 40 = 670 high.
constexpr double kHeaderHeight = 150;
constexpr double kDialogHeight = 860;
constexpr const char* kTileFrame = "data/ui/color_box/UI_dialogue_box_blue.png";
constexpr const char* kMask = "data/ui/shop_mask.png";
constexpr const char* kCancel = "data/ui/cancel.png";

// A missing amount counts as 0, so such an offer sorts first and is dropped by a minimum of 1.
std::int64_t amountOf(const json& offer) {
    return game::jsonfields::integer(offer, "amount").value_or(0);
}
std::int64_t bonusOf(const json& offer) {
    return game::jsonfields::integer(offer, "bonus").value_or(0);
}
// Nothing is returned for a missing or non-numeric price, so that the sort can tell "no price"
// from a price of 0.
std::optional<double> priceOf(const json& offer) {
    const auto it = offer.find("price");
    if (it == offer.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// Looks the image up in the resource directory without creating a display object, so a tile can
// choose its picture before it builds anything.
bool imageExists(lib::GameGlobal& gg, const std::string& path) {
    return gg.engine.display().images().info(path, platform::BaseDirectory::Resource).has_value();
}

} // namespace

// Turns the raw offers into tiles. With amounts 500, 100 and 300 and a minimum of 200, the packs
// are numbered 100 as 1, 300 as 2 and 500 as 3, and the tiles for 300 and 500 are returned.
// Entries that are not objects are skipped, and a value that is not an array gives an empty
// result.
std::vector<OfferTile> arrangeOffers(const json& offers, std::int64_t minimum) {
    std::vector<OfferTile> all;
    if (offers.is_array())
        for (const auto& o : offers)
            if (o.is_object()) all.push_back({o, 0});
    // The stable sort keeps packs of equal amount in the order in which the store listed them.
    std::stable_sort(all.begin(), all.end(), [](const OfferTile& a, const OfferTile& b) {
        return amountOf(a.offer) < amountOf(b.offer);
    });
    // Numbers are given before the minimum is applied, so a pack keeps the same picture whether or
    // not smaller packs are shown. They start at 1 because the tile also uses the number as a
    // count of icons.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i].picture = static_cast<int>(i) + 1;
    std::vector<OfferTile> shown;
    for (const auto& t : all)
        if (amountOf(t.offer) >= minimum) shown.push_back(t);
    // When both packs have a price, the cheaper one comes first, whatever their amounts.
    std::stable_sort(shown.begin(), shown.end(), [](const OfferTile& a, const OfferTile& b) {
        const auto pa = priceOf(a.offer), pb = priceOf(b.offer);
        if (pa && pb) return *pa < *pb;
        return amountOf(a.offer) < amountOf(b.offer);
    });
    // When no pack reaches the minimum, the largest one is offered instead of an empty dialog. In
    // the example above, a minimum of 600 shows just the pack of 500.
    if (shown.empty() && !all.empty()) shown.push_back(all.back());
    return shown;
}

// Adds the store name as a query parameter: "?store=apple" when the address has no query yet,
// "&store=apple" when it already contains a question mark.
std::string storeLink(const std::string& address, const std::string& target) {
    return address + (address.find('?') == std::string::npos ? "?store=" : "&store=") + target;
}

// Reads the tracking ids of four stores. A store gets an entry as soon as one of its two ids is
// set; the other is then empty, which track() treats as nothing to send.
ShopSettings ShopSettings::from(const platform::Settings& settings) {
    ShopSettings s;
    for (const char* target : {"apple", "google", "samsung", "tizen"}) {
        const auto gold = settings.text(std::string("trackingEventGoldShop_") + target);
        const auto item = settings.text(std::string("trackingEventItemShop_") + target);
        if (gold || item) s.tracking[target] = {gold.value_or(""), item.value_or("")};
    }
    s.samsungStorePage = settings.text("samsungStorePage").value_or("");
    return s;
}

// ---- the item dialogs ----

struct Shop::ItemKind {
    const char* category; // also the record field of the owned count
    const char* icon;     // the UiInfo name
    // The tutorial step offered through afterTutorial before the dialog opens.
    const char* tutorial;
    // Decides which callback a cancel runs and whether it runs before or after the dialog has
    // closed; openItem reads it in its cancelled helper.
    CancelRuns cancel;
};

namespace {

// These tables have static lifetime, which the flows rely on: their callbacks capture the kind by
// reference and may run long after the opening call has returned.
const Shop::ItemKind kMoney{"dollar", "Money", "1stMoneyShop", Shop::CancelRuns::CancelAfterClosing};
const Shop::ItemKind kHPDrink{"HPDrink", "HPDrink", "1stHPDrinkShop", Shop::CancelRuns::CancelAfterClosing};
const Shop::ItemKind kRageDrink{"RageDrink", "RageDrink", "1stRageDrinkShop", Shop::CancelRuns::CancelAtOnce};
const Shop::ItemKind kSpiritDrink{"spiritDrink", "SpiritDrink", "1stSpiritDrinkShop",
                                  Shop::CancelRuns::DoneAtOnce};
const Shop::ItemKind kStaminaDrink{"staminaDrink", "StaminaDrink", "1stStaminaDrinkShop",
                                   Shop::CancelRuns::DoneAtOnce};

} // namespace

// What one drink bar needs: its texts, the Game method that uses up a drink, and the Shop method
// that sells more when there is none. The two member pointers let useFromBar serve both drinks
// without a branch.
struct Shop::BarKind {
    const char* title;
    // True sends the title through MarkupText, which is given the width; false makes a plain text
    // that is squeezed when it is too wide.
    bool markupTitle;
    const char* text;
    const char* icon; // the UiInfo name; its record field is `field`
    const char* field;
    bool (game::Game::*use)();
    void (Shop::*shop)(Callback);
    const char* tutorial;
};

namespace {

const Shop::BarKind kSpiritBar{"OfB_title",
                               false,
                               "Out of Battle Point",
                               "SpiritDrink",
                               "spiritDrink",
                               &game::Game::Use_SpiritDrink,
                               &Shop::Open_SpiritDrinkShop,
                               "1stSpiritDrinkBar"};
const Shop::BarKind kStaminaBar{"OfE_title",
                                true,
                                "Out of Energy",
                                "StaminaDrink",
                                "staminaDrink",
                                &game::Game::Use_StaminaDrink,
                                &Shop::Open_StaminaDrinkShop,
                                "1stStaminaDrinkBar"};

} // namespace

// The dark cover with the spinner while the store is asked; it takes every touch and the back key.
Shop::Shop(lib::GameGlobal& gg, game::Game& game, game::Store& store, ShopSettings settings)
    : gg_(gg), game_(game), store_(store), settings_(std::move(settings)) {}

Shop::~Shop() = default;

// An unknown name gives an empty path, so callers have to cope with an image that can't be made.
std::string Shop::icon(const std::string& name) const {
    return gg_.UiInfo.icon(name).value_or("");
}

std::string Shop::localize(const std::string& key) const {
    return gg_.Localizer.localize(key);
}

// Finds the newest dialog that still accepts input. Dialogs whose box is gone are dropped first,
// and one that is closing is passed over, so the dialog beneath it counts as the top one already
// during the closing.
OfferDialog* Shop::topDialog() {
    std::erase_if(dialogs_, [](const auto& d) { return d->box->isGone(); });
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
        if (!(*it)->closing) return it->get();
    return nullptr;
}

// Runs next at once when there is no tutorial or the tutorial doesn't take the step. When is()
// returns true, next has been handed over and must not be called here as well, or the dialog would
// open twice.
void Shop::afterTutorial(const std::string& step, std::function<void()> next) {
    if (!gg_.Tutorial || !gg_.Tutorial->is(step, next)) next();
}

// Sends one event for opening a shop, with separate ids for gold and items. Tracking has to be
// enabled in the game values, the plugin has to offer the call, and the current store needs a
// non-empty id; otherwise nothing is sent.
void Shop::track(bool gold) {
    if (!gg_.gameValues.value("enabledPartyTrack", false)) return;
    auto& plugin = gg_.engine.quorvik();
    if (!plugin.offers("PT_SendEvent")) return;
    const auto it = settings_.tracking.find(store_.getTargetStore());
    if (it == settings_.tracking.end()) return;
    const auto& id = gold ? it->second.gold : it->second.item;
    if (!id.empty()) plugin.PT_SendEvent(id);
}

// The count comes from a fresh read of the player's record, and a missing field counts as 0. Gold
// is kept in two fields that are shown as one sum: 300 in gold and 50 in gold_real give 350.
std::int64_t Shop::ownedCount(const std::string& id) {
    const json stats = game_.Player_GetPlayerStats();
    const auto field = [&](const char* name) { return game::jsonfields::integer(stats, name).value_or(0); };
    if (id == "gold") return field("gold") + field("gold_real");
    return field(id.c_str());
}

// A cover that is already up is kept, so repeated calls don't stack covers and a single hideBusy()
// is enough.
void Shop::showBusy() {
    if (busy_) return;
    busy_ = lib::BusyCover::show(gg_);
}

void Shop::hideBusy() {
    busy_.reset();
}

// Shows a large mark with a text below it. The body is placed from the measured lower edge of the
// mark, so the mark has to be created and placed first.
void Shop::notice(const std::string& mark, const std::string& text, Callback onOk) {
    auto& d = gg_.engine.display();
    auto content = d.newGroup();
    const double width = 0.8 * d.contentWidth();
    auto top = d.newText(content.get(), {.text = mark, .fontSize = 60, .align = platform::TextAlign::Center});
    lib::placeBox(*top, ReferencePoint::TopCenter, 0, 0);
    auto body = d.newText(
        content.get(), {.text = text, .width = width, .fontSize = 40, .align = platform::TextAlign::Center});
    lib::placeBox(*body, ReferencePoint::TopCenter, 0, lib::shownBox(*top).yMax + 10);
    lib::notificationdialog::open(gg_, content, std::move(onOk));
}

// Asks whether to open the store page from the settings. Neither answer reports back to the
// caller, so a flow that ends here runs no callback.
void Shop::samsungNotice(const std::string& titleKey, const std::string& textKey) {
    auto& d = gg_.engine.display();
    auto content = d.newGroup();
    const double width = 0.8 * d.contentWidth();
    auto title = d.newText(content.get(), {.text = localize(titleKey), .fontSize = 48});
    lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    if (auto text = lib::MarkupText::New(gg_, localize(textKey), {.width = width, .fontSize = 32}))
        lib::stackBelow(*content, text->group, 16);
    // The buttons need the box they close, but the box is built from content that already holds
    // the buttons. The link breaks that circle: the handlers capture it now, and it gets its box
    // at the end.
    lib::BoxLink link;
    const auto page = settings_.samsungStorePage;
    auto yes = lib::newGameButton(gg_, localize("Yes"), [this, link, page](lib::GameButton&) {
        // The page opens once the box has closed. With no page configured, Yes just closes the
        // box.
        link.close([this, page] {
            if (!page.empty()) gg_.engine.nativeUi().openUrl(page);
        });
    });
    auto no = lib::newGameButton(gg_, localize("No"), [link](lib::GameButton&) { link.close(); });
    auto buttons = d.newGroup();
    buttons->insert(yes->group);
    buttons->insert(no->group);
    yes->group->setX(-120);
    no->group->setX(120);
    lib::stackBelow(*content, buttons, 24);
    lib::ModalDialogBoxOptions o;
    o.bDisableCancelButton = true;
    link.set(lib::newModalDialogBox(gg_, content, std::move(o)));
}

// ---- the offer dialog ----

std::shared_ptr<platform::Group> Shop::header(const std::string& id, bool legalLink,
                                              std::shared_ptr<platform::Text>& owned) {
    // Builds the title, the optional legal link and the owned count from top to bottom, with y
    // moving on below each part that was made. The group is centred on x = 0, so width / 2 is the
    // right edge to which the last two are aligned. The count's text object goes back through
    // owned so that the dialog can hold on to it.
    auto& d = gg_.engine.display();
    const double width = d.contentWidth() - 40;
    auto group = d.newGroup();
    auto title = d.newText(group.get(), {.text = localize("shop_choose_option"), .fontSize = 44});
    lib::placeBox(*title, ReferencePoint::TopCenter, 0, 0);
    double y = lib::shownBox(*title).yMax + 6;
    if (legalLink) {
        const std::string target = store_.getTargetStore();
        // The link text can fail to build; y then stays where it was and the owned count moves up
        // into its place.
        auto legal = lib::MarkupText::New(
            gg_, localize("Specific Commercial Transaction Act"),
            {.width = width, .fontSize = 22, .onLink = [this, target](const std::string& url) {
                 gg_.engine.nativeUi().openUrl(storeLink(url, target));
             }});
        if (legal) {
            group->insert(legal->group);
            lib::placeBox(*legal->group, ReferencePoint::TopRight, width / 2, y);
            y = lib::shownBox(*legal->group).yMax + 6;
        }
    }
    owned =
        d.newText(group.get(),
                  {.text = localize("owns") + ":" +
                           lib::FormatNumberWithComma(gg_.Localizer, static_cast<double>(ownedCount(id)), 0),
                   .fontSize = 30});
    lib::placeBox(*owned, ReferencePoint::TopRight, width / 2, y);
    return group;
}

std::shared_ptr<platform::Group>
Shop::offerTile(const OfferDialog& dialog, const OfferTile& tile, const std::string& iconPath,
                bool bonusApart, const std::function<void(std::optional<std::string>)>& select,
                std::vector<std::shared_ptr<lib::GameButton>>& buttons) {
    (void)dialog;
    auto& d = gg_.engine.display();
    // Tiles are squares of half the content width, so two fill a row.
    const double side = d.contentWidth() / 2;
    const json& o = tile.offer;
    auto group = d.newGroup();
    group->insert(lib::newGraphicFrame(gg_, side, side, kTileFrame, 128, 128, 40, 40));

    // The pack's own picture, else as many icons as its number, stacked.
    const std::string numbered =
        iconPath.size() > 4 ? iconPath.substr(0, iconPath.size() - 4) + std::to_string(tile.picture) + ".png"
                            : "";
    // With an icon path ending in "gold.png" and picture 3, the tile looks for "gold3.png". The
    // name is made by cutting the last four characters, which assumes an extension of that length;
    // a path too short for that goes straight to the stacked icons.
    auto picture = d.newGroup(group.get());
    if (!numbered.empty() && imageExists(gg_, numbered)) {
        d.newImage(picture.get(), numbered);
    } else {
        // Each further icon is shifted 12 to the right and 12 up. The whole stack is centred
        // afterwards, so its size doesn't push it out of the middle.
        for (int i = 0; i < tile.picture; ++i)
            if (auto image = d.newImage(picture.get(), iconPath)) image->setPosition(i * 12, -i * 12);
    }
    lib::placeBox(*picture, ReferencePoint::Center, side / 2, side / 2);

    auto number = [this](std::int64_t n) {
        return lib::FormatNumberWithComma(gg_.Localizer, static_cast<double>(n), 0);
    };
    const auto amount = amountOf(o), bonus = bonusOf(o);
    auto label = d.newGroup(group.get());
    // For an amount of 100 and a bonus of 20, a tile with the bonus apart reads "x100 +20 =120"
    // and a tile without reads "x120". With no bonus, both read "x100".
    std::string line = "x" + number(bonusApart ? amount : amount + bonus);
    if (bonusApart && bonus > 0) line += " +" + number(bonus) + " =" + number(amount + bonus);
    auto text = d.newText(label.get(), {.text = line, .fontSize = 30});
    if (bonusApart && bonus > 0) {
        auto caption = d.newText(
            label.get(), {.text = localize("shop_BONUS"), .fontSize = 18, .color = {255, 220, 80, 255}});
        lib::placeBox(*caption, ReferencePoint::BottomCenter, 0, -16);
    }
    lib::placeBox(*text, ReferencePoint::Center, 0, 0);
    // A pack on sale keeps the top right corner free for its pulsing badge.
    const bool sale = o.value("sale", false);
    // On a tile 320 wide, the plate is 296 wide, or 296 - 56.8 = 239.2 when the pack is on sale.
    // The label is placed by half the plate's width, so the left edge stays at 12 in both cases
    // and only the right side gives way.
    const double plateW = side - 24 - (sale ? kSaleBadgeRoom : 0);
    auto plate = d.newRoundedRect(label.get(), -plateW / 2, -20, plateW, 40, 8);
    plate->setFillColor({0, 0, 0, 150});
    // The plate is made after the texts because its colour and width are settled last, so it has
    // to be sent behind them or it would cover them.
    plate->toBack();
    // A line that is too wide is squeezed horizontally to leave 2 free on either side; a shorter
    // line keeps its natural width.
    if (text->width() > plateW - 4) text->setXScale((plateW - 4) / text->width());
    label->setPosition(12 + plateW / 2, 44);

    lib::GameButtonOptions bo{.height = 32, .width = std::min(kTileBar, side - 16)};
    std::string caption = localize("shop_buy_on_button");
    // The presence of the key, not its value, tells a pack without a gold cost from an offer
    // priced in gold. An offer priced in gold shows the gold icon with its price, and a missing
    // price shows as 0.
    if (o.contains("bNoLocalizedPrice")) {
        if (o.value("bNoLocalizedPrice", false)) caption += " " + o.value("localizedPrice", std::string());
    } else {
        bo.cost = lib::CostList{{icon("Gold"), priceOf(o).value_or(0)}};
    }
    const std::string id = o.value("productIdentifier", std::string());
    auto buy = lib::newGameButton(
        gg_, caption,
        [this, select, id](lib::GameButton&) {
            gg_.toolkit.sounds().Play("decide");
            select(id);
        },
        bo);
    group->insert(buy->group);
    buy->group->setPosition(side / 2, side - kButtonHeight / 2 - 12);
    buy->group->setName("buy " + id);
    // The dialog keeps each buy button so that closeDialog can disable them together.
    buttons.push_back(buy);

    // The badge sits in the corner that the shortened plate left free.
    if (sale)
        if (auto badge = pane::limitedtimeoffericon::New(gg_)) {
            group->insert(badge);
            lib::placeBox(*badge, ReferencePoint::TopRight, side - 4, 4);
        }
    return group;
}

// Builds the dialog shared by gold and items and returns it open. It decides nothing about a
// purchase: buy buttons call select with the product id, while the cancel image and the physical
// button call it with nothing. The caller's select therefore has to close the dialog itself.
std::shared_ptr<OfferDialog> Shop::openOffers(const std::string& id, const std::string& iconPath,
                                              bool bonusApart, std::int64_t minimum, const json& offers,
                                              std::function<void(std::optional<std::string>)> select) {
    auto& d = gg_.engine.display();
    // The screen's own list keeps still while the dialog is open.
    lib::tableView::push_currentTarget(gg_);
    if (auto screenList = lib::tableView::currentTarget(gg_)) screenList->deactivate();
    lib::tableView2::push_currentTarget2(gg_);
    auto dialog = std::make_shared<OfferDialog>();
    dialog->id = id;
    dialog->tiles = arrangeOffers(offers, minimum);
    const double side = d.contentWidth() / 2;
    const double listHeight = kDialogHeight - kHeaderHeight - 40;

    auto content = d.newGroup();
    auto head = header(id, id == "gold", dialog->owned);
    content->insert(head);
    head->setPosition(d.contentWidth() / 2, 0);
    head->addTouchListener([](const platform::TouchEvent&) { return true; });

    json rows = json::array();
    // Each list row holds the index of its first tile. Five tiles give rows 0, 2 and 4, and the
    // last of these shows a single tile.
    for (std::size_t i = 0; i < dialog->tiles.size(); i += 2)
        rows.push_back(i);
    // The dialog owns the list and the list owns this callback, so a shared pointer captured here
    // would keep both alive for good. A row asked for after the dialog is gone gets no content.
    std::weak_ptr<OfferDialog> weak = dialog;
    dialog->list = lib::tableView2::newList(
        gg_, {.data = rows,
              .callback = [this, weak, iconPath, bonusApart, select,
                           side](const json& item, lib::ListView&) -> std::optional<lib::RowContent> {
                  auto dlg = weak.lock();
                  if (!dlg) return std::nullopt;
                  auto& disp = gg_.engine.display();
                  auto row = disp.newGroup();
                  const auto first = item.get<std::size_t>();
                  // The upper bound is cut at the number of tiles, so an odd last row doesn't read
                  // past the end.
                  for (std::size_t k = first; k < std::min(first + 2, dlg->tiles.size()); ++k) {
                      auto tile =
                          offerTile(*dlg, dlg->tiles[k], iconPath, bonusApart, select, dlg->buyButtons);
                      row->insert(tile);
                      tile->setPosition(static_cast<double>(k - first) * side, 0);
                  }
                  lib::RowContent c;
                  c.object = row;
                  return c;
              },
              .bottom = listHeight});
    auto window = d.newGroup(content.get());
    window->insert(dialog->list->group);
    window->setPosition(0, kHeaderHeight);
    // The mask image is stretched to the list window: one 64 wide on content 640 wide is scaled by
    // 10. The size check also keeps a zero width or height out of the division.
    if (window->setMask(kMask)) {
        if (const auto info = d.images().info(kMask, platform::BaseDirectory::Resource);
            info && info->width > 0 && info->height > 0)
            window->setMaskScale(d.contentWidth() / info->width, listHeight / info->height);
        window->setMaskPosition(d.contentWidth() / 2, listHeight / 2);
    }

    lib::ModalDialogBoxOptions o;
    o.fixedWidth = d.contentWidth();
    o.fixedHeight = kDialogHeight;
    // The list's rows reach below the window, so the content hangs by its top-left corner.
    o.content = {ReferencePoint::TopLeft, -d.contentWidth() / 2, -kDialogHeight / 2 + 16};
    // The box's own cancel button is turned off because the dialog brings its own, placed below at
    // the corner of the real screen area, which can reach beyond the content area.
    o.bDisableCancelButton = true;
    o.bCloseWithPhysicalButton = true;
    // Goes through the same select as the cancel image, so the sound, the callbacks and the
    // closing are the same. Returning true reports the press as handled.
    o.onPhysicalButtonPressed = [select] {
        select(std::nullopt);
        return true;
    };
    // Undoes the two pushes from the start of this method in reverse order. Both must stay paired
    // with them, or the screen's list would not be the current target again.
    o.onClosed = [this] {
        lib::tableView2::pop_currentTarget2(gg_);
        lib::tableView::pop_currentTarget(gg_);
    };
    dialog->box = lib::newModalDialogBox(gg_, content, std::move(o));
    dialog->cancelButton = d.newImage(dialog->box->group.get(), kCancel);
    if (dialog->cancelButton) {
        dialog->cancelButton->setName("shop cancel");
        lib::placeBox(*dialog->cancelButton, ReferencePoint::TopRight,
                      d.screenOriginX() + d.actualContentWidth() - 8, d.screenOriginY() + 8);
        // Reacts when the touch ends, so one tap gives one cancel although the listener is called
        // for several phases.
        dialog->cancelButton->addTouchListener([select](const platform::TouchEvent& e) {
            if (e.phase == platform::TouchPhase::Ended) select(std::nullopt);
            return true;
        });
    }
    // Gone dialogs are removed here too, so the list doesn't grow with each opening when
    // topDialog() isn't called in between.
    std::erase_if(dialogs_, [](const auto& d) { return d->box->isGone(); });
    dialogs_.push_back(dialog);
    return dialog;
}

// The closing flag makes this work once per dialog: a second call returns without running its
// onClosed. The flag is set before anything else, because the select callbacks test it to ignore
// input that arrives during the closing.
void Shop::closeDialog(OfferDialog& dialog, std::function<void()> onClosed) {
    if (dialog.closing) return;
    dialog.closing = true;
    if (dialog.cancelButton) dialog.cancelButton->removeSelf();
    for (auto& b : dialog.buyButtons)
        b->disable();
    dialog.box->closeSelf(std::move(onClosed));
}

// ---- the gold dialog ----

void Shop::Open_GoldBarShop(std::int64_t minimum, Callback onDone, Callback onCancel) {
    // With gold sales switched off, the player gets a notice instead, and its OK ends the flow as
    // a cancel.
    if (!gg_.switches.g_bEnableShoppingGold) {
        notice("\u263a", "In-app purchases will be available in the near future.", std::move(onCancel));
        return;
    }
    track(true);
    afterTutorial("1stGoldBarShop", lifetime_.guard([this, minimum, onDone, onCancel] {
        openGold(minimum, onDone, onCancel);
    }));
}

// The list may arrive during this call or later through the callback. The cover goes up only for
// the "pending" answer, and onGoldList takes it down again.
void Shop::openGold(std::int64_t minimum, Callback onDone, Callback onCancel) {
    const auto state = store_.getProductList(
        "gold", lifetime_.guard([this, minimum, onDone, onCancel](const std::string& s, const json& offers) {
            onGoldList(s, offers, minimum, onDone, onCancel);
        }));
    if (state == "pending") showBusy();
    // The callback above holds its own copies, so moving onCancel here takes nothing from it.
    if (state == "not allowed") notice("!", localize("In-App purchasing prohibited"), std::move(onCancel));
}

void Shop::onGoldList(const std::string& state, const json& offers, std::int64_t minimum, Callback onDone,
                      Callback onCancel) {
    hideBusy();
    if (offers.is_array() && !offers.empty()) {
        // The current gold dialog is looked up at the time of the tap, because this callback is
        // made before the dialog exists. A late tap on a closed or closing dialog does nothing.
        auto select = [this, onDone, onCancel](const std::optional<std::string>& id) {
            auto dialog = goldDialog_.lock();
            if (!dialog || dialog->closing) return;
            if (!id) {
                gg_.toolkit.sounds().Play("cancel");
                // The member is cleared before the closing starts, so a store outcome that arrives
                // meanwhile finds no dialog and opens no second box. The local pointer keeps the
                // dialog alive for the call.
                goldDialog_.reset();
                closeDialog(*dialog, onCancel);
                return;
            }
            buyGold(*id, onDone);
        };
        goldDialog_ = openOffers("gold", icon("Gold"), true, minimum, offers, select);
    }
    if (state == "iap not installed") samsungNotice("SumsungInAppPurchasing", "NoSumsungInAppPurchasing");
    if (state == "iap upgrade needed")
        samsungNotice("SumsungInAppPurchasing", "UpgradeSumsungInAppPurchasing");
}

// A pack bought while another one's receipt still waits for the server is bought only when the player says
// so: the first one is paid, and it is credited once the server answers.
void Shop::buyGold(const std::string& id, Callback onDone) {
    // The purchase is wrapped so that it can run at once or be handed to the Yes button. The gold
    // dialog stays open during it and is closed by onGoldOutcome.
    auto buy = lifetime_.guard([this, id, onDone] {
        const auto answer = store_.purchaseGold(
            id, lifetime_.guard([this, onDone](const platform::StoreTransaction& t, std::int64_t gold) {
                onGoldOutcome(t, gold, onDone);
            }));
        if (answer == "pending") showBusy();
    });
    const std::int64_t waiting = game_.Shop_GetPendingGold();
    if (waiting <= 0) return buy();
    auto& d = gg_.engine.display();
    auto text = d.newText(
        nullptr,
        {.text = lib::format(localize("shop_pending_confirm"),
                             {lib::FormatNumberWithComma(gg_.Localizer, static_cast<double>(waiting), 0)}),
         .width = 0.8 * d.contentWidth(),
         .fontSize = 36,
         .align = platform::TextAlign::Center});
    // No has an empty callback, so the gold dialog simply stays open for another choice.
    lib::confirmationdialog::open(gg_, text, {{"Yes", buy}, {"No", {}}});
}

// Closes the gold dialog whatever the outcome was, then tells the player about it. The cover is
// taken down before the dialog check, so it can't stay up when the dialog is already gone.
void Shop::onGoldOutcome(const platform::StoreTransaction& t, std::int64_t gold, Callback onDone) {
    hideBusy();
    auto dialog = goldDialog_.lock();
    if (!dialog || dialog->closing) return;
    goldDialog_.reset();
    // The state is copied because t is only a reference and this part runs after the closing.
    // onDone is passed on with the reward box of a "purchased" pack alone; the other outcomes
    // don't call it, so a flow waiting for gold doesn't go on without it.
    closeDialog(*dialog, lifetime_.guard([this, state = t.state, gold, onDone] {
        auto& d = gg_.engine.display();
        const auto tell = [&](const char* key, double fontSize) {
            lib::notificationdialog::open(gg_, d.newText(nullptr, {.text = localize(key),
                                                                   .width = 0.8 * d.contentWidth(),
                                                                   .fontSize = fontSize,
                                                                   .align = platform::TextAlign::Center}));
        };
        if (state == "purchased") {
            profile::rewards::open(gg_, game_, localize("You Got"), {{"gold", gold}}, onDone);
        } else if (state == "failed") {
            tell("Transaction_Error", 60);
        } else if (state == "pending") {
            // Paid and kept: the player must not take it for lost and buy again.
            tell("Transaction_Pending", 40);
        } else if (state == "iap upgrade needed") {
            samsungNotice("SumsungInAppPurchasing", "NoSumsungInAppPurchasing");
        }
    }));
}

// ---- the item dialogs ----

void Shop::Open_MoneyShop(std::int64_t minimum, Callback onDone, Callback onCancel) {
    // The caller's minimum hides smaller packs; the drink shops below pass 1, which hides just the
    // offers with no positive amount.
    openItem(kMoney, minimum, std::move(onDone), std::move(onCancel));
}
void Shop::Open_HPDrinkShop(Callback onDone, Callback onCancel) {
    openItem(kHPDrink, 1, std::move(onDone), std::move(onCancel));
}
void Shop::Open_RageDrinkShop(Callback onDone, Callback onCancel) {
    openItem(kRageDrink, 1, std::move(onDone), std::move(onCancel));
}
void Shop::Open_SpiritDrinkShop(Callback onDone) {
    // No cancel callback is taken here: this kind runs onDone on a cancel too, so the caller hears
    // about either ending. The stamina shop works the same way.
    openItem(kSpiritDrink, 1, std::move(onDone), {});
}
void Shop::Open_StaminaDrinkShop(Callback onDone) {
    openItem(kStaminaDrink, 1, std::move(onDone), {});
}

void Shop::openItem(const ItemKind& kind, std::int64_t minimum, Callback onDone, Callback onCancel) {
    track(false);
    afterTutorial(kind.tutorial, lifetime_.guard([this, &kind, minimum, onDone, onCancel] {
        // Called once before and once after the closing, and runs its callback in just one of the
        // two. CancelAfterClosing runs onCancel when atOnce is false, CancelAtOnce runs onCancel
        // when it is true, and DoneAtOnce runs onDone when it is true.
        auto cancelled = [&kind, onDone, onCancel](bool atOnce) {
            const bool now = kind.cancel != CancelRuns::CancelAfterClosing;
            if (now != atOnce) return;
            const auto& cb = kind.cancel == CancelRuns::DoneAtOnce ? onDone : onCancel;
            if (cb) cb();
        };
        json offers = json::array();
        // The callback writes into a local variable, so this relies on the list of an item
        // category being delivered before the call returns. Gold, whose list can be pending, uses
        // a guarded callback instead.
        store_.getProductList(kind.category,
                              [&offers](const std::string&, const json& list) { offers = list; });
        // A category whose every offer is switched off opens nothing and ends as a cancel does.
        if (!offers.is_array() || offers.empty()) {
            // Nothing has to close here, so both moments are reported one after the other, and
            // whichever the kind asks for fires once.
            cancelled(true);
            cancelled(false);
            return;
        }
        // select is needed to build the dialog, yet it has to reach that dialog later. The shared
        // holder is filled once the dialog exists, and it holds a weak pointer so that the
        // dialog's own callbacks don't keep it alive.
        auto holder = std::make_shared<std::weak_ptr<OfferDialog>>();
        auto select = [this, &kind, holder, onDone, cancelled](const std::optional<std::string>& id) {
            auto dialog = holder->lock();
            if (!dialog || dialog->closing) return;
            if (id) return buyItem(kind, *id, dialog, onDone);
            gg_.toolkit.sounds().Play("cancel");
            cancelled(true);
            closeDialog(*dialog, [cancelled] { cancelled(false); });
        };
        *holder = openOffers(kind.category, icon(kind.icon), false, minimum, offers, select);
    }));
}

// Buys one item with gold. The dialog comes in as a weak pointer because the purchase may be
// repeated much later, after a visit to the gold dialog.
void Shop::buyItem(const ItemKind& kind, const std::string& id, std::weak_ptr<OfferDialog> weak,
                   Callback onDone) {
    json result;
    const auto status = store_.purchaseItem(kind.category, id, [&result](const json& r) { result = r; });
    // The missing gold becomes the minimum of the gold dialog: 250 short shows the packs of 250 or
    // more, not counting their bonus. Each retry checks the status again, so a pack that still
    // isn't enough leads back here. The cancel callback is empty, as the item dialog is still
    // there to choose from.
    if (status.status == "Not enough gold") {
        // The item dialog stays open under the gold dialog; a bought pack repeats the purchase.
        Open_GoldBarShop(status.shortGold.value_or(0), lifetime_.guard([this, &kind, id, weak, onDone] {
            if (auto d = weak.lock(); d && !d->closing) buyItem(kind, id, weak, onDone);
        }),
                         {});
        return;
    }
    auto dialog = weak.lock();
    if (!dialog) return;
    // The result is captured by value, since the local is gone when the closing ends. A result
    // that isn't "purchased" goes straight to onDone without a reward box.
    closeDialog(*dialog, lifetime_.guard([this, result, onDone] {
        if (result.value("state", std::string()) != "purchased") {
            if (onDone) onDone();
            return;
        }
        // Whatever is left once the state is removed is passed on as the rewards, so the state
        // must not stay in and be taken for one.
        json rewards = result;
        rewards.erase("state");
        profile::rewards::open(gg_, game_, localize("You Got"), rewards, onDone);
    }));
}

// ---- the drink bars ----

void Shop::Open_SpiritDrinkBar(Callback onDone) {
    openBar(kSpiritBar, std::move(onDone));
}
void Shop::Open_StaminaDrinkBar(Callback onDone) {
    openBar(kStaminaBar, std::move(onDone));
}

// Offers to use one drink and shows how many are owned. The count is read when the box is built,
// after any tutorial step.
void Shop::openBar(const BarKind& kind, Callback onDone) {
    afterTutorial(kind.tutorial, lifetime_.guard([this, &kind, onDone] {
        auto& d = gg_.engine.display();
        const double width = 0.8 * d.contentWidth();
        auto content = d.newGroup();
        if (kind.markupTitle) {
            if (auto t = lib::MarkupText::New(gg_, localize(kind.title), {.width = width, .fontSize = 60}))
                lib::stackBelow(*content, t->group, 0);
        } else {
            auto t = d.newText(content.get(), {.text = localize(kind.title), .fontSize = 60});
            // A title 800 wide with room for 600 is scaled to 0.75 horizontally and keeps its
            // height.
            if (t->width() > width) t->setXScale(width / t->width());
            lib::placeBox(*t, ReferencePoint::TopCenter, 0, 0);
        }
        if (auto t = lib::MarkupText::New(gg_, localize(kind.text), {.width = width, .fontSize = 40}))
            lib::stackBelow(*content, t->group, 16);
        auto stock = d.newGroup();
        auto drink = d.newImageRect(stock.get(), icon(kind.icon), 80, 80);
        auto count =
            d.newText(stock.get(), {.text = "x" + std::to_string(ownedCount(kind.field)), .fontSize = 80});
        lib::placeBox(*count, ReferencePoint::CenterLeft, 50, 0);
        lib::stackBelow(*content, stock, 16);
        lib::BoxLink link;
        auto button = lib::newGameButton(
            gg_, localize("Regenerate"),
            [this, link, &kind, onDone](lib::GameButton& b) {
                gg_.toolkit.sounds().Play("decide");
                // Disabled before the closing starts, so a second tap can't use up another drink.
                b.disable();
                // The drink is used after the box has closed, so neither the effect nor the drink
                // shop appears on top of it.
                link.close(lifetime_.guard([this, &kind, onDone] { useFromBar(kind, onDone, true); }));
            },
            {.cost = lib::CostList{{icon(kind.icon), 1}}});
        button->group->setName("Regenerate");
        lib::stackBelow(*content, button->group, 24);
        lib::ModalDialogBoxOptions o;
        // Covers the other ways of closing the box: the button must not react while the box is
        // going away.
        o.closing = [button] { button->disable(); };
        auto box = lib::newModalDialogBox(gg_, content, std::move(o));
        link.set(box);
        bar_ = {box, button};
    }));
}

// Uses one drink and shows the effect, or opens the matching shop when the use is refused. The
// shop's callback comes back with shopWhenNone false, so the shop opens once at most. Both drink
// shops also run that callback on a cancel; the second try then finds no drink and ends without
// calling onDone.
void Shop::useFromBar(const BarKind& kind, Callback onDone, bool shopWhenNone) {
    if ((game_.*kind.use)()) {
        consumeEffect(icon(kind.icon), onDone);
        return;
    }
    if (!shopWhenNone) return;
    (this->*kind.shop)(lifetime_.guard([this, &kind, onDone] { useFromBar(kind, onDone, false); }));
}

// ---- the drinks in battle and the drink effect ----

bool Shop::Use_HPDrink(Callback onDone) {
    if (!game_.Use_HPDrink()) return false;
    consumeEffect(icon("HPDrink"), std::move(onDone));
    return true;
}

bool Shop::Use_RageDrink(Callback onDone) {
    if (!game_.Use_RageDrink()) return false;
    // The drink is used up right away, but the rage is filled when the effect ends, and before
    // onDone, so the caller already sees the full value.
    consumeEffect(icon("RageDrink"), lifetime_.guard([this, onDone] {
        game_.Player_ForceFillRage();
        if (onDone) onDone();
    }));
    return true;
}

// Plays three tweens in a row on one image: it grows from 0.01 to 0.8, swells on to 1.2 with the
// drink sound, then expands to 10 while fading out. The last one removes the layer and calls
// onDone. The steps are written in reverse order, because each captures the one that follows it.
std::shared_ptr<platform::Group> Shop::consumeEffect(const std::string& iconPath, Callback onDone) {
    auto& d = gg_.engine.display();
    auto layer = d.newGroup();
    lib::newScreenCover(d, layer.get(), {0, 0, 0, 0});
    auto image = d.newImage(layer.get(), iconPath);
    std::shared_ptr<platform::DisplayObject> shown = image;
    // When the image can't be made, an empty group takes its place, so the tweens still run and
    // onDone is still called.
    if (!shown) shown = d.newGroup(layer.get());
    shown->setPosition(d.contentCenterX(), d.contentCenterY());
    shown->setScale(0.01);
    auto& tweens = gg_.engine.tweens();
    // Finished handles are dropped at each new effect. Running ones are kept, since two effects
    // can overlap.
    std::erase_if(effects_, [](const platform::TweenHandle& t) { return !t.active(); });
    auto fade = [this, shown, layer, onDone] {
        effects_.push_back(gg_.engine.tweens().to(shown, {.xScale = 10, .yScale = 10, .alpha = 0},
                                                  {.time = kFadeMs, .onComplete = [layer, onDone] {
                                                       layer->removeSelf();
                                                       if (onDone) onDone();
                                                   }}));
    };
    auto hold = [this, shown, fade] {
        gg_.toolkit.sounds().Play("drink");
        effects_.push_back(gg_.engine.tweens().to(shown, {.xScale = 1.2, .yScale = 1.2},
                                                  {.time = kHoldMs, .onComplete = fade}));
    };
    effects_.push_back(
        tweens.to(shown, {.xScale = 0.8, .yScale = 0.8}, {.time = kGrowMs, .onComplete = hold}));
    return layer;
}

} // namespace shop
