#pragma once
// splitmix64: the same sequence on every platform, unlike the standard distributions.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::generator {

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    // True with the given chance in percent.
    bool Percent(int chance) { return Between(0, 99) < chance; }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

    template <typename T>
    const T& Pick(const std::vector<T>& v) {
        return v[Next() % v.size()];
    }
    // Favours the front of the vector, as real coding favours a few common codes.
    template <typename T>
    const T& PickCommon(const std::vector<T>& v) {
        const double u = Unit();
        return v[static_cast<size_t>(u * u * u * static_cast<double>(v.size()))];
    }

private:
    uint64_t state_;
};

}  // namespace quorvane::generator
