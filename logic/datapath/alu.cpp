/*
 * Computes an eight-bit function in an int wide enough to keep the carry, then takes N and Z from
 * the low byte and, for the arithmetic codes alone, C and V.
 */
#include "logic/datapath/alu.h"

namespace logic::datapath {

AluResult lt_alu_compute(int f, uint8_t a, uint8_t b, int cin) {
    cin = cin ? 1 : 0;
    int s = 0;
    bool arith = false;
    switch (f & 15) {
        case 1:
            s = a;
            break;
        case 2:
            s = b;
            break;
        case 3:
            s = ~a & 0xFF;
            break;
        case 4:
            s = ~b & 0xFF;
            break;
        case 5:
            s = a | b;
            break;
        case 6:
            s = a & b;
            break;
        case 7:
            s = a ^ b;
            break;
        case 8:
            s = a + cin, arith = true;
            break;
        case 9:
            s = a + 0xFF + cin, arith = true;
            break;
        case 10:
            s = a + b + cin, arith = true;
            break;
        case 11:
            s = a + a + cin, arith = true;
            break;
        case 12:
            s = a - b - 1 + cin, arith = true;
            break;
        case 15:
            s = 0xFF;
            break;
        // Codes 0, 13 and 14 end here: result 0, so Z is set.
        default:
            s = 0;
            break;
    }
    AluResult r;
    // Subtraction can leave s negative: 0 - 1 - 1 + 0 = -2 is masked to 0xFE.
    r.result = static_cast<uint8_t>(s & 0xFF);
    const bool a7 = a & 0x80, b7 = b & 0x80, r7 = r.result & 0x80;
    if (r7) r.flags |= kFlagN;
    if (r.result == 0) r.flags |= kFlagZ;
    if (!arith) return r;
    bool c, v;
    if ((f & 15) == 12) {
        // C means borrow here: 5 - 5 with cin 1 sums to 5 + 250 + 1 = 256 and leaves C clear; with
        // cin 0 the sum is 255 and C is set.
        c = a + (255 - b) + cin < 256;
        v = (a7 && !b7 && !r7) || (!a7 && b7 && r7);
    } else {
        c = (s >> 8) & 1;
        v = (a7 && b7 && !r7) || (!a7 && !b7 && r7);
    }
    if (c) r.flags |= kFlagC;
    if (v) r.flags |= kFlagV;
    return r;
}

}  // namespace logic::datapath
