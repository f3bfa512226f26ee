#pragma once

// A friend's social-network picture: a placeholder at once, faded into the downloaded picture whenever the
// download (or the week-long picture cache) answers.

#include "lib/gameglobal.h"
#include "lib/lifetime.h"
#include "platform/display.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace profile {

class FacebookPicture {
public:
    // friendPicture: a record whose "url" is the picture's address, or null for the placeholder alone. The
    // group is centred on its origin; once it is removed, a late answer is dropped.
    static std::shared_ptr<platform::Group> New(lib::GameGlobal& gg, const nlohmann::json& friendPicture,
                                                double width, double height);

    FacebookPicture(lib::GameGlobal& gg, double width, double height)
        : gg_(gg), width_(width), height_(height) {}

private:
    void show(const lib::PictureEvent& event);

    lib::GameGlobal& gg_;
    double width_, height_;
    std::shared_ptr<platform::Group> group_;
    std::shared_ptr<platform::Rect> placeholder_;
    std::vector<platform::TweenHandle> fades_;
    lib::Lifetime lifetime_;
};

} // namespace profile
