/*
 * Plays a hit effect by stepping a sprite through the frames of a sheet, with the grid and sound
 * taken from a checked table. The table refuses bad rows while it is read, so New can divide by
 * columns and rows without checking. New builds the sprite on frame 0, and nothing moves or sounds
 * until show() starts a tween; its end, or remove(), takes the sprite away.
 */
#include "battle/effect.h"

#include "game/jsonfields.h"
#include "lib/downloadmanager.h"
#include "lib/gameglobal.h"
#include "platform/display.h"

#include <algorithm>
#include <cmath>

namespace battle {

namespace jf = game::jsonfields;

namespace {

std::optional<int> positiveCount(const nlohmann::json& v) {
    const auto n = jf::wholeNumber(v);
    // The bounds keep the grid free of zero divisors and the frame count within an int: 1024 x
    // 1024 is 1048576.
    if (!n || *n < 1 || *n > 1024) return std::nullopt;
    return static_cast<int>(*n);
}

// The row, or why it is refused.
std::optional<HitEffectRow> readRow(const nlohmann::json& row, std::string& why) {
    const auto file = jf::text(row, "filename");
    if (!file || !lib::IsPlainRelativePath(*file)) {
        why = "its sheet is no file of the effect folder";
        return std::nullopt;
    }
    const auto* grid = jf::find(row, "dimension");
    const auto columns =
        grid && grid->is_array() && grid->size() == 2 ? positiveCount((*grid)[0]) : std::nullopt;
    const auto rows =
        grid && grid->is_array() && grid->size() == 2 ? positiveCount((*grid)[1]) : std::nullopt;
    if (!columns || !rows) {
        why = "its grid is not two positive whole numbers";
        return std::nullopt;
    }
    return HitEffectRow{*file, *columns, *rows, jf::text(row, "sound").value_or("")};
}

} // namespace

EffectTable::EffectTable(const nlohmann::json& table, const lib::Console& console) {
    if (!table.is_object()) return;
    for (const auto& [name, row] : table.items()) {
        std::string why;
        if (auto r = readRow(row, why))
            rows_.emplace(name, std::move(*r));
        else
            console.print("hit effect " + name + " refused: " + why);
    }
}

const HitEffectRow* EffectTable::find(std::string_view name) const {
    auto it = rows_.find(name);
    return it == rows_.end() ? nullptr : &it->second;
}

std::shared_ptr<HitEffect> HitEffect::New(lib::GameGlobal& gg, const EffectTable& table,
                                          std::string_view name, platform::Point at, double scale,
                                          std::function<void()> onDone, platform::Group* parent) {
    const HitEffectRow* row = table.find(name);
    if (!row) return nullptr;
    // A sheet is treated as 512 x 1024 whatever its picture size, so a 4 x 8 grid gives 128 x 128
    // frames.
    const double w = kSheetWidth / row->columns, h = kSheetHeight / row->rows;
    auto sprite = gg.engine.display().newImageRegion(parent, row->path(), {0, 0, w, h}, w, h);
    if (!sprite) return nullptr;
    sprite->setBlendMode(platform::BlendMode::Add);
    sprite->setPosition(at.x, at.y);
    sprite->setScale(scale);
    return std::make_shared<HitEffect>(gg, *row, std::move(sprite), std::move(onDone));
}

HitEffect::HitEffect(lib::GameGlobal& gg, HitEffectRow row, std::shared_ptr<platform::Image> s,
                     std::function<void()> onDone)
    : sprite(std::move(s)), gg_(gg), row_(std::move(row)), onDone_(std::move(onDone)) {}

void HitEffect::setFrame(int frame) {
    // The tween ends on frameCount() itself, one past the last frame, and the clamp holds it on
    // the last. With 4 columns, frame 6 is column 2 of row 1, both counted from 0.
    frame = std::clamp(frame, 0, frameCount() - 1);
    if (frame == frame_) return;
    frame_ = frame;
    const double w = kSheetWidth / row_.columns, h = kSheetHeight / row_.rows;
    sprite->setRegion(platform::Image::Region{(frame % row_.columns) * w, (frame / row_.columns) * h, w, h});
}

void HitEffect::show() {
    if (showing()) return;
    // The tween's callbacks hold a weak pointer so they do not keep the effect alive; whoever
    // wants onDone has to hold the shared pointer until the end.
    std::weak_ptr<HitEffect> weak = weak_from_this();
    const double frames = frameCount();
    tween_ = gg_.engine.tweens().value(0, frames,
                                       [weak](double v) {
                                           if (auto self = weak.lock())
                                               self->setFrame(static_cast<int>(std::floor(v)));
                                       },
                                       {.time = kDurationMs, .onComplete = [weak] {
                                            auto self = weak.lock();
                                            if (!self) return;
                                            self->sprite->removeSelf();
                                            // Emptied before the call, so onDone runs at most
                                            // once, and self keeps the effect alive even if onDone
                                            // drops the owner's pointer.
                                            if (auto done = std::exchange(self->onDone_, {})) done();
                                        }});
    if (!row_.sound.empty()) gg_.audio.Play(row_.sound);
}

void HitEffect::remove() {
    tween_.cancel();
    // Dropping the callback also releases what it captured.
    onDone_ = {};
    sprite->removeSelf();
}

} // namespace battle
