/*
 * Shows a placeholder and fades a downloaded picture in over it. New builds the group and starts
 * the download when the record has a url; show receives the answer, fits the picture and starts
 * both fades.
 */
#include "profile/facebookpicture.h"

#include "game/jsonfields.h"

#include <algorithm>

namespace profile {

using nlohmann::json;

std::shared_ptr<platform::Group> FacebookPicture::New(lib::GameGlobal& gg, const json& friendPicture,
                                                      double width, double height) {
    auto& d = gg.engine.display();
    auto box = std::make_shared<FacebookPicture>(gg, width, height);
    box->group_ = d.newGroup();
    // The group owns the box, so the download's answer finds it only while the group is shown.
    box->group_->attach(box);
    box->placeholder_ = d.newRect(box->group_.get(), -width / 2, -height / 2, width, height);
    box->placeholder_->setFillColor({110, 110, 120, 255});
    if (const auto url = game::jsonfields::text(friendPicture, "url"))
        gg.fbManager.DownloadPicture(
            *url, box->lifetime_.guard([raw = box.get()](const lib::PictureEvent& e) { raw->show(e); }));
    auto group = box->group_;
    return group;
}

void FacebookPicture::show(const lib::PictureEvent& event) {
    if (event.isError || group_->removed()) return;
    auto picture = gg_.engine.display().newImage(group_.get(), event.filename, event.baseDirectory);
    // An unusable picture leaves the placeholder in view, and the size check keeps the divisions
    // below from zero.
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return;
    // The smaller ratio keeps the proportions: 200 by 100 in a 50 by 50 box becomes 50 by 25.
    picture->setScale(std::min(width_ / picture->width(), height_ / picture->height()));
    picture->setPosition(0, 0);
    picture->setAlpha(0);
    auto& tweens = gg_.engine.tweens();
    // Both fades take the default 500 ms, so one picture appears as the other goes.
    fades_.push_back(tweens.to(picture, {.alpha = 1}));
    fades_.push_back(tweens.to(placeholder_, {.alpha = 0}));
}

} // namespace profile
