/*
 * Fetches the player's messages from the game server and shows them as a tabbed list whose rows
 * act when tapped. Two functions that touch no display do the sorting: one picks and orders the
 * messages of a tab, the other decides a message's text key, picture, tint and tap. NewsRows turns
 * that look into display objects, and SceneNews owns the fetch, the tabs and the list. Entering
 * the scene starts a fetch; its answer is stored in cached_, from which the list is rebuilt, and a
 * change of tab rebuilds from the same store without asking again. The scene must be created
 * before it is entered, because the tab bar sets the height at which the list and the loading icon
 * are placed.
 */
#include "news/scene_news.h"

#include "game/jsonfields.h"
#include "lib/formattext.h"
#include "lib/markuptext.h"
#include "lib/sceneex.h"
#include "lib/tableView.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "pane/shortcutmenu.h"
#include "platform/platform.h"
#include "profile/facebookpicture.h"

#include <algorithm>
#include <array>

namespace news {

using nlohmann::json;
using platform::ReferencePoint;
namespace jf = game::jsonfields;

namespace {

constexpr const char* kFrame = "data/ui/color_box/UI_dialogue_box_white.png";
constexpr double kPad = 16;
constexpr double kTextSize = 26;

struct TabInfo {
    const char* label;
    std::vector<std::string_view> kinds;
};

// The order is the tab number less one: currentTab_ 1 reads entry 0. The kinds decide which
// messages a tab keeps, so a kind named in no entry is never listed. The third tab names none and
// therefore shows the "news_no_news" text whatever the server sends.
const std::array<TabInfo, kTabCount> kTabs = {{
    {"News", {"FriendRequest", "Achievement", "PublicMsg"}},
    {"news_category_battle", {"Match", "Rival"}},
    {"shop_category_misc", {}},
}};

// Pairs the state of a friend request with the text key of its row. A state missing here gives the
// request no look, and so no row.
struct RequestKey {
    std::string_view stats, key;
};
constexpr std::array<RequestKey, 4> kRequestKeys = {{{"requested", "news_requested_friend"},
                                                     {"accepted", "news_accepted_friend"},
                                                     {"requested_VIP", "news_requested_VIP"},
                                                     {"accepted_VIP", "news_accepted_VIP"}}};

std::string textOr(const json& j, std::string_view key, std::string_view fallback) {
    return jf::text(j, key).value_or(std::string(fallback));
}

std::string kindOf(const json& message) {
    const json* data = jf::find(message, "data");
    return data ? textOr(*data, "type", "") : "";
}

// Returns a reference, so the message must outlive its use. The static empty object stands in when
// "data" is missing or no object, which lets callers look fields up without a check of their own.
const json& dataOf(const json& message) {
    static const json empty = json::object();
    const json* data = jf::find(message, "data");
    return data && data->is_object() ? *data : empty;
}

// A message without a readable time counts as 0 and so sorts behind the dated ones of its group.
std::int64_t timeOf(const json& message) {
    return jf::timeMilliseconds(message, "time").value_or(0);
}

} // namespace

// Depends on the message alone, without display or game state. Each kind except "PublicMsg"
// carries a text key; makeRow relies on this when it dereferences the key in its last branch.
std::optional<RowLook> RowLookOf(const json& message) {
    const std::string kind = kindOf(message);
    const json& data = dataOf(message);
    if (kind == "Match") {
        // A message without the flag counts as a fight the player lost.
        const bool senderWon = jf::flag(data, "bWin").value_or(true);
        // The flag speaks for the sender, the picture for the player: bWin true means the sender
        // won, so the row shows lose.png on a blue frame, and bWin false shows win.png on a red
        // one.
        return RowLook{kind, "news_attacked_you", senderWon ? "data/ui/lose.png" : "data/ui/win.png",
                       senderWon ? platform::Color{0, 0, 128, 255} : platform::Color{128, 0, 0, 255},
                       Tap::FightBack};
    }
    if (kind == "Rival") return RowLook{kind, "news_marked_as_rival", {}, {128, 128, 0, 255}, Tap::FightBack};
    if (kind == "FriendRequest") {
        const std::string stats = textOr(data, "stats", "");
        for (const auto& r : kRequestKeys)
            if (r.stats == stats)
                return RowLook{kind, std::string(r.key), {}, {0, 128, 0, 255}, Tap::Friends};
        return std::nullopt;
    }
    if (kind == "Achievement") return RowLook{kind, "news_achieved", {}, {0, 128, 0, 255}, Tap::None};
    if (kind == "PublicMsg") return RowLook{kind, {}, {}, {200, 250, 200, 255}, Tap::Link};
    return std::nullopt;
}

// The tab counts from 1; a number outside 1 to kTabCount gives an empty result rather than an
// access past kTabs.
std::vector<json> MessagesOfTab(const std::optional<json>& list, int tab) {
    std::vector<json> kept;
    if (!list || !list->is_array() || tab < 1 || tab > kTabCount) return kept;
    const auto& kinds = kTabs[static_cast<std::size_t>(tab - 1)].kinds;
    // A thousand messages arrive at once: each one's sort key is read once, not in every comparison.
    struct Key {
        // Points into the caller's list, so sorting moves small keys and not whole messages. The
        // list must stay unchanged until the copies are made at the end.
        const json* message;
        bool isPublic;
        std::int64_t time;
    };
    std::vector<Key> keys;
    for (const auto& message : *list) {
        const std::string kind = kindOf(message);
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            keys.push_back({&message, kind == "PublicMsg", timeOf(message)});
    }
    // Stable, so messages of equal time keep the order of the list. For example, a public message
    // of time 100, an achievement of 300 and a friend request of 200 come out as public message,
    // achievement, friend request.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.isPublic != b.isPublic) return a.isPublic;
        return a.time > b.time;
    });
    kept.reserve(keys.size());
    for (const auto& key : keys)
        kept.push_back(*key.message);
    return kept;
}

namespace {

// The rows of one tab's messages.
class NewsRows {
public:
    NewsRows(lib::GameGlobal& context, game::Game& game, RowTap onTap)
        : gg(context), game_(game), onTap_(std::move(onTap)) {}

    // Builds a row from top to bottom: y is the running edge at which the next object goes, and
    // the frame is made last because its height depends on the content. A message without a look
    // gives no row.
    std::optional<lib::RowContent> makeRow(const json& message) {
        const auto look = RowLookOf(message);
        if (!look) return std::nullopt;
        auto& d = gg.engine.display();
        // The text width leaves the padding free on both sides: a content width of 640 gives 608.
        const double width = d.actualContentWidth(), inner = width - 2 * kPad;
        const json& data = dataOf(message);
        auto row = d.newGroup();
        auto time = lib::newTextWithUnderbar(
            gg, row.get(), gg.gtimer.GetFormattedLocalTimeFromServerTime(timeOf(message)), 20);
        time->setPosition(kPad, kPad);
        double y = lib::shownBox(*time).yMax + 8;
        const std::string from = textOr(message, "from_name", "");
        // Places an object under the content so far and moves y past it. With y at 50, an object
        // 30 high ends at 80 and the next starts at 86. A missing object leaves y as it is, so no
        // gap appears.
        auto below = [&](const std::shared_ptr<platform::DisplayObject>& object, double x = kPad) {
            if (!object) return;
            row->insert(object);
            lib::placeBox(*object, ReferencePoint::TopLeft, x, y);
            y = lib::shownBox(*object).yMax + 6;
        };
        auto markup = [&](const std::string& text, double w) -> std::shared_ptr<platform::DisplayObject> {
            auto m = lib::MarkupText::New(gg, text, {.width = w, .fontSize = kTextSize});
            return m ? m->group : nullptr;
        };
        auto plain = [&](const std::string& text) {
            return d.newText(nullptr, {.text = text, .width = inner, .fontSize = 22});
        };
        if (look->kind == "PublicMsg") {
            below(
                d.newText(nullptr, {.text = from, .font = platform::kSystemFontBold, .fontSize = kTextSize}));
            below(plain(textOr(data, "header", "")));
        } else if (look->kind == "Achievement") {
            // y goes in by reference and comes back below the achievement's content.
            achievementContent(*row, data, y, inner);
        } else {
            // Only a "Match" look has a picture. It is scaled before it is placed, so that y is
            // taken from the enlarged box.
            if (auto picture = look->picture ? d.newImage(row.get(), *look->picture) : nullptr) {
                picture->setScale(1.5, 1.5);
                lib::placeBox(*picture, ReferencePoint::TopCenter, width / 2, y);
                y = lib::shownBox(*picture).yMax + 6;
            }
            // The word filter gets the name as it was sent; only then does NameForMarkup prepare
            // it for the markup text.
            const auto name = lib::FilterProhibitedWords(gg.prohibitedWords, from);
            below(markup(lib::format(gg.Localizer.localize(*look->textKey), {lib::NameForMarkup(name)}),
                         inner));
            if (const json* text = jf::find(data, "message"); text && text->is_string())
                below(plain(lib::FilterProhibitedWords(gg.prohibitedWords, text->get<std::string>())));
        }
        // y already holds the gap of 6 after the last object: content ending at 200 leaves y at
        // 206 and a height of 222.
        const double height = y + kPad;
        // Inserted at index 0 to lie behind the content, which was added to the row before the
        // height was known.
        row->insert(0, lib::newGraphicFrame(gg, width, height, kFrame, 128, 128, 32, 32, look->tint));
        // Created last, so this translucent white sheet lies above the frame and the content. It
        // starts hidden and is handed to the list as the row's overlay.
        auto over = d.newRect(row.get(), 0, 0, width, height);
        over->setFillColor({255, 255, 255, 70});
        over->setVisible(false);
        row->setX(d.screenOriginX());
        return lib::RowContent{
            .object = row,
            // The rows outlive the builder; the list hands the row its message, so it holds no copy.
            .onRelease =
                [onTap = onTap_, look = *look](const platform::TouchEvent&, const json& message) {
                    if (onTap) onTap(look, message);
                    return true;
                },
            .over = over};
    }

    // The sender's picture and, for a trophy the table knows, the line about it right of the picture.
    void achievementContent(platform::Group& row, const json& data, double& y, double inner) {
        constexpr double kSide = 100;
        // Tracks the lower edge of the taller of picture and text. With y at 50 the picture ends
        // at 150; a text ending at 80 does not pull that up, and y leaves as 156.
        double bottom = y;
        double textX = kPad;
        if (const json* icon = jf::find(data, "icon"); icon && icon->is_string() && !icon->empty()) {
            auto picture = profile::FacebookPicture::New(gg, json{{"url", *icon}}, kSide, kSide);
            row.insert(picture);
            picture->setPosition(kPad + kSide / 2, y + kSide / 2);
            bottom = y + kSide;
            // Moves the text right of the picture, from 16 to 128. The text width below shrinks by
            // the same 112, so the right margin stays.
            textX += kSide + 12;
        }
        const auto trophy = trophyName(textOr(data, "id", ""));
        if (trophy) {
            const std::string who = textOr(data, "who", "Someone");
            const auto text = lib::format(gg.Localizer.localize("news_achieved"),
                                          {lib::NameForMarkup(who), gg.Localizer.localize(*trophy)});
            if (auto m = lib::MarkupText::New(gg, text,
                                              {.width = inner - (textX - kPad), .fontSize = kTextSize})) {
                row.insert(m->group);
                lib::placeBox(*m->group, ReferencePoint::TopLeft, textX, y);
                bottom = std::max(bottom, lib::shownBox(*m->group).yMax);
            }
        }
        y = bottom + 6;
    }

    // None means the id is empty or not in the table, and the row then goes without its line. A
    // known id without a name gives an empty string instead.
    std::optional<std::string> trophyName(const std::string& id) const {
        const json& table = game_.displayTable("trophyClient");
        if (!table.is_array() || id.empty()) return std::nullopt;
        for (const auto& row : table)
            if (textOr(row, "id", "") == id) return textOr(row, "name", "");
        return std::nullopt;
    }

private:
    lib::GameGlobal& gg;
    game::Game& game_;
    RowTap onTap_;
};

} // namespace

std::shared_ptr<lib::ListView> newNewsList(lib::GameGlobal& gg, game::Game& game, std::vector<json> messages,
                                           double top, RowTap onTap) {
    // Shared because the list's callback makes rows after this function has returned; the
    // callback's copy keeps the builder alive.
    auto rows = std::make_shared<NewsRows>(gg, game, std::move(onTap));
    return lib::tableView::newList(
        gg, {.data = json(std::move(messages)),
             .callback = [rows](const json& m, lib::ListView&) { return rows->makeRow(m); },
             .top = top,
             .bottom = 0,
             .remake = true});
}

namespace {

// Keeps the last answer in cached_ across tab changes and visits. pending_ holds a request only
// while its answer is outstanding, and exiting_ is true whenever the scene is not entered,
// including before the first visit.
class SceneNews final : public lib::SceneEx {
public:
    SceneNews(lib::GameGlobal& gg, game::Game& game, matchmaking::OpenOpponentDialog open)
        : SceneEx(gg), game_(game), openDialog_(std::move(open)) {}

    // The order matters: content_ comes after the background so that it lies above it, and the
    // title must stand in its final place before buildTabs measures it. The footer is made first
    // and has to be brought to the front again at the end.
    void createScene(const platform::SceneEvent&) override {
        pane::NewFooter_1(gg, *this, "scene_home");
        if (auto bg = gg.assets.background("scene_news")) lib::newFullScreenBGImage(gg, &view(), *bg);
        content_ = gg.engine.display().newGroup(&view());
        title_ = lib::newTitleLabel(gg, gg.Localizer.localize("NEWS FEED"), lib::InfoAction{"scene_news"});
        view().insert(title_->group);
        title_->group->setY(pane::headerBottom(gg));
        buildTabs();
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        if (footer) footer->group()->toFront();
    }

    void enterScene(const platform::SceneEvent&) override {
        footer->enableButtons({"BACK", "HOME"});
        if (gg.SetHeaderMode) gg.SetHeaderMode(true);
        exiting_ = false;
        // Fetches anew on each visit. A list from an earlier visit stays up under the loading icon
        // until the answer replaces it.
        load();
        gg.engine.scenes().purgeScene("battle.scene_battle4");
        gg.engine.scenes().purgeScene("scene_title");
    }

    void exitScene(const platform::SceneEvent&) override {
        footer->disableButtons({"BACK", "HOME"});
        exiting_ = true;
        // Drops the outstanding news request, so that its answer does not rebuild the list of a
        // scene that was left.
        cancelPending();
        removeLoading();
    }

    void destroyScene(const platform::SceneEvent&) override { removeList(); }

private:
    void buildTabs() {
        auto& d = gg.engine.display();
        std::vector<lib::TabItem> items;
        for (const auto& tab : kTabs) {
            auto g = d.newGroup(nullptr);
            d.newText(g.get(), {.text = gg.Localizer.localize(tab.label),
                                .font = platform::kSystemFontBold,
                                .fontSize = 26});
            items.push_back({g});
        }
        // Changing the tab only filters cached_ again; nothing is fetched.
        tabs_ = lib::newTabBar(gg, std::move(items), currentTab_, [this](int index, lib::ButtonEx&) {
            currentTab_ = index;
            buildList();
            return std::optional<bool>(false);
        });
        view().insert(tabs_->group);
        tabs_->group->setY(title_->group->contentBounds().yMax);
        // The lower edge of the tab bar, used by load and buildList as the top of the list area.
        listTop_ = tabs_->group->contentBounds().yMax;
    }

    void load() {
        auto& d = gg.engine.display();
        removeLoading();
        loading_ = lib::newLoadingIcon(gg);
        content_->insert(loading_);
        // Centred between the tab bar and the bottom of the screen: with listTop_ 200, a screen
        // origin of -40 and a height of 1040, the icon sits at 600.
        loading_->setPosition(d.contentCenterX(),
                              (listTop_ + d.screenOriginY() + d.actualContentHeight()) / 2);
        cancelPending();
        // The answer may come before the call returns, when the model answers from its store.
        answered_ = false;
        auto id = game_.PostOffice_GetLatestNews([this](const std::optional<json>& list) {
            answered_ = true;
            pending_.reset();
            removeLoading();
            // A failed fetch replaces the earlier answer too, so the scene then shows the
            // "news_no_news" text instead of old messages.
            cached_ = list;
            buildList();
        });
        // Kept only while the answer is still to come. If the callback already ran inside the
        // call, storing the id would leave a finished request marked as pending.
        if (!answered_) pending_ = id;
    }

    // Replaces what the content area shows with the current tab's list, or with a text when the
    // tab has no messages. Both earlier forms are removed first, since either may be up.
    void buildList() {
        removeList();
        auto& d = gg.engine.display();
        auto messages = MessagesOfTab(cached_, currentTab_);
        if (messages.empty()) {
            empty_ = d.newText(content_.get(), {.text = gg.Localizer.localize("news_no_news"),
                                                .x = d.contentCenterX(),
                                                .y = d.contentCenterY(),
                                                .fontSize = 32});
            return;
        }
        list_ = newNewsList(gg, game_, std::move(messages), listTop_,
                            [this](const RowLook& look, const json& message) { onTap(look, message); });
        content_->insert(list_->group);
        // The new list was just inserted, so the footer is raised again to stay above it.
        if (footer) footer->group()->toFront();
    }

    void onTap(const RowLook& look, const json& message) {
        switch (look.tap) {
        case Tap::FightBack: fightBack(message); break;
        case Tap::Friends:
            // Passes this scene's name as backTo, along with the tab to open, for the friends
            // screen to use.
            gg.engine.scenes().gotoScene(
                "friend.scene_friends",
                platform::SceneOptions{
                    .effect = "slideLeft", .time = 120, .params = json{{"tabIndex", 2}, {"backTo", kScene}}});
            break;
        case Tap::Link:
            if (const json* link = jf::find(dataOf(message), "link");
                link && link->is_string() && !link->empty())
                gg.engine.nativeUi().openUrl(link->get<std::string>());
            break;
        case Tap::None: break;
        }
    }

    // Asks the game for the sender's opponent data and opens the opponent dialog with the first
    // entry of the answer. A failed or empty answer opens nothing and leaves the list usable
    // again.
    void fightBack(const json& message) {
        // The activity indicator doubles as the lock: while it shows, a further tap starts no
        // second request.
        if (lib::GetNativeActivityIndicatorMode(gg)) return;
        lib::SetNativeActivityIndicator(gg, true);
        if (list_) list_->deactivate();
        gg.matchmaking["type"] = "News";
        const json from = jf::member(message, "from");
        game_.Matchmaking_GetOpponentInfosByUIDs({from}, "News", [this](const std::optional<json>& list) {
            // Comes before the check for leaving, because otherwise the indicator would stay on
            // after the player left and block later fight backs.
            lib::SetNativeActivityIndicator(gg, false);
            // Left meanwhile: no card over another screen.
            if (exiting_) return;
            if (list_) list_->activate();
            if (!list || !list->is_array() || list->empty()) return;
            const json& opponent = list->front();
            gg.audio.Play("menu");
            if (openDialog_) openDialog_(opponent, "News", jf::member(opponent, "reward"), std::nullopt);
        });
    }

    // Forgets the id after cancelling, so a second call does nothing.
    void cancelPending() {
        if (pending_) gg.GameServer.cancel(*pending_);
        pending_.reset();
    }
    void removeLoading() {
        if (loading_) loading_->removeSelf();
        loading_ = nullptr;
    }
    void removeList() {
        if (empty_) empty_->removeSelf();
        empty_ = nullptr;
        lib::ListView::drop(list_);
    }

    game::Game& game_;
    matchmaking::OpenOpponentDialog openDialog_;
    std::optional<json> cached_;
    int currentTab_ = 1;
    bool exiting_ = true, answered_ = false;
    double listTop_ = 0;
    std::optional<game::Game::RequestId> pending_;
    std::shared_ptr<platform::Group> content_, loading_;
    std::shared_ptr<platform::Text> empty_;
    std::shared_ptr<lib::TitleLabel> title_;
    std::shared_ptr<lib::TabBar> tabs_;
    std::shared_ptr<lib::ListView> list_;
};

} // namespace

// The factory keeps gg and game by reference, so both must outlive the registration. It keeps its
// own copy of openDialog and passes a copy to each scene it makes.
void registerSceneNews(lib::GameGlobal& gg, game::Game& game, matchmaking::OpenOpponentDialog openDialog) {
    gg.engine.scenes().registerScene(
        kScene, [&gg, &game, openDialog] { return std::make_unique<SceneNews>(gg, game, openDialog); });
}

} // namespace news
