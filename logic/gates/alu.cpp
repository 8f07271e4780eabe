#include "logic/gates/alu.h"

namespace logic {

const char* lt_alu_function_text(int f) {
    static const char* const kText[16] = {"0",
                                          "D",
                                          "E",
                                          "D'",
                                          "E'",
                                          "D OR E",
                                          "D AND E",
                                          "D XOR E",
                                          "D + Cin",
                                          "D - 1 + Cin",
                                          "D + E + Cin",
                                          "D + D + Cin",
                                          "D - E - 1 + Cin",
                                          "0",
                                          "0",
                                          "FF"};
    return kText[f & 15];
}

AluResult lt_alu_compute(int f, std::uint8_t a, std::uint8_t b, int cin) {
    cin = cin ? 1 : 0;
    int s = 0;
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
            s = a + cin;
            break;
        case 9:
            s = a + 0xFF + cin;
            break;
        case 10:
            s = a + b + cin;
            break;
        case 11:
            s = a + a + cin;
            break;
        case 12:
            s = a - b - 1 + cin;
            break;
        case 15:
            s = 0xFF;
            break;
        default:
            s = 0;
            break;
    }
    AluResult r;
    r.result = static_cast<std::uint8_t>(s & 0xFF);
    const bool a7 = a & 0x80, b7 = b & 0x80, r7 = r.result & 0x80;
    if (r7) r.flags |= kFlagN;
    if (r.result == 0) r.flags |= kFlagZ;
    if (!lt_alu_is_arithmetic(f & 15)) return r;
    bool c, v;
    if ((f & 15) == 12) {
        // a borrow: no carry out of A + not B + Cin
        c = a + (255 - b) + cin < 256;
        v = (a7 && !b7 && !r7) || (!a7 && b7 && r7);
    } else {
        // the sign bit of B decides V also where B is no operand of the sum (8, 9, 11)
        c = (s >> 8) & 1;
        v = (a7 && b7 && !r7) || (!a7 && !b7 && r7);
    }
    if (c) r.flags |= kFlagC;
    if (v) r.flags |= kFlagV;
    return r;
}

void lt_alu_compute(AluState& s, bool full) {
    if (full) {
        const AluResult r = lt_alu_compute(s.f, s.a, s.b, s.cin);
        s.r = r.result;
        s.flags = r.flags;
        return;
    }
    const int a = s.a, b = s.b, cin = s.cin ? 1 : 0;
    int sum = 0;
    switch (s.f & 3) {
        case 0:
            sum = a + b + cin;
            break;
        case 1:
            sum = a - b + cin - 1;
            break;
        case 2:
            sum = a & b;
            break;
        case 3:
            sum = a | b;
            break;
    }
    s.r = static_cast<std::uint8_t>(sum);
    s.carry = (static_cast<unsigned>(sum) >> 8) & 1u;
}

}  // namespace logic
