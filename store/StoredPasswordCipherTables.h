#pragma once

#include <cstdint>

namespace quarn::cipher_tables {

// Initial subkeys P[0..17] and S-boxes S0..S3 before any key schedule.
extern const uint32_t kInitialP[18];
extern const uint32_t kInitialS[4][256];

} // namespace quarn::cipher_tables
