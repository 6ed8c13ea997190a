#pragma once
// The standard initial state of Blowfish before the key schedule.

#include <cstdint>

namespace quorvane {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

}  // namespace quorvane
