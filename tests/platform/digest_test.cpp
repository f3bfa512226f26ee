/*
 * Checks the MD5, SHA-1, HMAC-SHA256 and Base64 functions against published test vectors. Each
 * test runs a table of inputs through one function and compares the text it returns, which is
 * lower-case hex for the digests. The inputs are chosen around block and padding limits, where
 * such code tends to go wrong.
 */
#include "platform/digest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The input is a std::string because it may hold any bytes, zero included; expected is the encoded
// text, not raw digest bytes.
struct Vector {
    std::string input;
    std::string expected;
};

std::string bytes(std::size_t n, char c) {
    return std::string(n, c);
}

TEST(Digest, Md5MatchesRfc1321) {
    // The last two inputs need a second 64-byte block. The 62 characters leave no room for the
    // padding byte and the 8-byte length (62 + 1 + 8 = 71), and the 80 digits overrun the first
    // block by themselves.
    const std::vector<Vector> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(md5Hex(c.input), c.expected) << c.input;
}

TEST(Digest, Sha1MatchesFips180Vectors) {
    // The 56-byte input spills its padding into a second block (56 + 1 + 8 = 65). A million bytes
    // are exactly 15625 blocks of 64, so there the padding fills a block of its own.
    const std::vector<Vector> cases = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {bytes(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // The message is cut to 60 characters so that a failure does not print a million letters.
    for (const auto& c : cases)
        EXPECT_EQ(sha1Hex(c.input), c.expected) << c.input.substr(0, 60);
}

TEST(Digest, HmacSha256MatchesRfc4231) {
    // The key is the 25 bytes 1 to 25 in rising order.
    std::string key4;
    for (char c = 1; c <= 25; ++c)
        key4.push_back(c);
    struct Case {
        std::string key, data, expected;
    };
    // Keys of 131 bytes exceed the 64-byte block of SHA-256, so HMAC must hash them first. Bytes
    // such as 0xaa are negative where char is signed, so these rows also catch a wrong widening.
    const std::vector<Case> cases = {
        {bytes(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {bytes(20, '\xaa'), bytes(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key4, bytes(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {bytes(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {bytes(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
         "to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hmacSha256Hex(c.key, c.data), c.expected) << c.data;
    // Test case 5 publishes only the first 128 bits.
    EXPECT_EQ(hmacSha256Hex(bytes(20, '\x0c'), "Test With Truncation").substr(0, 32),
              "a3b6167473100ee06e0c796c2955552b");
}

TEST(Digest, Base64MatchesRfc4648AndKeepsLongTextOnOneLine) {
    // Inputs of one, two and three bytes cover two, one and no padding signs. The explicit length
    // 3 keeps the trailing zero byte, which a plain literal would lose, and the slashes show the
    // standard alphabet.
    const std::vector<Vector> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64Encode(c.input), c.expected) << c.input;
    const std::string long64 = base64Encode(bytes(100, 'a'));
    // 100 bytes make 34 groups of three, the last one padded, and 34 * 4 = 136 characters.
    EXPECT_EQ(long64.size(), 136u);
    EXPECT_EQ(long64.find('\n'), std::string::npos);
}

} // namespace
