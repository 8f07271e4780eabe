// A fixed set of declarations around one expression statement.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cctest {

inline const char* kExprPrelude =
    "int i, j; unsigned u; char ch; unsigned char uc; long l; unsigned long ul;\n"
    "float f; double d; int *p, *q; char *cp; int arr[10];\n"
    "struct S { char c; int m; } s, *ps;\n"
    "struct B { char c; unsigned a:3; unsigned b:5; } bf;\n"
    "const int kc = 5;\n"
    "int fa(int a, char b);\n"
    "__pascal int pf(int a, int b);\n"
    "int h(void); int sp(struct S v);\n";

struct ExprCase {
    const char* name;
    const char* expr;  // one expression statement, without the ';'
    std::vector<std::string> options;
    const char* tree;                   // the dumped statement ("" when none is built)
    std::vector<std::string> messages;  // diagnostics without the path
    const char* locals = "";            // declarations at the start of the body
};

inline void PrintTo(const ExprCase& k, std::ostream* os) { *os << k.name; }

// The body sits on line 10 of the source.
inline std::string expr_source(const ExprCase& k) {
    return std::string(kExprPrelude) + "int t(void) {\n" + k.locals + " " + k.expr +
           ";\n return 0;\n}\n";
}

}  // namespace cctest
