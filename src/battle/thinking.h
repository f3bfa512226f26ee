#pragma once

#include "lib/ui.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace game {
class Game;
}

namespace battle::thinking {

// The wait while the beaten fighter thinks it over: its picture swings, two seconds a swing. Without a no
// callback it ends with yes (a bribe, already paid); with one the convince roll decides, and a refusal
// slides the picture out first.
class Thinking : public std::enable_shared_from_this<Thinking> {
public:
    static constexpr double kSwingMs = 2000;
    static constexpr double kSlideMs = 1000;

    Thinking(lib::GameGlobal& gg, game::Game& game) : gg_(gg), game_(game) {}

    std::shared_ptr<lib::ModalDialogBox> box;
    std::shared_ptr<platform::Group> picture;

private:
    friend std::shared_ptr<Thinking> open(lib::GameGlobal&, game::Game&, const nlohmann::json&, int,
                                          std::function<void()>, std::function<void()>);
    void start(const nlohmann::json& ticket, int swings, std::function<void()> yes, std::function<void()> no);
    void swing(double now);
    void end();

    lib::GameGlobal& gg_;
    game::Game& game_;
    nlohmann::json ticket_;
    int swings_ = 1;
    double began_ = -1;
    double baseX_ = 0;
    std::function<void()> yes_, no_;
    platform::Subscription frame_;
    platform::TweenHandle slide_;
};

std::shared_ptr<Thinking> open(lib::GameGlobal& gg, game::Game& game, const nlohmann::json& ticketId,
                               int swings, std::function<void()> yes, std::function<void()> no = {});

} // namespace battle::thinking
