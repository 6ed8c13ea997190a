#include "refdata/encipher.h"

#include "refdata/blowfish.h"

namespace quorvane {
namespace {

// A trailing part block is worked on zero-filled (as the reader's fresh buffer is) and cut back.
std::string Transform(std::string_view input, std::string_view key, size_t keptSize, bool encipher) {
    Blowfish cipher;
    cipher.SetKey(key);
    std::string image(input);
    image.resize((input.size() + 7) / 8 * 8, '\0');
    unsigned char* bytes = reinterpret_cast<unsigned char*>(image.data());
    if (encipher)
        cipher.EncryptLittleEndian(bytes, image.size() / 8);
    else
        cipher.DecryptLittleEndian(bytes, image.size() / 8);
    image.resize(keptSize);
    return image;
}

}  // namespace

std::string EncipherDataFile(std::string_view plain, std::string_view key) {
    return Transform(plain, key, (plain.size() + 7) / 8 * 8, true);
}

std::string DecipherDataFile(std::string_view cipherText, std::string_view key) {
    return Transform(cipherText, key, cipherText.size(), false);
}

}  // namespace quorvane
