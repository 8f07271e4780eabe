// The processor family that the assembler, the simulator and the compiler share. Each keeps the
// numbers its files, options and commands use; these functions convert at those edges.
#pragma once

#include <cstdint>

namespace kit {

enum class CpuFamily : uint8_t { kHc12, kHcs12, kHcs12x, kXgate };

// Assembler model (OPTION, the run's start): 0 HC12, 1 HCS12, 2 HCS12X, 3 XGATE.
constexpr int to_asm_model(CpuFamily f) { return static_cast<int>(f); }
constexpr CpuFamily from_asm_model(int model) {
    return model >= 0 && model <= 3 ? static_cast<CpuFamily>(model) : CpuFamily::kHcs12;
}

// Simulator family: 0 HC12, 1 HCS12, 2 HCS12X (XGATE code belongs to an HCS12X).
constexpr int to_sim_family(CpuFamily f) {
    return f == CpuFamily::kXgate ? 2 : static_cast<int>(f);
}
constexpr CpuFamily from_sim_family(int family) {
    return family == 0 ? CpuFamily::kHc12 : family == 2 ? CpuFamily::kHcs12x : CpuFamily::kHcs12;
}

// Compiler target (-m option, the output's OPTION line): 1 HCS12, 2 HCS12X, 3 XGATE.
constexpr int to_cc_target(CpuFamily f) {
    return f == CpuFamily::kHcs12x ? 2 : f == CpuFamily::kXgate ? 3 : 1;
}
constexpr CpuFamily from_cc_target(int target) {
    return target == 2 ? CpuFamily::kHcs12x : target == 3 ? CpuFamily::kXgate : CpuFamily::kHcs12;
}

}  // namespace kit
