#include "pane/mainmenu.h"

#include "lib/quitdialog.h"
#include "lib/ui.h"

namespace pane {

MainMenu::MainMenu(lib::GameGlobal& gg, game::Model& model) : gg_(gg), model_(model) {
    auto& d = gg.engine.display();
    auto header = d.newGroup();
    d.newRect(header.get(), d.screenOriginX(), 0, d.actualContentWidth(), kFrameHeight)
        ->setFillColor({16, 24, 40, 230});
    line_ = d.newEmbossedText(header.get(), {.text = "",
                                             .x = d.contentCenterX(),
                                             .y = kFrameHeight / 2,
                                             .font = platform::kSystemFontBold,
                                             .fontSize = 28});
    gg.playerStatsView = header;
    gg.notification = d.newGroup();
    gg.debugView = d.newGroup();
    gg.SetHeaderMode = [&gg](bool visible) {
        if (gg.playerStatsView) gg.playerStatsView->setVisible(visible);
        if (gg.notification) gg.notification->setVisible(visible);
    };
    gg.SetHeaderMode(false);
    frames_ = gg.engine.onEnterFrame([this](double) {
        if (gg_.playerStatsView && gg_.playerStatsView->isVisible()) refresh();
    });
    keys_ = gg.engine.input().addKeyListener([this](const platform::KeyEvent& e) { return onKey(e); });
}

MainMenu::~MainMenu() {
    for (auto* view : {&gg_.playerStatsView, &gg_.notification, &gg_.debugView}) {
        if (*view) (*view)->removeSelf();
        view->reset();
    }
    gg_.SetHeaderMode = nullptr;
}

std::string MainMenu::summary() const {
    return line_->text();
}

void MainMenu::refresh() {
    const auto& r = model_.player().record();
    auto money = [&](std::int64_t n) { return lib::FormatNumberWithCommaForMoney(gg_.Localizer, double(n)); };
    std::string text = (r.name.empty() ? std::string("-") : r.name) + "   Lv " + std::to_string(r._level) +
                       "   $" + money(r.dollar) + "   Gold " + money(r.gold + r.gold_real);
    if (text != line_->text()) line_->setText(std::move(text));
}

bool MainMenu::onKey(const platform::KeyEvent& e) {
    using platform::Key;
    if (e.key == Key::VolumeUp || e.key == Key::VolumeDown) return false;
    if (e.key != Key::Back || e.phase != platform::KeyPhase::Down) return true;
    if (gg_.toolkit.backButtonQueue.onListen()) return true;
    const auto& scene = gg_.engine.scenes().currentSceneName();
    if (scene == "scene_home" || scene == "scene_title") lib::quitdialog::Open(gg_);
    return true;
}

} // namespace pane
