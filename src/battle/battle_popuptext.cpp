/*
 * Flies a text in two stages: tweens for the rise, then a timer that starts the glide, whose end
 * removes the text and calls onDone. The callbacks hold weak references only, so the caller must
 * keep the shared pointer for the whole flight.
 */
#include "battle/battle_popuptext.h"

#include "lib/gameglobal.h"
#include "platform/display.h"

namespace battle {

std::shared_ptr<PopUpText> PopUpText::New(lib::GameGlobal& gg, platform::Group* parent,
                                          const std::string& text, double size, platform::Color color,
                                          platform::Point from, platform::Point to) {
    auto t = gg.engine.display().newText(
        parent, {.text = text, .font = platform::kSystemFontBold, .fontSize = size, .color = color});
    // Hidden at the height where the rise will end; show() puts it back to from.y first.
    t->setPosition(from.x, from.y - 100);
    t->setVisible(false);
    return std::make_shared<PopUpText>(gg, std::move(t), from, to);
}

PopUpText::PopUpText(lib::GameGlobal& gg, std::shared_ptr<platform::Text> t, platform::Point from,
                     platform::Point to)
    : text(std::move(t)), gg_(gg), from_(from), to_(to) {}

bool PopUpText::showing() const {
    return text->isVisible() && !text->removed();
}

void PopUpText::show(std::function<void()> onDone) {
    onDone_ = std::move(onDone);
    auto& tweens = gg_.engine.tweens();
    text->setVisible(true);
    text->setY(from_.y);
    text->setAlpha(0);
    std::weak_ptr<PopUpText> weak = weak_from_this();
    tweens_.push_back(tweens.to(text, {.y = from_.y - 100, .alpha = 1},
                                {.time = kRiseMs, .easing = platform::easing::outExpo}));
    // Counted from show(), so it covers rise and hold. With from.y at 400 the text reaches 300
    // after 200 ms, glides from 700 ms and is gone at 1200 ms.
    hold_ = gg_.engine.timers().performWithDelay(kRiseMs + kHoldMs, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto& tw = self->gg_.engine.tweens();
        // Two tweens, because x has an easing of its own.
        self->tweens_.push_back(
            tw.to(self->text, {.x = self->to_.x}, {.time = kGlideMs, .easing = platform::easing::inExpo}));
        self->tweens_.push_back(tw.to(self->text, {.y = self->to_.y, .alpha = 0},
                                      {.time = kGlideMs, .onComplete = [weak] {
                                           auto me = weak.lock();
                                           if (!me) return;
                                           me->text->removeSelf();
                                           // Emptied before the call, so onDone runs once and may
                                           // itself call show().
                                           if (auto done = std::exchange(me->onDone_, {})) done();
                                       }}));
    });
}

void PopUpText::remove() {
    tweens_.clear();
    hold_.cancel();
    onDone_ = {};
    text->removeSelf();
}

} // namespace battle
