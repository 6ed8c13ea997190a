#include "refdata/blowfish.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

uint32_t Word(std::string_view hex) { return static_cast<uint32_t>(std::stoul(std::string(hex), nullptr, 16)); }

TEST(Blowfish, MatchesPublishedVectorsBothWays) {
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"f0e1d2c3b4a5968778695a4b3c2d", "fedcba9876543210", "1f85031c19e11968"},
        {"f0e1d2c3b4a5968778695a4b3c2d1e0f", "fedcba9876543210", "93142887ee3be15c"},
    };
    for (const Vector& v : vectors) {
        Blowfish cipher;
        cipher.SetKey(FromHex(v.key));
        const std::string_view plain = v.plain;
        const std::string_view expected = v.cipher;
        uint32_t left = Word(plain.substr(0, 8));
        uint32_t right = Word(plain.substr(8));
        cipher.EncryptBlock(left, right);
        EXPECT_EQ(left, Word(expected.substr(0, 8))) << v.key;
        EXPECT_EQ(right, Word(expected.substr(8))) << v.key;
        cipher.DecryptBlock(left, right);
        EXPECT_EQ(left, Word(plain.substr(0, 8))) << v.key;
        EXPECT_EQ(right, Word(plain.substr(8))) << v.key;
    }
}

TEST(Blowfish, LittleEndianHelpersSwapEachHalfAroundTheBlockOperation) {
    Blowfish cipher;
    cipher.SetKey(FromHex("0123456789abcdef"));
    // 0x11111111 in either byte order, so the published vector reads the same little-endian.
    unsigned char blocks[16] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    cipher.EncryptLittleEndian(blocks, 2);
    uint32_t left = 0x11111111;
    uint32_t right = 0x11111111;
    cipher.EncryptBlock(left, right);
    EXPECT_EQ(blocks[0] | blocks[1] << 8 | blocks[2] << 16 | static_cast<uint32_t>(blocks[3]) << 24, left);
    EXPECT_EQ(blocks[4] | blocks[5] << 8 | blocks[6] << 16 | static_cast<uint32_t>(blocks[7]) << 24, right);
    left = 0x04030201;
    right = 0x08070605;
    cipher.EncryptBlock(left, right);
    EXPECT_EQ(blocks[8] | blocks[9] << 8 | blocks[10] << 16 | static_cast<uint32_t>(blocks[11]) << 24, left);
    cipher.DecryptLittleEndian(blocks, 2);
    const unsigned char expected[16] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(std::string(blocks, blocks + 16), std::string(expected, expected + 16));
}

}  // namespace
}  // namespace quorvane
