// The table of compound assignments: every operator with every pair of arithmetic types (char,
// unsigned char, int, unsigned, long, unsigned long, float, double) on the left and the right, a
// few values each, the right side a variable and a constant. Written once: with KIT_HOST defined
// the program spells each case as C computes it with a 16-bit int (the operation in the usual
// arithmetic conversions, the result converted to the left type), in exact-width host types.
#pragma once

#include <string>

namespace rttest {

// The left types, in the order of the table.
inline constexpr const char* kAsopLeftTypes[] = {"char", "uchar", "int",   "unsigned",
                                                 "long", "ulong", "float", "double"};

// The right types go in groups of two, so that a program fits the target's code space.
inline constexpr int kAsopRightGroups = 4;

// The program of the cases whose left side has type kAsopLeftTypes[left] and whose right side is
// of a type of the group; it leaves one value per case in `int32_t res[]` (float results as
// their bits) and main returns 0.
std::string asop_table_program(int left, int group);

}  // namespace rttest
