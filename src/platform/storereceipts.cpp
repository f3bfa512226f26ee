/*
 * Builds receipts signed with an HMAC key in the shapes of four stores, checks such receipts
 * again, and reads the amounts out of gold product names. On the way out, makeStandInReceipt turns
 * facts into a receipt and a signature. On the way back, verifyStandInReceipt picks the reader of
 * the named store, which parses the text, computes the HMAC again and returns the facts or none.
 * Both directions must build the signed text alike, so they share signedLine and
 * samsungPurchaseId. No state is kept between calls.
 */
#include "platform/storereceipts.h"

#include "platform/digest.h"
#include "platform/json.h"

#include <cctype>
#include <charconv>

namespace platform {

using nlohmann::json;

namespace {

constexpr std::string_view kGoldPrefix = "goldbarsx";

// The whole number that starts the text, and how many characters it took.
std::optional<std::pair<std::int64_t, std::size_t>> leadingNumber(std::string_view s) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // from_chars accepts a minus sign but neither a plus sign nor leading blanks, so only the
    // minus needs its own test. A number too large for 64 bits sets ec and counts as no number.
    if (ec != std::errc() || end == s.data() || s.front() == '-') return std::nullopt;
    return std::pair{n, static_cast<std::size_t>(end - s.data())};
}

// The text under the apple and tizen HMACs, such as "tizen|goldbarsx120_20|T1|O1|1000". Field
// order and separators are part of what is signed, so a change here makes receipts issued earlier
// fail.
std::string signedLine(const ReceiptFacts& f) {
    return f.store + "|" + f.productId + "|" + f.transactionId + "|" + f.orderId + "|" +
           std::to_string(f.purchaseTimeMs);
}

// Eight hexadecimal digits to a group, as the phone writes the bytes of its receipt.
std::string bracketedHex(std::string_view bytes) {
    // Two digits make a byte, so a full group is four bytes and the last may be shorter: the bytes
    // 01 to 05 give "<01020304 05>".
    const std::string hex = hexEncode(bytes);
    std::string out = "<";
    for (std::size_t i = 0; i < hex.size(); i += 8) {
        if (i > 0) out += ' ';
        out += hex.substr(i, 8);
    }
    return out + ">";
}

std::int64_t integerOf(const json& j, const char* key) {
    const auto it = j.find(key);
    // A missing time, or one that is a fraction or a text, reads as 0 instead of throwing.
    return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

std::optional<json> objectOf(std::string_view text) {
    auto j = parseJson(text);
    // Arrays and bare values stop here, so the readers can look up members by name.
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

std::optional<ReceiptFacts> readApple(std::string_view receipt, std::string_view key) {
    // Expects the Base64 of the record's bytes, not the bracketed digits makeStandInReceipt
    // returns; the caller converts in between.
    const auto bytes = base64Decode(receipt);
    const auto j = bytes ? objectOf(*bytes) : std::nullopt;
    if (!j) return std::nullopt;
    // The record has no order id, so the transaction id fills both places, just as it does when
    // the receipt is signed.
    ReceiptFacts f{"apple", stringMember(*j, "product_id"), stringMember(*j, "transaction_id"),
                   stringMember(*j, "transaction_id"), integerOf(*j, "purchase_date_ms")};
    if (stringMember(*j, "signature") != hmacSha256Hex(key, signedLine(f))) return std::nullopt;
    return f;
}

std::optional<ReceiptFacts> readGoogle(std::string_view receipt, std::string_view signature,
                                       std::string_view key) {
    // The HMAC covers the text byte for byte, so it is tested on the raw receipt before parsing.
    // Even one added blank makes it fail.
    if (signature != hmacSha256Hex(key, receipt)) return std::nullopt;
    const auto j = objectOf(receipt);
    // On a const json, operator[] requires the key to exist, hence the contains test first.
    const json* orders = j && j->contains("orders") ? &(*j)["orders"] : nullptr;
    if (!orders || !orders->is_array() || orders->empty() || !orders->front().is_object())
        return std::nullopt;
    // Only the first order counts; further entries of the list are ignored.
    const json& o = orders->front();
    return ReceiptFacts{"google", stringMember(o, "productId"), stringMember(o, "purchaseToken"),
                        stringMember(o, "orderId"), integerOf(o, "purchaseTime")};
}

std::optional<ReceiptFacts> readSamsung(std::string_view receipt, std::string_view productId,
                                        std::string_view key) {
    const auto j = objectOf(receipt);
    if (!j) return std::nullopt;
    const std::string payment = stringMember(*j, "mPaymentId");
    // The product comes from the caller, not from the receipt. It is tied to the payment by the
    // purchase id, which must equal the HMAC over both.
    if (payment.empty() || stringMember(*j, "mPurchaseId") != samsungPurchaseId(productId, payment, key))
        return std::nullopt;
    return ReceiptFacts{"samsung", std::string(productId), payment, stringMember(*j, "mPurchaseId"), 0};
}

std::optional<ReceiptFacts> readTizen(std::string_view receipt, std::string_view signature,
                                      std::string_view key) {
    const auto j = objectOf(receipt);
    if (!j) return std::nullopt;
    ReceiptFacts f{"tizen", stringMember(*j, "itemId"), stringMember(*j, "transactionId"),
                   stringMember(*j, "orderId"), integerOf(*j, "purchaseDate")};
    // The signature has to repeat the order id, while the HMAC that binds all the facts sits
    // inside the text.
    if (signature != f.orderId || stringMember(*j, "hmac") != hmacSha256Hex(key, signedLine(f)))
        return std::nullopt;
    return f;
}

} // namespace

std::optional<GoldProductName> readGoldProductName(std::string_view name) {
    if (!name.starts_with(kGoldPrefix)) return std::nullopt;
    const std::string_view rest = name.substr(kGoldPrefix.size());
    const auto amount = leadingNumber(rest);
    if (!amount) return std::nullopt;
    GoldProductName out{amount->first, 0};
    const std::string_view after = rest.substr(amount->second);
    // "goldbarsx120_20" leaves "_20" here and gives 120 and 20. "goldbarsx120", "goldbarsx120_"
    // and "goldbarsx120_x" are still gold names, with a bonus of 0. The cast is needed because
    // ispunct is undefined for negative char values.
    if (after.size() >= 2 && std::ispunct(static_cast<unsigned char>(after.front())))
        if (const auto bonus = leadingNumber(after.substr(1))) out.bonus = bonus->first;
    return out;
}

std::string samsungPurchaseId(std::string_view itemId, std::string_view paymentId, std::string_view key) {
    return hmacSha256Hex(key, "samsung|" + std::string(itemId) + "|" + std::string(paymentId));
}

SignedReceipt makeStandInReceipt(const ReceiptFacts& f, std::string_view key) {
    if (f.store == "apple") {
        const json payload = {{"bid", "fightcareer"},
                              {"product_id", f.productId},
                              {"transaction_id", f.transactionId},
                              {"purchase_date_ms", f.purchaseTimeMs}};
        // readApple finds no order id in the record and signs with the transaction id instead, so
        // the same replacement has to happen here or the HMACs differ.
        ReceiptFacts signedFacts = f;
        signedFacts.orderId = f.transactionId;
        json withSignature = payload;
        withSignature["signature"] = hmacSha256Hex(key, signedLine(signedFacts));
        return {bracketedHex(writeJson(withSignature)), ""};
    }
    if (f.store == "google") {
        const json order = {{"orderId", f.orderId},     {"packageName", "com.fightcareer"},
                            {"productId", f.productId}, {"purchaseTime", f.purchaseTimeMs},
                            {"purchaseState", 0},       {"purchaseToken", f.transactionId}};
        // The text is written once, then both signed and returned, because readGoogle tests the
        // HMAC against exactly these bytes.
        const std::string text = writeJson({{"nonce", f.purchaseTimeMs}, {"orders", json::array({order})}});
        return {text, hmacSha256Hex(key, text)};
    }
    // The receipt stays empty: whoever passes it on must supply the JSON with mPaymentId and
    // mPurchaseId that readSamsung parses, the payment being this transaction id.
    if (f.store == "samsung") return {"", samsungPurchaseId(f.productId, f.transactionId, key)};
    // Reached for every store name not handled above. The HMAC covers f.store, and readTizen
    // computes it with "tizen", so only facts carrying that name verify later.
    const json payload = {{"itemId", f.productId},
                          {"transactionId", f.transactionId},
                          {"orderId", f.orderId},
                          {"purchaseDate", f.purchaseTimeMs},
                          {"hmac", hmacSha256Hex(key, signedLine(f))}};
    return {writeJson(payload), f.orderId};
}

std::optional<ReceiptFacts> verifyStandInReceipt(std::string_view store, std::string_view receipt,
                                                 std::string_view signature, std::string_view productId,
                                                 std::string_view key) {
    // Stays empty for an unknown store name, which then ends as none below.
    std::optional<ReceiptFacts> facts;
    if (store == "apple")
        facts = readApple(receipt, key);
    else if (store == "google")
        facts = readGoogle(receipt, signature, key);
    else if (store == "samsung")
        facts = readSamsung(receipt, productId, key);
    else if (store == "tizen")
        facts = readTizen(receipt, signature, key);
    // A correctly signed receipt for another product is refused here, and so is one without a
    // transaction id.
    if (!facts || facts->productId != productId || facts->transactionId.empty()) return std::nullopt;
    return facts;
}

} // namespace platform
