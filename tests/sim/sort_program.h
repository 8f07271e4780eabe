// A loop-heavy program at $2000: fills 64 bytes at $3000 descending, sums them into $3E00,
// bubble-sorts them, and starts again. Run by the program test and the simulator benchmark.
#pragma once

#include <cstdint>
#include <vector>

namespace sim::testing {

inline const std::vector<uint8_t> kSortProgram = {
    0xCF, 0x3F, 0x00,                    // 2000 LDS  #$3F00
    0xCE, 0x30, 0x00,                    // 2003 LDX  #$3000
    0xC6, 0x40,                          // 2006 LDAB #64
    0x6B, 0x30,                          // 2008 STAB 1,X+
    0x04, 0x31, 0xFB,                    // 200A DBNE B,$2008
    0xCE, 0x30, 0x00,                    // 200D LDX  #$3000
    0x18, 0x03, 0x00, 0x00, 0x3E, 0x00,  // 2010 MOVW #0,$3E00
    0xCD, 0x00, 0x40,                    // 2016 LDY  #64
    0x87,                                // 2019 CLRA
    0xE6, 0x30,                          // 201A LDAB 1,X+
    0xF3, 0x3E, 0x00,                    // 201C ADDD $3E00
    0x7C, 0x3E, 0x00,                    // 201F STD  $3E00
    0x04, 0x36, 0xF4,                    // 2022 DBNE Y,$2019
    0xC6, 0x3F,                          // 2025 LDAB #63
    0x7B, 0x3E, 0x02,                    // 2027 STAB $3E02
    0xCE, 0x30, 0x00,                    // 202A LDX  #$3000
    0xCD, 0x00, 0x3F,                    // 202D LDY  #63
    0xA6, 0x00,                          // 2030 LDAA 0,X
    0xA1, 0x01,                          // 2032 CMPA 1,X
    0x23, 0x06,                          // 2034 BLS  $203C
    0xE6, 0x01,                          // 2036 LDAB 1,X
    0x6B, 0x00,                          // 2038 STAB 0,X
    0x6A, 0x01,                          // 203A STAA 1,X
    0x08,                                // 203C INX
    0x04, 0x36, 0xF0,                    // 203D DBNE Y,$2030
    0x73, 0x3E, 0x02,                    // 2040 DEC  $3E02
    0x26, 0xE5,                          // 2043 BNE  $202A
    0x20, 0xB9,                          // 2045 BRA  $2000
};

}  // namespace sim::testing
