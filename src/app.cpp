#include "app.h"

#include "serverconfig.h"
#include "tutorial/tutorial.h"
#include "version_number.h"

namespace app {

namespace {

// The facade's shop family, until the facade takes these calls: gold purchases go to the receipt queue, items
// are paid in gold (bought gold first) and then given.
class ModelShop final : public game::ShopFacade {
public:
    ModelShop(game::Player& player, std::function<game::IapReceipts&()> receipts)
        : player_(player), receipts_(std::move(receipts)) {}

    bool Shop_Gold_WithCheck(std::int64_t bought, std::int64_t bonus, const platform::StoreTransaction& t,
                             std::function<void(const std::string&)> callback) override {
        return receipts_().ValidateReceipt(t, bought, bonus, std::move(callback));
    }
    std::int64_t Shop_Money(std::int64_t amount, std::int64_t price) override {
        return buy(price, "shop_dollar", [&] { player_.UpdateDollar(amount, 0, "shop"); });
    }
    std::int64_t Shop_HPDrink(std::int64_t amount, std::int64_t price) override {
        return buy(price, "hpdrink", [&] { player_.UpdateHPDrink(amount, "shop"); });
    }
    std::int64_t Shop_RageDrink(std::int64_t amount, std::int64_t price) override {
        return buy(price, "ragedrink", [&] { player_.UpdateRageDrink(amount, "shop"); });
    }
    std::int64_t Shop_SpiritDrink(std::int64_t amount, std::int64_t price) override {
        return buy(price, "spiritdrink", [&] { player_.UpdateSpiritDrink(amount, "shop"); });
    }
    std::int64_t Shop_StaminaDrink(std::int64_t amount, std::int64_t price) override {
        return buy(price, "staminadrink", [&] { player_.UpdateStaminaDrink(amount, "shop"); });
    }

private:
    template <class Give>
    std::int64_t buy(std::int64_t price, const char* reason, const Give& give) {
        if (const std::int64_t total = player_.UpdateGold(-price, reason); total < 0) return -total;
        give();
        return 0;
    }

    game::Player& player_;
    std::function<game::IapReceipts&()> receipts_;
};

game::ReceiptCredits receiptCredits(game::Player& player) {
    return {
        [&player](const std::string& uid, const std::string& id, std::int64_t bought, std::int64_t bonus) {
            switch (player.CreditReceiptGold(uid, id, bought, bonus)) {
            case game::ReceiptCredit::Credited: return game::ReceiptCreditOutcome::Credited;
            case game::ReceiptCredit::AlreadyCredited: return game::ReceiptCreditOutcome::AlreadyCredited;
            case game::ReceiptCredit::NotLoaded: break;
            }
            return game::ReceiptCreditOutcome::NotLoaded;
        },
        [&player] { return player.WriteRecordNow(); }};
}

} // namespace

App::App(platform::PlatformOptions options, platform::Settings settings)
    : settings_(std::move(settings)), platform_(std::move(options)),
      // Console output exists only in simulator builds.
      gameGlobal_(std::make_unique<lib::GameGlobal>(
          platform_, settings_, settings_.isSimulator() ? lib::Console::standardError() : lib::Console{})) {
    if (auto appId = settings_.text("socialAppId")) gameGlobal_->fbManager.SetAppID(*appId);
    ConfigureGameServer(gameGlobal_->GameServer, settings_);
    model_ = std::make_unique<game::Model>(*gameGlobal_, kBuildNumber);
    game_ = std::make_unique<game::Game>(*model_, *gameGlobal_);
    shop_ = std::make_unique<ModelShop>(model_->player(),
                                        [this]() -> game::IapReceipts& { return *iapReceipts_; });
    iapReceipts_ = std::make_unique<game::IapReceipts>(*gameGlobal_, receiptCredits(model_->player()));
    store_ = std::make_unique<game::Store>(*gameGlobal_, *shop_);
    iapReceipts_->onTickerCredit([this](const game::ReceiptRecord& r) { store_->reportDelayedPayment(r); });
    // The message box's picker shows the messages the player sent before.
    gameGlobal_->toolkit.messageDialog.pastMessages = [this] { return model_->messages().GetMessages(); };
    // The user's services are made the first time the user id is known; a start-up retry keeps them.
    uidLoaded_ = platform_.events().subscribe("rightAfterUIDLoaded", [this](const nlohmann::json&) {
        // The tutorial engine is the user's: made anew every time, so that it reads that user's progress.
        gameGlobal_->Tutorial = tutorial::New(*gameGlobal_, model_->player());
        if (auto uid = gameGlobal_->uid.GetUID()) gameGlobal_->makeUserServices(*uid, kBuildNumber);
        // The event log stamps its records with the player's play time.
        if (gameGlobal_->eventLog)
            gameGlobal_->eventLog->setFirstPlayTime(
                [this]() -> std::optional<std::int64_t> { return model_->player().GetFirstPlayTime(); });
    });
    systemEvents_ =
        platform_.input().addSystemListener([this](platform::SystemEvent e) { onSystemEvent(e); });
}

App::~App() {
    // The engine reads the model, which goes first.
    gameGlobal_->Tutorial.reset();
    gameGlobal_->toolkit.messageDialog.pastMessages = nullptr;
    // The event log outlives the model, so its play-time source must not reach the model any more.
    if (gameGlobal_->eventLog) gameGlobal_->eventLog->setFirstPlayTime({});
}

void App::logSystemEvent(const char* id) {
    gameGlobal_->Log.log("system", {{"varchar:sys_evid", id}});
}

void App::onSystemEvent(platform::SystemEvent e) {
    auto& gg = *gameGlobal_;
    switch (e) {
    case platform::SystemEvent::Suspend:
        if (gg.activeTime) gg.activeTime->Stop();
        gg.audio.PauseBGM();
        logSystemEvent("suspend");
        break;
    case platform::SystemEvent::Resume:
        // Counting starts again once the clock is corrected, whether or not the server answered.
        gg.gtimer.UpdateClock([this](bool) {
            if (gameGlobal_->activeTime) gameGlobal_->activeTime->Start();
            logSystemEvent("resume");
        });
        resumeMusic_ = platform_.timers().performWithDelay(100, [this] { gameGlobal_->audio.ResumeBGM(); });
        break;
    case platform::SystemEvent::Exit:
        if (gg.activeTime) gg.activeTime->Stop();
        logSystemEvent("exit");
        if (gg.eventLog) gg.eventLog->flush();
        exitRequested_ = true;
        break;
    case platform::SystemEvent::LowMemory: break;
    }
}

} // namespace app
