#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Message digests as lower-case hexadecimal text.
std::string md5Hex(std::string_view data);
std::string sha1Hex(std::string_view data);
std::string hmacSha256Hex(std::string_view key, std::string_view data);

std::string hexEncode(std::string_view bytes);
// Standard alphabet with padding, no line breaks.
std::string base64Encode(std::string_view bytes);
// The bytes of standard Base64 text with its padding; none for anything else.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace platform
