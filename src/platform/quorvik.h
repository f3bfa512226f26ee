#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The maker's native plug-in, which reports purchases to the tracking service. The game asks whether it
// offers a function before calling it.
class Quorvik {
public:
    virtual ~Quorvik() = default;
    virtual bool offers(std::string_view function) const = 0;
    virtual void PT_OnPurchased(const std::string& productId, double price, const std::string& currency,
                                int quantity) = 0;
    // A tracking event by its id.
    virtual void PT_SendEvent(const std::string& eventId) = 0;
};

// The desktop has no tracking service: the stand-in only keeps what it was asked, one line per call
// ("PT_OnPurchased PRODUCT PRICE CURRENCY QUANTITY", "PT_SendEvent ID").
class RecordingQuorvik final : public Quorvik {
public:
    bool offers(std::string_view function) const override {
        return function == "PT_OnPurchased" || function == "PT_SendEvent";
    }
    void PT_OnPurchased(const std::string& productId, double price, const std::string& currency,
                        int quantity) override;
    void PT_SendEvent(const std::string& eventId) override { calls_.push_back("PT_SendEvent " + eventId); }
    const std::vector<std::string>& calls() const { return calls_; }

private:
    std::vector<std::string> calls_;
};

} // namespace platform
