/*
 * Turns bytes into text: digests and a keyed digest in hexadecimal, and Base64 both ways, with
 * OpenSSL doing the sums. The one-shot digests share digestHex(), while Md5 keeps an OpenSSL
 * context between calls to update() and ends it in hex(). A failure inside OpenSSL shows as an
 * empty string, or as none from base64Decode(), and not as an exception.
 */
#include "platform/digest.h"

#include <array>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace platform {

namespace {

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The buffer has room for the longest digest; len tells how much of it this one filled, 16 bytes
// for MD5 and 20 for SHA-1.
std::string digestHex(std::string_view data, const EVP_MD* md) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1) return {};
    return hexEncode({reinterpret_cast<const char*>(out.data()), len});
}

} // namespace

std::string md5Hex(std::string_view data) {
    return digestHex(data, EVP_md5());
}

// ok falls to false at the first failed step and stays there, so hex() need only look at it once.
// ctx must be declared before ok, whose initializer uses it.
struct Md5::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1;
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5() : context_(std::make_unique<Context>()) {}
// Defined here because the unique_ptr needs the complete Context to delete it.
Md5::~Md5() = default;

void Md5::update(std::string_view bytes) {
    if (context_->ok && !bytes.empty())
        context_->ok = EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) == 1;
}

std::string Md5::hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int len = 0;
    if (!context_->ok || EVP_DigestFinal_ex(context_->ctx, out.data(), &len) != 1) return {};
    // A finished context cannot be finished again: a second hex() returns an empty string, and
    // later updates are ignored.
    context_->ok = false;
    return hexEncode({reinterpret_cast<const char*>(out.data()), len});
}

std::string sha1Hex(std::string_view data) {
    return digestHex(data, EVP_sha1());
}

std::string hmacSha256Hex(std::string_view key, std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytes(data), data.size(), out.data(),
              &len))
        return {};
    return hexEncode({reinterpret_cast<const char*>(out.data()), len});
}

std::string hexEncode(std::string_view in) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(in.size() * 2);
    // The bytes are read as unsigned, or one above 0x7f could give a negative index; 0xa7 gives
    // "a" and "7".
    for (unsigned char c : in) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0xf]);
    }
    return out;
}

std::string base64Encode(std::string_view in) {
    // Each started group of three bytes takes four characters, so 4 bytes need 8. The encoder also
    // writes a zero after them, which falls on the string's own terminator.
    std::string out(4 * ((in.size() + 2) / 3), '\0');
    if (in.empty()) return out;
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes(in), static_cast<int>(in.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string();
    std::string out(3 * (text.size() / 4), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes(text),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // The block decoder keeps the bytes that the padding stands for.
    std::size_t padding = 0;
    // "QQ==" decodes to n = 3 bytes, and its two padding characters cut that to the single byte
    // "A".
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it)
        ++padding;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

} // namespace platform
