#include "refdata/blowfish.h"

#include <cstring>
#include <utility>

#include "refdata/blowfishtables.h"

namespace quorvane {
namespace {

uint32_t LoadLittleEndian(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void StoreLittleEndian(uint32_t value, unsigned char* bytes) {
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

// Applies `operation` to every 8-byte block in place, each half read and stored little-endian.
template <class Operation>
void ForEachBlock(unsigned char* data, size_t blocks, Operation operation) {
    for (size_t b = 0; b < blocks; ++b, data += 8) {
        uint32_t left = LoadLittleEndian(data);
        uint32_t right = LoadLittleEndian(data + 4);
        operation(left, right);
        StoreLittleEndian(left, data);
        StoreLittleEndian(right, data + 4);
    }
}

}  // namespace

void Blowfish::SetKey(std::string_view key) {
    std::memcpy(p_, kBlowfishInitialP, sizeof p_);
    std::memcpy(s_, kBlowfishInitialS, sizeof s_);
    if (!key.empty()) {
        size_t next = 0;
        for (uint32_t& word : p_) {
            uint32_t data = 0;
            for (int i = 0; i < 4; ++i) {
                data = data << 8 | static_cast<unsigned char>(key[next]);
                next = (next + 1) % key.size();
            }
            word ^= data;
        }
    }
    uint32_t left = 0;
    uint32_t right = 0;
    for (size_t i = 0; i < 18; i += 2) {
        EncryptBlock(left, right);
        p_[i] = left;
        p_[i + 1] = right;
    }
    for (auto& box : s_) {
        for (size_t i = 0; i < 256; i += 2) {
            EncryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

uint32_t Blowfish::F(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const {
    for (int i = 0; i < 16; ++i) {
        left ^= p_[i];
        right ^= F(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p_[16];
    left ^= p_[17];
}

void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const {
    for (int i = 17; i > 1; --i) {
        left ^= p_[i];
        right ^= F(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p_[1];
    left ^= p_[0];
}

void Blowfish::DecryptLittleEndian(unsigned char* data, size_t blocks) const {
    ForEachBlock(data, blocks, [this](uint32_t& left, uint32_t& right) { DecryptBlock(left, right); });
}

void Blowfish::EncryptLittleEndian(unsigned char* data, size_t blocks) const {
    ForEachBlock(data, blocks, [this](uint32_t& left, uint32_t& right) { EncryptBlock(left, right); });
}

}  // namespace quorvane
