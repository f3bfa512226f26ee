/*
 * Writes each purchase report as one line of text, kept in call order.
 */
#include "platform/quorvik.h"

#include <cstdio>

namespace platform {

void RecordingQuorvik::PT_OnPurchased(const std::string& productId, double price, const std::string& currency,
                                      int quantity) {
    char number[32];
    // Six significant digits, without trailing zeros: 4.99 stays "4.99", 5.0 becomes "5".
    std::snprintf(number, sizeof number, "%g", price);
    calls_.push_back("PT_OnPurchased " + productId + " " + number + " " + currency + " " +
                     std::to_string(quantity));
}

} // namespace platform
