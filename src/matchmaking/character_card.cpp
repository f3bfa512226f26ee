/*
 * Builds the cards that show one fighter from a JSON record, either full height or as a small
 * strip. Both builders lay their pieces out around the centre of a group and finish with update,
 * which sets the bandage and check mark from the game's state and the power number from the
 * record. A tap on a full card hands its stored record to the callback; a tap on a small one first
 * requests a new record behind a screen cover and passes that on. The answer may arrive after the
 * card is gone, so it checks a shared flag that the destructor clears.
 */
#include "matchmaking/character_card.h"

#include "game/jsonfields.h"
#include "lib/ui.h"
#include "lib/util.h"
#include "profile/charactericon.h"
#include "profile/facebookpicture.h"
#include "profile/fpititle.h"
#include "profile/viewfit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace matchmaking {

namespace {

using nlohmann::json;

constexpr double kCardHeight = CharacterCard::kHeight, kPortraitW = 140, kPortraitH = 150;
// The rank title beside the level line, centred on it.
constexpr double kTitleW = 90, kTitleH = 40;
constexpr double kMiniHeight = 110, kMiniPicture = 90;
constexpr double kFlagW = 42, kFlagH = 28;
// The spinner stays this long after an answer, while the screen cover goes at once.
constexpr double kIndicatorLingerMs = 500;
constexpr double kRewardIcon = 28, kRewardText = 24, kRewardGap = 14, kRewardLineHeight = 32;
constexpr platform::Color kRewardColour{255, 230, 90, 255};
// Also the highest place that has a picture; New checks the place against it before indexing the
// names with place - 1.
constexpr int kPlacePictures = 10;
constexpr std::array<const char*, kPlacePictures> kPlaceNames{"1st", "2nd", "3rd", "4th", "5th",
                                                              "6th", "7th", "8th", "9th", "10th"};
constexpr std::array<const char*, 5> kIconBackgrounds{"electric.jpg", "flame.jpg", "typhoon.jpg",
                                                      "explosion.jpg", "fireworks.jpg"};

// Builds the picture around the group's origin, from back to front: red box, a random background
// 12 smaller, the fighter, then the flag. Two calls for the same fighter can therefore differ in
// background.
std::shared_ptr<platform::Group> portraitFrame(lib::GameGlobal& gg, const json& fighter,
                                               bool withFlag = true) {
    auto& d = gg.engine.display();
    auto g = d.newGroup(nullptr);
    d.newImageRect(g.get(), "data/ui/UI_template/bottom_red_box.png", kPortraitW, kPortraitH);
    const auto* bg = kIconBackgrounds[gg.random() % kIconBackgrounds.size()];
    d.newImageRect(g.get(), std::string("data/image/background/icon/") + bg, kPortraitW - 12,
                   kPortraitH - 12);
    // A badge in the frame's top left corner. The code comes with the server's record, so only a plain name
    // makes a path.
    std::shared_ptr<platform::DisplayObject> flag;
    // A json default accepts a field of whatever type, so the is_string test decides and a missing
    // or null nationality just means no flag.
    const auto nat = fighter.value("nationality", json());
    if (withFlag && nat.is_string() && lib::IsPlainName(nat.get<std::string>()))
        flag = d.newImageRect(g.get(), "data/ui/flag/" + nat.get<std::string>() + ".png", kFlagW, kFlagH);
    // The frame spans y -75 to 75; with the margin of 8 the badge covers -67 to -39.
    const double top = -kPortraitH / 2 + 8;
    if (flag) flag->setPosition(-kPortraitW / 2 + 8 + kFlagW / 2, top + kFlagH / 2);
    const auto team = fighter.value("team", json());
    std::shared_ptr<platform::DisplayObject> face;
    if (team.is_array() && !team.empty())
        if (auto icon = profile::FighterIcon::New(gg, g.get(), game::AppearanceData::fromJson(team[0])))
            face = icon->group;
    // A plain rectangle stands in when the team is missing or empty or gives no icon, so the
    // scaling below has an object to work on.
    if (!face) face = d.newRect(g.get(), -40, -50, 80, 100);
    // Scaled to fit, standing on the bottom edge, its top under the badge so that nothing covers the face.
    const double bottom = kPortraitH / 2 - 8;
    // With a flag the room is 67 - (-37) = 104, without one 67 - (-67) = 134.
    const double room = bottom - (flag ? top + kFlagH + 2 : top);
    const auto box = face->contentBounds();
    // The smallest factor wins and 1.0 caps it, so a small fighter is not enlarged. One of 200 x
    // 260 under a flag gets min(1, 124/200, 104/260) = 0.4. The inner max calls keep an empty box
    // from dividing by zero.
    const double s =
        std::min({1.0, (kPortraitW - 16) / std::max(1.0, box.width()), room / std::max(1.0, box.height())});
    face->setScale(s, s);
    face->setReferencePoint(platform::ReferencePoint::BottomCenter);
    face->setPosition(0, bottom);
    // The fighter was added after the flag and would otherwise be drawn over it.
    if (flag) flag->toFront();
    return g;
}

// Returns a reference into the fighter's record, or to a shared empty object when fbData is absent
// or no object. The record must outlive the result, and callers can read fields with defaults
// without testing first.
const json& fbDataOf(const json& fighter) {
    static const json none = json::object();
    const auto it = fighter.find("fbData");
    return it != fighter.end() && it->is_object() ? *it : none;
}

// The frame is as wide as the screen and shifted by half its size, so that it is centred on the
// card's origin. The player's own card is white, which is why its texts are dark.
std::shared_ptr<platform::Group> backgroundFrame(lib::GameGlobal& gg, bool yourself, double height) {
    const double w = gg.engine.display().actualContentWidth();
    auto bg = lib::newGraphicFrame(gg, w, height,
                                   yourself ? "data/ui/color_box/UI_dialogue_box_white.png"
                                            : "data/ui/color_box/UI_dialogue_box_blue.png",
                                   128, 128, 40, 40);
    bg->setPosition(-w / 2, -height / 2);
    return bg;
}

// The friend's social name; the game's name where the social network gave none.
std::string socialName(const json& fighter) {
    const auto name = fbDataOf(fighter).value("fbname", std::string());
    return name.empty() ? fighter.value("name", std::string()) : name;
}

// One piece of the reward line: the reward's icon (or its yellow label), ": +" and the amount.
std::shared_ptr<platform::Group> rewardPiece(lib::GameGlobal& gg, const char* icon, const char* label,
                                             std::int64_t amount) {
    // The caller must give an icon or a label. A label serves when there is no icon; an icon whose
    // picture can't be made is replaced by its own key as localized text.
    auto& d = gg.engine.display();
    auto g = d.newGroup(nullptr);
    std::shared_ptr<platform::DisplayObject> head;
    if (icon) head = d.newImageRect(g.get(), gg.UiInfo.icon(icon).value_or(""), kRewardIcon, kRewardIcon);
    if (!head)
        head = d.newText(g.get(), {.text = gg.Localizer.localize(label ? label : icon),
                                   .fontSize = kRewardText,
                                   .color = kRewardColour});
    lib::placeBox(*head, platform::ReferencePoint::CenterLeft, 0, 0);
    // Measured from what is really shown, so the amount follows a picture or a label of whatever
    // length with the same gap of 2.
    const double x = lib::shownBox(*head).xMax + 2;
    auto amountText = d.newText(g.get(), {.text = ": +" + lib::FormatNumberWithComma(gg.Localizer, amount),
                                          .fontSize = kRewardText,
                                          .color = kRewardColour});
    lib::placeBox(*amountText, platform::ReferencePoint::CenterLeft, x, 0);
    return g;
}

// The fighting-power icon and the number, by its left edge at the origin.
std::shared_ptr<platform::Group> fpiLine(lib::GameGlobal& gg, std::shared_ptr<platform::Text>& number,
                                         bool yourself) {
    // Hands the number's text object back through the reference, because update writes the real
    // value later; until then it reads 0.
    auto& d = gg.engine.display();
    auto g = d.newGroup(nullptr);
    double x = 0;
    if (auto icon = d.newImageRect(g.get(), gg.UiInfo.icon("FPI").value_or(""), 32, 32)) {
        icon->setReferencePoint(platform::ReferencePoint::CenterLeft);
        icon->setPosition(0, 0);
        // The icon's 32 plus a gap of 6; without an icon the number starts at the origin.
        x = 38;
    }
    number = d.newText(g.get(), {.text = "0",
                                 .font = platform::kSystemFontBold,
                                 .fontSize = 26,
                                 .color = yourself ? platform::Color{30, 30, 30, 255}
                                                   : platform::Color{255, 255, 255, 255}});
    number->setReferencePoint(platform::ReferencePoint::CenterLeft);
    number->setPosition(x, 0);
    return g;
}

} // namespace

// Collects the positive rewards into lines no wider than maxWidth where they fit, then places them
// upwards from the origin. Returns null when there is nothing to show, so the result must be
// tested before it is inserted.
std::shared_ptr<platform::Group> rewardLine(lib::GameGlobal& gg, const json& reward, double maxWidth) {
    struct Kind {
        const char* key;
        const char* icon;
        const char* label;
    };
    // The table order is the order on screen from left to right. Points have no icon and use their
    // label.
    constexpr Kind kinds[] = {
        {"expForPlayer", "Exp", nullptr}, {"dollar", "Money", nullptr}, {"point", nullptr, "Pts."}};
    std::vector<std::vector<std::shared_ptr<platform::Group>>> lines;
    double width = 0;
    for (const auto& kind : kinds) {
        // A missing key counts as 0, and zero or negative amounts are skipped, leaving no gap.
        const auto amount = reward.is_object() ? reward.value(kind.key, std::int64_t{0}) : 0;
        if (amount <= 0) continue;
        auto piece = rewardPiece(gg, kind.icon, kind.label, amount);
        const double w = lib::shownBox(*piece).width();
        // With maxWidth 300 and pieces of 120, 130 and 90, the first two take 120 + 14 + 130 =
        // 264, and the third would need 368, so it opens a new line. A piece wider than maxWidth
        // still gets a line of its own.
        if (lines.empty() || width + kRewardGap + w > maxWidth) {
            lines.emplace_back();
            width = w;
        } else {
            width += kRewardGap + w;
        }
        lines.back().push_back(std::move(piece));
    }
    if (lines.empty()) return nullptr;
    auto g = gg.engine.display().newGroup(nullptr);
    // Each line right-aligned at the origin, the last one's bottom on it.
    double bottom = -static_cast<double>(lines.size() - 1) * kRewardLineHeight;
    for (auto& line : lines) {
        double right = 0;
        // Walks from the last piece to the first, since each one's right edge depends on the left
        // edge of its neighbour; the reading order stays that of the table.
        for (auto it = line.rbegin(); it != line.rend(); ++it) {
            g->insert(*it);
            lib::placeBox(**it, platform::ReferencePoint::BottomRight, right, bottom);
            right = lib::shownBox(**it).xMin - kRewardGap;
        }
        bottom += kRewardLineHeight;
    }
    return g;
}

std::string ordinalPlace(std::int64_t place) {
    const auto last = place % 10;
    // The range test comes before the last digit, so 11, 12 and 13 get "th" while 21 becomes
    // "21st".
    const char* suffix = (place >= 4 && place <= 20) ? "th"
                         : last == 1                 ? "st"
                         : last == 2                 ? "nd"
                         : last == 3                 ? "rd"
                                                     : "th";
    return std::to_string(place) + suffix;
}

double rankFontSize(std::int64_t rank) {
    // Better ranks are larger: rank 1 gives 47, rank 10 gives 38, and from rank 28 on the size
    // stays at 20.
    return static_cast<double>(std::max<std::int64_t>(20, 48 - rank));
}

// Lays out the full card: picture at the left, a text column beside it and the reward at the lower
// right. The type "SP" swaps in the social picture, a small fighter, a check mark and the power
// line, and leaves out the level and title.
std::shared_ptr<CharacterCard> New(lib::GameGlobal& gg, game::Game& game, const json& fighter,
                                   const std::string& type, CharacterCard::OnTap onTap) {
    auto& d = gg.engine.display();
    std::shared_ptr<CharacterCard> c(new CharacterCard(gg, game));
    // The card keeps its own copy of the record, which onRelease later passes to the callback;
    // update does not replace it.
    c->info_ = fighter;
    c->type_ = type;
    c->onTap_ = std::move(onTap);
    c->uid = fighter.value("uid", json());
    const bool yourself = fighter.value("bYourself", false);
    const double w = d.actualContentWidth();
    c->group = d.newGroup(nullptr);
    c->dispBG = backgroundFrame(gg, yourself, kCardHeight);
    c->group->insert(c->dispBG);
    const bool sparring = type == "SP";
    const json& fb = fbDataOf(fighter);
    c->dispIcon =
        sparring ? profile::FacebookPicture::New(gg, fb.value("remotePic", json()), kPortraitW, kPortraitH)
                 : portraitFrame(gg, fighter);
    c->group->insert(c->dispIcon);
    // The picture's centre, leaving a margin of 24 to the screen's left edge.
    const double left = -w / 2 + 24 + kPortraitW / 2;
    c->dispIcon->setPosition(left, 0);
    if (sparring) {
        // Too small to carry a badge: the flag would cover most of the fighter.
        c->dispIcon2 = portraitFrame(gg, fighter, false);
        c->dispIcon2->setScale(0.45, 0.45);
        c->group->insert(c->dispIcon2);
        // 0.225 is half of the scale 0.45, so half the shown width is 31.5 and the small frame
        // keeps the margin of 24 at the right and 12 at the top.
        c->dispIcon2->setPosition(w / 2 - 24 - kPortraitW * 0.225,
                                  -kCardHeight / 2 + 12 + kPortraitH * 0.225);
        c->checkMark = d.newImage(c->group.get(), "data/ui/ok.png");
        if (c->checkMark) c->checkMark->setPosition(left - kPortraitW / 2 + 12, -kPortraitH / 2 + 12);
    }
    // Created for this type alone; update decides whether it shows, so a null bandage means the
    // card has none.
    if (type == "SF") {
        c->bandage = d.newImage(c->group.get(), "data/ui/bandage.png");
        if (c->bandage) {
            c->bandage->setName("bandage");
            c->bandage->setPosition(left, 0);
        }
    }
    const double textX = left + kPortraitW / 2 + 16;
    // The running top of the next text. The line helper moves it down by the font size plus 6, so
    // the order of the calls below is the order on the card, and an absent field leaves no hole.
    double y = -kCardHeight / 2 + 22;
    auto line = [&](const std::string& s, double size, bool bold = false) {
        auto t = d.newText(c->group.get(), {.text = s,
                                            .font = bold ? platform::kSystemFontBold : platform::kSystemFont,
                                            .fontSize = size,
                                            .color = yourself ? platform::Color{30, 30, 30, 255}
                                                              : platform::Color{255, 255, 255, 255}});
        t->setReferencePoint(platform::ReferencePoint::TopLeft);
        t->setPosition(textX, y);
        y += size + 6;
        return t;
    };
    if (auto rank = fighter.find("_rank"); rank != fighter.end() && rank->is_number_integer()) {
        const auto r = rank->get<std::int64_t>();
        c->rankText = line(gg.Localizer.localize("Rank") + ":" + std::to_string(r), rankFontSize(r), true);
    }
    if (auto score = fighter.find("_score"); score != fighter.end() && score->is_number())
        line(gg.Localizer.localize("Pts.") +
                 lib::FormatNumberWithComma(gg.Localizer, score->get<std::int64_t>()),
             26);
    if (!sparring) {
        // Remembered before the level line moves y on, because the title is centred on that line:
        // half of its font size 28 gives the 14 below.
        const double levelY = y;
        double titleX = textX;
        if (auto level = fighter.find("_level"); level != fighter.end() && level->is_number())
            titleX +=
                line(gg.Localizer.localize("Lv.") + " " + std::to_string(level->get<std::int64_t>()), 28)
                    ->width() +
                10;
        // This is the field for the title, separate from "_rank", which was printed above as the
        // position.
        if (const auto rank = game::jsonfields::integer(fighter, "rank"))
            if (auto title = profile::RankTitleView::New(gg, game.displayTable("ranktitleClient"), *rank);
                title->image) {
                c->fpititle = title;
                c->group->insert(title->group);
                profile::fitInto(*title->group, kTitleW, kTitleH);
                lib::placeBox(*title->group, platform::ReferencePoint::CenterLeft, titleX, levelY + 14);
                // The title is taller than the level text: it ends at levelY + 34, so the name
                // starts at levelY + 38 even when there is no level line.
                y = std::max(y, levelY + 14 + kTitleH / 2 + 4);
            }
    } else {
        const auto place = fb.value("fbrank", std::int64_t{0});
        // Place 0, the default for a missing field, and places past 10 show no picture and take no
        // height.
        if (place >= 1 && place <= kPlacePictures)
            if (auto pic = d.newImage(c->group.get(), std::string("data/ui/ranking_") +
                                                          kPlaceNames[static_cast<std::size_t>(place - 1)] +
                                                          ".png")) {
                pic->setReferencePoint(platform::ReferencePoint::TopLeft);
                pic->setPosition(textX, y);
                y += pic->height() + 4;
            }
        c->fpiGroup = fpiLine(gg, c->fpiText, yourself);
        c->group->insert(c->fpiGroup);
        // The icon is 32 high and centred on its line, so it fills y to y + 32; the 38 added next
        // leaves a gap of 6.
        c->fpiGroup->setPosition(textX, y + 16);
        y += 38;
    }
    c->dispNameText = line(sparring ? socialName(fighter) : fighter.value("name", std::string()), 32, true);
    // The reward line, right-aligned at the card's right edge, in the room right of the picture.
    const auto reward = fighter.value("reward", json());
    if (!yourself && reward.is_object())
        if (auto line = rewardLine(gg, reward, w / 2 - 24 - textX)) {
            c->group->insert(line);
            line->setPosition(w / 2 - 24, kCardHeight / 2 - 14);
        }
    // Only the horizontal place is set here; the vertical one is left to the caller.
    c->group->setX(d.contentWidth() / 2);
    // Must come last, as it works on the marks and the number created above. For the player's own
    // "SP" card it also builds the small fighter anew.
    c->update(fighter);
    return c;
}

// Builds the small strip with social picture, place, name and power. A fighter without social data
// gives null, so callers have to test the result.
std::shared_ptr<CharacterCard> Mini(lib::GameGlobal& gg, game::Game& game, const json& fighter,
                                    const std::string& type, CharacterCard::OnTap onTap) {
    const json& fb = fbDataOf(fighter);
    if (fb.empty()) return nullptr;
    auto& d = gg.engine.display();
    std::shared_ptr<CharacterCard> c(new CharacterCard(gg, game));
    c->info_ = fighter;
    c->type_ = type;
    c->onTap_ = std::move(onTap);
    // Makes onRelease fetch the record instead of passing on the stored one.
    c->mini_ = true;
    c->uid = fighter.value("uid", json());
    const double w = d.actualContentWidth();
    c->group = d.newGroup(nullptr);
    c->dispBG = backgroundFrame(gg, fighter.value("bYourself", false), kMiniHeight);
    c->group->insert(c->dispBG);
    c->dispIcon =
        profile::FacebookPicture::New(gg, fb.value("remotePic", json()), kMiniPicture, kMiniPicture);
    c->group->insert(c->dispIcon);
    const double left = -w / 2 + 24 + kMiniPicture / 2;
    c->dispIcon->setPosition(left, 0);
    c->checkMark = d.newImage(c->group.get(), "data/ui/ok.png");
    if (c->checkMark) {
        c->checkMark->setScale(0.7, 0.7);
        c->checkMark->setPosition(left - kMiniPicture / 2 + 10, -kMiniPicture / 2 + 10);
    }
    const double textX = left + kMiniPicture / 2 + 16;
    c->dispNameText = d.newText(c->group.get(), {.text = ordinalPlace(fb.value("fbrank", std::int64_t{0})) +
                                                         " " + socialName(fighter),
                                                 .font = platform::kSystemFontBold,
                                                 .fontSize = 30});
    c->dispNameText->setReferencePoint(platform::ReferencePoint::TopLeft);
    c->dispNameText->setPosition(textX, -kMiniHeight / 2 + 14);
    c->fpiGroup = fpiLine(gg, c->fpiText, fighter.value("bYourself", false));
    c->group->insert(c->fpiGroup);
    c->fpiGroup->setPosition(textX, kMiniHeight / 2 - 28);
    c->group->setX(d.contentWidth() / 2);
    c->update(fighter);
    return c;
}

// Clears the flag shared with a pending request, whose answer then returns before it touches this
// object.
CharacterCard::~CharacterCard() {
    *alive_ = false;
    // The screen's cover and the spinner never outlast the card.
    if (mask_) mask_->removeSelf();
    // removeSelf does not reset the pointer, so mask_ still tells here that a request was open.
    // The second test covers the time after an answer when the spinner is still waiting to be
    // switched off.
    if (mask_ || indicatorPending_) lib::SetNativeActivityIndicator(gg_, false);
}

// Without a record just the bandage and the check mark are refreshed from the game's state; with
// one, also the power number and the player's own small fighter. Cards lacking a piece skip its
// step.
void CharacterCard::update(const std::optional<json>& record) {
    if (bandage) bandage->setVisible(game_.Player_GetBeatCount(uid) >= 4);
    // The mark shows when sparring with this player is not possible at the moment.
    if (checkMark) checkMark->setVisible(!game_.Player_IsAbleToSparToThisPlayer(uid));
    if (!record) return;
    if (fpiText) {
        const auto fpi = record->find("_FPI");
        // A missing or non-numeric value shows as 0, and fractions are cut: 1234.9 reads as 1234
        // before the separators are added.
        const double value = fpi != record->end() && fpi->is_number() ? fpi->get<double>() : 0;
        fpiText->setText(lib::FormatNumberWithComma(gg_.Localizer, std::floor(value)));
    }
    // The player's own fighter may look different in the new record, so the frame is rebuilt. Its
    // position is read before the old one is removed; the scale has to be set again.
    if (dispIcon2 && record->value("bYourself", false)) {
        const double x = dispIcon2->x(), y = dispIcon2->y();
        dispIcon2->removeSelf();
        dispIcon2 = portraitFrame(gg_, *record, false);
        dispIcon2->setScale(0.45, 0.45);
        group->insert(dispIcon2);
        dispIcon2->setPosition(x, y);
    }
}

// The player's own card ignores taps. A small card takes the fetching path, which sets the type
// and plays the sound itself.
void CharacterCard::onRelease() {
    if (info_.value("bYourself", false)) return;
    if (mini_) return fetchAndOpen();
    // Set before the callback runs, so that code started by it finds the type of this card.
    gg_.matchmaking["type"] = type_;
    gg_.toolkit.sounds().Play("menu");
    if (onTap_) onTap_(info_, type_, pictureCentre());
}

// Computed at the moment of the call, so a card that has been moved since it was built gives its
// current place.
platform::Point CharacterCard::pictureCentre() const {
    return dispIcon->contentBounds().center();
}

// Asks for the record of this one uid and opens it from the answer. The cover doubles as the sign
// of a request in progress, so further taps do nothing until endFetch resets it.
void CharacterCard::fetchAndOpen() {
    if (mask_) return;
    auto& d = gg_.engine.display();
    lib::SetNativeActivityIndicator(gg_, true);
    mask_ = lib::newScreenCover(d, nullptr, lib::kTouchBlockerColor);
    gg_.matchmaking["type"] = type_;
    gg_.toolkit.sounds().Play("menu");
    const std::string scene = gg_.engine.scenes().currentSceneName();
    // The callback holds its own copy of the flag's pointer, so the flag can still be read after
    // the card is destroyed; no member may be used before that test.
    const auto request = game_.Matchmaking_GetOpponentInfosByUIDs(
        {uid}, type_, [this, alive = alive_, scene](const std::optional<json>& list) {
            if (!*alive) return;
            // Runs before the scene is compared, so the cover and spinner also go away when the
            // player has moved to another screen.
            endFetch();
            // The answer of a screen that was left opens nothing over another one.
            if (gg_.engine.scenes().currentSceneName() != scene) return;
            // An empty, malformed or missing answer opens nothing; otherwise the received record
            // is passed on, not the one stored in the card.
            if (list && list->is_array() && !list->empty() && list->front().is_object() && onTap_)
                onTap_(list->front(), type_, pictureCentre());
        });
    // When no request was started, the cover and spinner are taken back here.
    if (!request) endFetch();
}

void CharacterCard::endFetch() {
    if (mask_) mask_->removeSelf();
    mask_.reset();
    // Tells the destructor that the switch-off is still due, should the card go before the timer
    // fires.
    indicatorPending_ = true;
    indicatorOff_ = gg_.engine.timers().performWithDelay(kIndicatorLingerMs, [this] {
        indicatorPending_ = false;
        lib::SetNativeActivityIndicator(gg_, false);
    });
}

} // namespace matchmaking
