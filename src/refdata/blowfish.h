#pragma once
// Blowfish as published (16 rounds, pi-derived tables), with the data files' little-endian halves.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane {

class Blowfish {
public:
    void SetKey(std::string_view key);
    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    // ECB over whole 8-byte blocks, each half read and stored little-endian.
    void DecryptLittleEndian(unsigned char* data, size_t blocks) const;
    void EncryptLittleEndian(unsigned char* data, size_t blocks) const;

private:
    uint32_t F(uint32_t x) const;

    uint32_t p_[18] = {};
    uint32_t s_[4][256] = {};
};

}  // namespace quorvane
