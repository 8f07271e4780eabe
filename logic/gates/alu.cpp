#include "logic/gates/alu.h"

namespace logic {

namespace {

int bit7(int x) { return (x >> 7) & 1; }

}  // namespace

void lt_alu_compute(AluState& s, bool full) {
    const int a = s.a, b = s.b, cin = s.cin ? 1 : 0;
    if (!full) {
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
        return;
    }
    int r = 0;
    int flags = 0;
    // arithmetic rows: the second operand of the sum, as the adder sees it
    int addend = -1;
    switch (s.f & 15) {
        case 0:
            r = 0;
            break;
        case 1:
            r = a;
            break;
        case 2:
            r = b;
            break;
        case 3:
            r = ~a;
            break;
        case 4:
            r = ~b;
            break;
        case 5:
            r = a | b;
            break;
        case 6:
            r = a & b;
            break;
        case 7:
            r = a ^ b;
            break;
        case 8:
            addend = 0;
            break;
        case 9:
            addend = 0xFF;
            break;
        case 10:
            addend = b;
            break;
        case 11:
            addend = a;
            break;
        case 12:
            addend = ~b & 0xFF;
            break;
        case 13:
        case 14:
            r = 0;
            break;
        case 15:
            r = 0xFF;
            break;
    }
    if (addend >= 0) {
        int sum = a + addend + cin;
        r = sum & 0xFF;
        bool carry = sum > 0xFF;
        // row 12 reports a borrow: no carry out of A + not B + Cin
        if ((s.f & 15) == 12) carry = !carry;
        if (carry) flags |= kFlagC;
        // signed overflow of the sum: both operands of one sign, the result of the other
        if (bit7(a) == bit7(addend) && bit7(r) != bit7(a)) flags |= kFlagV;
    }
    r &= 0xFF;
    if (r & 0x80) flags |= kFlagN;
    if (r == 0) flags |= kFlagZ;
    s.r = static_cast<std::uint8_t>(r);
    s.flags = static_cast<std::uint8_t>(flags);
}

}  // namespace logic
