#pragma once

#include "lib/console.h"
#include "platform/geometry.h"
#include "platform/tweens.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lib {
class GameGlobal;
}
namespace platform {
class Group;
class Image;
} // namespace platform

namespace battle {

// A row of the hit-effect table: a sprite sheet under the effect folder cut into columns x rows frames, and
// the sound it plays.
struct HitEffectRow {
    std::string filename;
    int columns = 1;
    int rows = 1;
    std::string sound;

    std::string path() const { return "data/image/effect/" + filename; }
};

// The hit-effect table by name. A row whose sheet would leave the effect folder, or whose grid is not two
// positive whole numbers, is refused when the table is read (and said so on the console).
class EffectTable {
public:
    EffectTable() = default;
    explicit EffectTable(const nlohmann::json& table, const lib::Console& console = {});
    const HitEffectRow* find(std::string_view name) const;
    std::size_t size() const { return rows_.size(); }

private:
    std::map<std::string, HitEffectRow, std::less<>> rows_;
};

// One hit effect: the sheet's frames played once in a second, drawn additively and centred on a point. It
// runs on engine time, so it plays on while the fight is paused.
class HitEffect : public std::enable_shared_from_this<HitEffect> {
public:
    static constexpr double kDurationMs = 1000;
    static constexpr double kSheetWidth = 512;
    static constexpr double kSheetHeight = 1024;

    // None when the table has no row of that name or its sheet cannot be loaded.
    static std::shared_ptr<HitEffect> New(lib::GameGlobal& gg, const EffectTable& table,
                                          std::string_view name, platform::Point at, double scale,
                                          std::function<void()> onDone, platform::Group* parent);

    HitEffect(lib::GameGlobal& gg, HitEffectRow row, std::shared_ptr<platform::Image> sprite,
              std::function<void()> onDone);

    std::shared_ptr<platform::Image> sprite;

    // Starts the frames and the sound; after a second the sprite goes and onDone runs.
    void show();
    // Stops it at once, without onDone.
    void remove();
    bool showing() const { return tween_.active(); }
    int frame() const { return frame_; }
    int frameCount() const { return row_.columns * row_.rows; }

private:
    void setFrame(int frame);

    lib::GameGlobal& gg_;
    HitEffectRow row_;
    std::function<void()> onDone_;
    platform::TweenHandle tween_;
    int frame_ = 0;
};

} // namespace battle
