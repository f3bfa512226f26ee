#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How a gold product is named: "goldbarsx" and the gold, optionally one punctuation character and the bonus
// gold ("goldbarsx120_20"). Both the game and its stores' product lists follow it.
struct GoldProductName {
    std::int64_t amount = 0;
    std::int64_t bonus = 0;
};
std::optional<GoldProductName> readGoldProductName(std::string_view name);

// What one charge of the stand-in store says inside its receipt.
struct ReceiptFacts {
    std::string store; // "apple", "google", "samsung" or "tizen"
    std::string productId;
    std::string transactionId;
    std::string orderId;
    std::int64_t purchaseTimeMs = 0;
};

// A receipt in its store's shape, signed with the stand-in store's key:
// - apple: the bytes of a JSON record as hexadecimal digits in angle brackets, in groups of eight with
// blanks;
// - google: a JSON text whose list "orders" holds the order; the signature is the key's HMAC of the text;
// - samsung: the purchase id (mPurchaseId) is the signature, bound to item and payment;
// - tizen: a JSON text with an HMAC inside; the signature is the order number.
struct SignedReceipt {
    std::string receipt;
    std::string signature;
};
SignedReceipt makeStandInReceipt(const ReceiptFacts& facts, std::string_view key);
// The samsung purchase id of an item and a payment.
std::string samsungPurchaseId(std::string_view itemId, std::string_view paymentId, std::string_view key);

// A receipt as the game sends it to the game server (apple's converted to Base64), tested against the key:
// its facts when the signature holds and it is a receipt of that product; none otherwise.
std::optional<ReceiptFacts> verifyStandInReceipt(std::string_view store, std::string_view receipt,
                                                 std::string_view signature, std::string_view productId,
                                                 std::string_view key);

} // namespace platform
