#include "refdata/encipher.h"

#include "refdata/blowfish.h"

namespace quorvane {
namespace {

unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

std::string EncipherDataFile(std::string_view plain, std::string_view key) {
    Blowfish cipher;
    cipher.SetKey(key);
    std::string image(plain);
    image.resize((image.size() + 7) / 8 * 8, '\0');
    cipher.EncryptLittleEndian(Bytes(image), image.size() / 8);
    return image;
}

std::string DecipherDataFile(std::string_view cipherText, std::string_view key) {
    Blowfish cipher;
    cipher.SetKey(key);
    std::string image(cipherText);
    // A trailing part block is deciphered zero-filled, as the reader does with a fresh buffer.
    image.resize((cipherText.size() + 7) / 8 * 8, '\0');
    cipher.DecryptLittleEndian(Bytes(image), image.size() / 8);
    image.resize(cipherText.size());
    return image;
}

}  // namespace quorvane
