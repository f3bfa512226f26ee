#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Message digests as lower-case hexadecimal text.
std::string md5Hex(std::string_view data);
std::string sha1Hex(std::string_view data);
std::string hmacSha256Hex(std::string_view key, std::string_view data);

// MD5 of bytes that come in pieces, such as a file read a chunk at a time: hex() equals md5Hex of all the
// pieces joined.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void update(std::string_view bytes);
    // Ends the digest; later updates start nothing new.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

std::string hexEncode(std::string_view bytes);
// Standard alphabet with padding, no line breaks.
std::string base64Encode(std::string_view bytes);
// The bytes of standard Base64 text with its padding; none for anything else.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace platform
