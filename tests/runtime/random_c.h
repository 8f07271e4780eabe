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

// Forms the generator can write beside its base ones, each behind its own switch. A form that is
// off draws no random numbers, so the other forms of a seed stay the same program.
struct RandomForms {
    // nodes of a doubly linked list and a tree read, written and compared through -> chains, and
    // walked by loops
    bool chains = false;
    // compound assignments with wider, narrower and float right sides
    bool mixed_compound = false;
    // assignments and calls inside an index of the left side and inside arguments
    bool inner_effects = false;
    // struct assignments and struct calls as operands and arguments, a struct call stored through
    // a pointer
    bool struct_operands = false;
    // local arrays and structs with nested braces, brace elision and addresses of locals and
    // run-time values in their initialisers
    bool local_aggregates = false;
    // a local 2-D array, a pointer to rows, loops over both indexes
    bool arrays2d = false;
    // float data and expressions whose values stay in range
    bool floats = false;
};

// Every form (programs with more code than the default script holds: link them with
// kWideCodeScript); KIT_RANDOM_C_FORMS=+name,-name,... changes them (names: chains,
// mixed_compound, inner_effects, struct_operands, local_aggregates, arrays2d, floats, all).
RandomForms random_forms_from_env();

// The program of `seed`. Compiled with KIT_HOST defined it uses the host's <stdint.h>. It leaves
// its checksums in `uint32 res_ck[kRandomChecks]` and main returns 0.
std::string random_c_program(uint32_t seed, const RandomForms& forms = RandomForms{});

inline constexpr int kRandomChecks = 4;

}  // namespace rttest
