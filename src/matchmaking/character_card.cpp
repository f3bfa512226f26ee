#include "matchmaking/character_card.h"

#include "lib/ui.h"
#include "lib/util.h"
#include "profile/charactericon.h"

#include <algorithm>
#include <array>

namespace matchmaking {

namespace {

using nlohmann::json;

constexpr double kCardHeight = 170, kPortraitW = 140, kPortraitH = 150;
constexpr std::array<const char*, 5> kIconBackgrounds{"electric.jpg", "flame.jpg", "typhoon.jpg",
                                                      "explosion.jpg", "fireworks.jpg"};

std::shared_ptr<platform::Group> portraitFrame(lib::GameGlobal& gg, const json& fighter) {
    auto& d = gg.engine.display();
    auto g = d.newGroup(nullptr);
    d.newImageRect(g.get(), "data/ui/UI_template/bottom_red_box.png", kPortraitW, kPortraitH);
    const auto* bg = kIconBackgrounds[gg.random() % kIconBackgrounds.size()];
    d.newImageRect(g.get(), std::string("data/image/background/icon/") + bg, kPortraitW - 12,
                   kPortraitH - 12);
    const auto team = fighter.value("team", json());
    std::shared_ptr<platform::DisplayObject> face;
    if (team.is_array() && !team.empty())
        if (auto icon = profile::FighterIcon::New(gg, g.get(), game::AppearanceData::fromJson(team[0])))
            face = icon->group;
    if (!face) face = d.newRect(g.get(), -40, -50, 80, 100);
    // Scaled to fit, standing on the bottom edge.
    const auto box = face->contentBounds();
    const double s = std::min({1.0, (kPortraitW - 16) / std::max(1.0, box.width()),
                               (kPortraitH - 16) / std::max(1.0, box.height())});
    face->setScale(s, s);
    face->setReferencePoint(platform::ReferencePoint::BottomCenter);
    face->setPosition(0, kPortraitH / 2 - 8);
    const auto nat = fighter.value("nationality", json());
    if (nat.is_string())
        if (auto flag = d.newImage(g.get(), "data/ui/flag/" + nat.get<std::string>() + ".png"))
            flag->setPosition(-kPortraitW / 2 + 20, -kPortraitH / 2 + 14);
    return g;
}

} // namespace

double rankFontSize(std::int64_t rank) {
    return static_cast<double>(std::max<std::int64_t>(20, 48 - rank));
}

std::shared_ptr<CharacterCard> New(lib::GameGlobal& gg, game::Game& game, const json& fighter,
                                   const std::string& type, CharacterCard::OnTap onTap) {
    auto& d = gg.engine.display();
    std::shared_ptr<CharacterCard> c(new CharacterCard(gg, game));
    c->info_ = fighter;
    c->type_ = type;
    c->onTap_ = std::move(onTap);
    c->uid = fighter.value("uid", json());
    const bool yourself = fighter.value("bYourself", false);
    const double w = d.actualContentWidth();
    c->group = d.newGroup(nullptr);
    c->dispBG = lib::newGraphicFrame(gg, w, kCardHeight,
                                     yourself ? "data/ui/color_box/UI_dialogue_box_white.png"
                                              : "data/ui/color_box/UI_dialogue_box_blue.png",
                                     128, 128, 40, 40);
    c->group->insert(c->dispBG);
    c->dispBG->setPosition(-w / 2, -kCardHeight / 2);
    c->dispIcon = portraitFrame(gg, fighter);
    c->group->insert(c->dispIcon);
    const double left = -w / 2 + 24 + kPortraitW / 2;
    c->dispIcon->setPosition(left, 0);
    if (type == "SF") {
        c->bandage = d.newImage(c->group.get(), "data/ui/bandage.png");
        if (c->bandage) {
            c->bandage->setName("bandage");
            c->bandage->setPosition(left, 0);
        }
    }
    const double textX = left + kPortraitW / 2 + 16;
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
    if (auto level = fighter.find("_level"); level != fighter.end() && level->is_number())
        line(gg.Localizer.localize("Lv.") + " " + std::to_string(level->get<std::int64_t>()), 28);
    c->dispNameText = line(fighter.value("name", std::string()), 32, true);
    // The reward line, right-aligned at the card's right edge.
    const auto reward = fighter.value("reward", json());
    if (!yourself && reward.is_object()) {
        std::string s;
        auto piece = [&](const char* label, const char* key) {
            const auto v = reward.value(key, std::int64_t{0});
            if (v > 0)
                s += (s.empty() ? "" : "  ") + gg.Localizer.localize(label) + ": +" +
                     lib::FormatNumberWithComma(gg.Localizer, v);
        };
        piece("Exp", "expForPlayer");
        piece("$", "dollar");
        piece("Pts.", "point");
        if (!s.empty()) {
            auto t = d.newText(c->group.get(), {.text = s, .fontSize = 24, .color = {255, 230, 90, 255}});
            t->setReferencePoint(platform::ReferencePoint::BottomRight);
            t->setPosition(w / 2 - 24, kCardHeight / 2 - 14);
        }
    }
    c->group->setX(d.contentWidth() / 2);
    c->update();
    return c;
}

void CharacterCard::update() {
    if (bandage) bandage->setVisible(game_.Player_GetBeatCount(uid) >= 4);
}

void CharacterCard::onRelease() {
    if (info_.value("bYourself", false)) return;
    gg_.matchmaking["type"] = type_;
    gg_.toolkit.sounds().Play("menu");
    if (onTap_) onTap_(info_, type_);
}

} // namespace matchmaking
