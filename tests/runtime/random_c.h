// Seeded random C programs whose meaning is the same on the 16-bit target and on the host: every
// type is one of the program's own names (the target's char, short, int, long spellings; on the
// host the exact-width types), every value whose type would differ between a 16-bit and a 32-bit
// int is cast back to a type of the program, and nothing is undefined (no signed overflow, no
// shift out of range, no division by zero, no access out of bounds, no unsequenced side effects,
// no order of calls that matters).
#pragma once

#include <cstdint>
#include <string>

namespace rttest {

// The program of `seed`. Compiled with KIT_HOST defined it uses the host's <stdint.h>. It leaves
// its checksums in `uint32 res_ck[kRandomChecks]` and main returns 0.
std::string random_c_program(uint32_t seed);

inline constexpr int kRandomChecks = 4;

}  // namespace rttest
