// Message table and reporters: one "\"path\" (line) Error|Warning: text" line per message.
#include <cstdarg>
#include <cstring>
#include <filesystem>

#include "ccomp/ccomp.h"
#include "util/path.h"

namespace ccomp {

// Turns message numbers into printed diagnostics and turns file names into the path form those
// diagnostics carry. A reporter looks up the text, drops repeats or warnings below the level, then
// passes the line to write_line, which prints it, counts it and records where it was. That record
// in Cc (last_line, last_error, last_number) is what later calls compare against, so the order of
// calls decides what is shown. Once enough errors are counted, or an error repeats at end of
// input, the run ends through cc_exit. The path functions at the end bring slashes and dot
// segments to one spelling.
const char* const cc_messages[] = {
    /*   0 */ "Illegal operator on register variable '%s'",
    /*   1 */ "Argument '%s' missing",
    /*   2 */ "Bitfields must have the same size",
    /*   3 */ "Illegal operator on bitfields",
    /*   4 */ "Function body expected",
    /*   5 */ "Break must be used within loop",
    /*   6 */ "Case must be used within switch",
    /*   7 */ "Illegal cast",
    /*   8 */ "Illegal cast on constant",
    /*   9 */ "Unterminated string or character constant",
    /*  10 */ "Constant expression expected",
    /*  11 */ "Floating point constant expected",
    /*  12 */ "Can't use continue here",
    /*  13 */ "Inconsistent parameter count in function %s",
    /*  14 */ "Illegal pointer reference",
    /*  15 */ "Duplicate case '%s'",
    /*  16 */ "Duplicate 'default'",
    /*  17 */ "Duplicate label '%s'",
    /*  18 */ "Enum out of range",
    /*  19 */ "Unexpected end of file",
    /*  20 */ "Expression expected",
    /*  21 */ "Field not allowed here",
    /*  22 */ "Illegal floating-point constant",
    /*  23 */ "Identifier expected",
    /*  24 */ "Illegal cast operation",
    /*  25 */ "Illegal character '%s'",
    /*  26 */ "Illegal storage class",
    /*  27 */ "Illegal initialization",
    /*  28 */ "Illegal 'sizeof' operation",
    /*  29 */ "Illegal character (0x%x)",
    /*  30 */ "incomplete struct/union/enum declaration",
    /*  31 */ "Too many initializers",
    /*  32 */ "Integer-valued type expected",
    /*  33 */ "Illegal constant integer expression",
    /*  34 */ "'%s' cannot be used as a label here",
    /*  35 */ "Lvalue required",
    /*  36 */ "Type mismatch",
    /*  37 */ "Cannot nest function definition '%s()'",
    /*  38 */ "Function type expected",
    /*  39 */ "Illegal initialization",
    /*  40 */ "struct/union member expected",
    /*  41 */ "Pointer type expected",
    /*  42 */ "Illegal parameter list",
    /*  43 */ "Wrong size for parameter %d of function %s",
    /*  44 */ "Unknown '#'-directive",
    /*  45 */ "Function declaration differs from prototype",
    /*  46 */ "Unexpected symbol '%s' found",
    /*  47 */ "Illegal redeclaration of '%s'",
    /*  48 */ "Unknown type/operand size",
    /*  49 */ "Static function '%s' is not defined",
    /*  50 */ "Unterminated string constant",
    /*  51 */ "Syntax error",
    /*  52 */ "Undefined identifier '%s'",
    /*  53 */ "Undefined label '%s'",
    /*  54 */ "Void function cannot return value",
    /*  55 */ "Void parameter to function %s",
    /*  56 */ "Void is illegal with all types",
    /*  57 */ "return expression of type void",
    /*  58 */ "'while' expected in do-loop",
    /*  59 */ "Illegal field width",
    /*  60 */ "Extra characters on line",
    /*  61 */ "'{' expected",
    /*  62 */ "'}' expected",
    /*  63 */ "No Files Available",
    /*  64 */ "To long parameter list",
    /*  65 */ "Non standard keyword not allowed",
    /*  66 */ "Illegal assignment to unsized array",
    /*  67 */ "Assignment to extern constant",
    /*  68 */ "Interrupt function can't have parameter(s)",
    /*  69 */ "Interrupt function return value must be void",
    /*  70 */ "Call to '%s' from far function cannot be implicitly declared",
    /*  71 */ "No such intrisic function",
    /*  72 */ "Intrinsic function parameter list mismatch",
    /*  73 */ "'asm'-parameter mismatch",
    /*  74 */ "',' expected",
    /*  75 */ "",
    /*  76 */ "Code Generator: Soft register stack exhausted, please simplify expression",
    /*  77 */ "Illegal operation for struct/union",
    /*  78 */ "Constant '%s' requires initialisation",
    /*  79 */ "l-value is declared constant",
    /*  80 */ "Type mismatch",
    /*  81 */ "Unexpected end of file in comment started at line %d",
    /*  82 */ "Cast may have changed constant",
    /*  83 */ "Cast may have lost accuracy",
    /*  84 */ "Possibly incorrect assignment",
    /*  85 */ "Return value from '%s' discarded",
    /*  86 */ "Return value is discarded",
    /*  87 */ "Condition is always true",
    /*  88 */ "Condition is always false",
    /*  89 */ "Zero-sized typedef may be changed by initializations",
    /*  90 */ "& operator on array ignored",
    /*  91 */ "& operator on function ignored",
    /*  92 */ "Empty statment",
    /*  93 */ "Argument '%s' implicitly declared 'int'",
    /*  94 */ "Function '%s' implicitly declared 'int'",
    /*  95 */ "Incomplete initialization",
    /*  96 */ "Use of '%s' is ANSI",
    /*  97 */ "Variable '%s' not used",
    /*  98 */ "Function '%s' not used",
    /*  99 */ "Parameter '%s' not used",
    /* 100 */ "Expression for symbol '%s' is spilled",
    /* 101 */ "Bitfields are unsigned",
    /* 102 */ "Escape ignored in sequence '\\%s'",
    /* 103 */ "Type mismatch in parameter %d to function '%s'",
    /* 104 */ "Conversion between incompatible pointer types",
    /* 105 */ "Pointer offset cast to 16-bits",
    /* 106 */ "Cast from short to pointer",
    /* 107 */ "No value specified in 'return' statement",
    /* 108 */ "symbol '%s' has both const and volatile qualifiers",
    /* 109 */ "Redefinition of '%s' hides earlier declaration",
    /* 110 */ "Auto initialisation not reached",
    /* 111 */ "\\x not followed by hex character",
    /* 112 */ "Redefinition of '%s'",
    /* 113 */ "'sizeof' value is zero",
    /* 114 */ "'sizeof' value is greater than '65535'",
    /* 115 */ "Conversion between incompatible types",
    /* 116 */ "Attempt to allocate zero storage",
    /* 117 */ "Function '%s' should return a value",
    /* 118 */ "Unary minus operator applied to unsigned type",
    /* 119 */ "array bound of '%s' overflow",
    /* 120 */ "Bit field implicitly converted to 'int'",
    /* 121 */ "didn't copy local struct/union in save_type",
    /* 122 */ "unrecognised #pragma ignored",
    /* 123 */ "'near' or 'far' segment names are not allowed, pragma ignored",
    /* 124 */ "illegal segment name, pragma ignored",
    /* 125 */ "shift count is negated",
    /* 126 */ "Integer constant modified (%08lx->%08lx)",
    /* 127 */ "Division by zero constant",
    /* 128 */ "Illegal constant operation  %s",
    /* 129 */ "Shift constant < 0",
    /* 130 */ "Shift constant out of range",
    /* 131 */ "Removed dead code",
    /* 132 */ "\n\n*** argument symbol table ***\n",
    /* 133 */ "Error: ",
    /* 134 */ "\n -- %d errors found",
    /* 135 */ "Too many parameters supplied",
    /* 136 */ "Fatal error:%s, can't recover",
    /* 137 */ "Can't open input file '%s'",
    /* 138 */ "\n\n*** label symbol table ***\n",
    /* 139 */ "Can't open listing file '%s'",
    /* 140 */ "Memory exhausted",
    /* 141 */ "\n*** local structures and unions ***\n",
    /* 142 */ "\n*** local symbol table ***\n",
    /* 143 */ "\n\nProgram terminated due to maximum error count",
    /* 144 */ "Maximum memory request was %2d Kbytes",
    /* 145 */ " ",
    /* 146 */ "Memory exhausted",
    /* 147 */ "Can't open output file '%s'",
    /* 148 */ "INCONSISTENCY: PEEP LABEL (FATAL?)",
    /* 149 */ " ",
    /* 150 */ "Unknown option '%s', ignored",
    /* 151 */ "Warning: ",
    /* 152 */ "\"%s\", line %d: ",
    /* 153 */ "Access through a far pointer is not supported (use a near pointer)",
    /* 154 */ "Declaration after a statement (declarations come first in a block)",
};

// Checks the count but not the order. Message numbers are array positions, and both the thresholds
// and the literal 82 below depend on them, so a text inserted in the middle would shift the
// meaning of every later number.
static_assert(sizeof cc_messages / sizeof cc_messages[0] == kMessageCount,
              "one text per message number");

// Index: warning level 0..6. A warning shows when its number is at least the level's threshold.
const int cc_warning_thresholds[7] = {132, 119, 109, 102, 89, 84, 82};

namespace {

// is_warning and is_error are exact complements: a number outside the warning range, even one
// outside the table, is counted and labelled as an error.
bool is_warning(int n) { return n >= kFirstWarning && n <= kLastWarning; }
bool is_error(int n) { return !is_warning(n); }  // errors and fatal messages

// Numbers below 82 pass at every level. At level 3 the threshold is 102, so message 97 is dropped
// and message 103 is shown.
bool filtered(const Cc& c, int n) {
    if (n < 82 || c.opt.warn_level >= 6) return false;
    // A negative level counts as 0, and levels from 6 up have already returned, which keeps the
    // index inside the array.
    int level = c.opt.warn_level < 0 ? 0 : c.opt.warn_level;
    return n < cc_warning_thresholds[level];
}

// The common end of all reporters. It does no filtering and no limit check, so callers that want
// those must do them around this call.
void write_line(Cc& c, int n, int line, const std::string& text) {
    std::string path = cc_abs_source_path(c, c.source_name);
    kit::Diagnostic d;
    d.file = path;
    d.line = line;
    d.severity = is_warning(n) ? kit::Severity::Warning : kit::Severity::Error;
    d.number = n;
    // The finished text goes in as a %s argument, so a percent sign inside it, for instance from a
    // substituted name, is not read as a conversion.
    c.io.err.report(d, kit::format("\"%s\" (%d) %s: %s\n", path.c_str(), line,
                                   is_warning(n) ? "Warning" : "Error", text.c_str()));
    if (is_warning(n))
        ++c.warnings;
    else
        ++c.errors;
    // These two fields feed repeats_last. The third one, last_number, is left to cc_error and
    // cc_error_at_line, so messages from the other reporters do not change it.
    c.last_line = line;
    c.last_error = is_error(n);
}

// Messages numbered 82 and up may raise the error count but do not trigger the stop themselves;
// the next lower-numbered message does.
void check_error_limit(Cc& c, int n) {
    if (n < 82 && c.errors >= c.opt.max_errors) {
        // cc_error comes back into this function after printing. The n < 82 test ends that
        // recursion, because the text about the maximum error count sits at 143 in the table.
        cc_error(c, M_PROGRAM_TERMINATED_DUE_MAXIMUM);
        cc_exit(c, c.opt.max_errors);
    }
}

// An out-of-range number yields an empty text instead of a read past the table.
const char* text_of(int n) { return n >= 0 && n < kMessageCount ? cc_messages[n] : ""; }

// The format comes from the table, so the compiler cannot check the arguments: callers must pass
// exactly the types that the conversions in message n ask for, in order.
std::string vformat_message(int n, va_list ap) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return kit::vformat(text_of(n), ap);
#pragma GCC diagnostic pop
}

// At the end of input a repeated error would come back forever: stop with the count.
void stop_at_eof(Cc& c, int n, bool need_errors) {
    // With need_errors set, the run is not ended while the error count is still zero.
    if (is_error(n) && c.tok == T_EOF && (!need_errors || c.errors != 0)) cc_exit(c, c.errors);
}

// Prints message n and stops once too many errors are counted.
void report(Cc& c, int n, int line, const std::string& text) {
    // Writing first means this message is already counted when the limit is tested: with a limit
    // of 5, the fifth error is printed and then the run stops.
    write_line(c, n, line, text);
    check_error_limit(c, n);
}

// Whether message n at line repeats the last message shown: it is on the same line, and it is
// not an error after a warning (a warning never hides an error).
bool repeats_last(const Cc& c, int n, int line) {
    return line == c.last_line && (c.last_error || !is_error(n));
}

// True when message n is dropped: a repeat at the line of the last message (at line 0 too
// unless need_errors), or a warning below the warning level.
bool dropped_repeat(Cc& c, int n, bool need_errors) {
    const int line = c.report_line;
    if (repeats_last(c, n, line) && (!need_errors || line != 0)) {
        stop_at_eof(c, n, need_errors);
        return true;
    }
    return filtered(c, n);
}

}  // namespace

// For messages without placeholders, since the table text is printed unformatted. A repeat here
// means the same number on the same line, so two different errors on one line both appear.
void cc_error(Cc& c, int n) {
    int line = c.report_line;
    if (line == c.last_line && n == c.last_number) {
        stop_at_eof(c, n, false);
        return;
    }
    if (filtered(c, n)) return;
    write_line(c, n, line, text_of(n));
    // Storing 0 for numbers from 82 up means those messages are not recognised as repeats by the
    // next cc_error call.
    c.last_number = n < 82 ? n : 0;
    check_error_limit(c, n);
}

// The caller saves c.errors before trying something and passes it here; if that attempt already
// reported an error, this more general one is left out. Warnings in between do not count.
void cc_error_unless_said(Cc& c, int errors_before, int n) {
    if (c.errors == errors_before) cc_error(c, n);
}

// For messages with a single %s. Unlike the variadic reporters, it drops only errors as repeats,
// so several warnings on one line, such as one per unused variable, are all shown.
void cc_error_args(Cc& c, int n, const char* arg) {
    int line = c.report_line;
    if (is_error(n) && repeats_last(c, n, line) && line != 0) {
        stop_at_eof(c, n, true);
        return;
    }
    if (filtered(c, n)) return;
    std::string text;
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // A null arg is replaced by an empty string, because passing null to %s is undefined.
        text = kit::format(text_of(n), arg ? arg : "");
#pragma GCC diagnostic pop
    }
    report(c, n, line, text);
}

void cc_error_args2(Cc& c, int n, ...) {
    if (dropped_repeat(c, n, false)) return;
    va_list ap;
    va_start(ap, n);
    std::string text = vformat_message(n, ap);
    va_end(ap);
    report(c, n, c.report_line, text);
}

void cc_error_fmt(Cc& c, int n, ...) {
    if (dropped_repeat(c, n, true)) return;
    va_list ap;
    va_start(ap, n);
    std::string text = vformat_message(n, ap);
    va_end(ap);
    report(c, n, c.report_line, text);
}

// A given line of 0 or less falls back to the current report line. The warning level is not
// applied here, and a repeat is dropped only by ending the run at end of input.
void cc_error_at_line(Cc& c, int given, int n, ...) {
    int line = given > 0 ? given : c.report_line;
    if (line == c.last_line && n == c.last_number) stop_at_eof(c, n, false);
    // Tested before this message is counted, so it looks at the errors reported so far.
    check_error_limit(c, n);
    va_list ap;
    va_start(ap, n);
    std::string text = vformat_message(n, ap);
    va_end(ap);
    write_line(c, n, line, text);
    // Stored for warnings too, unlike in cc_error, so a following cc_error with the same number
    // and line is taken as a repeat.
    c.last_number = n;
}

// There is one saved slot, not a stack: a second push before the pop overwrites the outer line, so
// pairs must not be nested.
void cc_push_report_line(Cc& c, int line) {
    c.saved_report_line = c.report_line;
    c.report_line = line;
}

void cc_pop_report_line(Cc& c) { c.report_line = c.saved_report_line; }

// An error like the others (counted, so the run fails), at the statement being compiled or else
// at the line the lexer has read up to.
void cc_internal_error(Cc& c, int code) {
    // A statement without a positive line number falls back to the lexer's line.
    const int line = c.in_statement && c.stmt_line > 0 ? c.stmt_line : c.input_line;
    write_line(c, M_FATAL_ERROR_CANT, line, kit::format("Internal Error (CI %d)", code));
    if (c.in_statement)
        c.io.err.print(kit::format("Statement line:%d, column:%d\n", c.stmt_line, c.stmt_col));
}

// Like cc_internal_error, this borrows the fatal message's number for severity and count but
// supplies its own text, and it goes straight to write_line, so it is not dropped as a repeat.
void cc_codegen_fault(Cc& c, int line, const std::string& what) {
    write_line(c, M_FATAL_ERROR_CANT, line, "Internal error in the code generator: " + what);
}

// Every "\" becomes "/", each pair of "/" is collapsed left to right, then the separators take
// the native form. Paths that fit the shared helper's buffer go through it.
void path_normalize_cc(std::string& dest, std::string& src) {
    // The strict comparison leaves room for the terminator. A path with an embedded NUL would be
    // cut short by the C-string copy back, so it takes the loop below instead.
    if (src.size() < kit::kPathMax && src.find('\0') == std::string::npos) {
        char in[kit::kPathMax];
        char out[kit::kPathMax];
        std::memcpy(in, src.c_str(), src.size() + 1);
        if (kit::path_normalize(out, in)) {
            // src is an in-out parameter: it takes back the input buffer as the helper left it,
            // just as the fallback below rewrites its slashes in place. Callers pass a local copy.
            src = in;
            dest = out;
            return;
        }
    }
    for (char& ch : src)
        if (ch == '\\') ch = '/';
    dest.clear();
    // Skipping the second slash of each pair halves a run instead of reducing it to one: "a///b"
    // becomes "a//b", and "a////b" also becomes "a//b".
    for (size_t i = 0; i < src.size(); ++i) {
        dest += src[i];
        if (src[i] == '/' && i + 1 < src.size() && src[i + 1] == '/') ++i;
    }
    for (char& ch : dest)
        if (ch == '/') ch = '\\';
}

namespace {

// Resolves "." and ".." in a path with "\" separators; the result uses "/".
std::string canonicalize(const std::string& backslashed) {
    std::string p = backslashed;
    for (char& ch : p)
        if (ch == '\\') ch = '/';
    if (p.empty()) return p;
    // lexically_normal works on the text alone, so the file need not exist and symbolic links are
    // not followed. "C:/src/../inc/a.h" becomes "C:/inc/a.h".
    std::string r = std::filesystem::path(p).lexically_normal().generic_string();
    return r.empty() ? p : r;
}

}  // namespace

// A directory set in c.io.cwd takes precedence over that of the process.
std::string cc_current_dir(const Cc& c) {
    if (!c.io.cwd.empty()) return c.io.cwd;
    // The error_code overload reports failure without throwing; "." then stands in, and paths
    // built on it stay relative.
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

// With "/work" as current directory, "../a.c" is joined to "/work/../a.c" and resolves to "/a.c".
std::string cc_abs_source_path(const Cc& c, const std::string& name) {
    // A colon as second character marks a drive path such as "C:/a.c", whatever platform this runs
    // on.
    bool absolute = (name.size() > 1 && name[1] == ':') || (!name.empty() && name[0] == '/');
    std::string joined = absolute ? name : cc_current_dir(c) + "/" + name;
    std::string dest;
    path_normalize_cc(dest, joined);
    return canonicalize(dest);
}

// Does not add the current directory, so a relative name stays relative. Quotes are taken off
// before normalizing and put back afterwards, so they do not become part of a path segment.
std::string cc_canonical_path(const Cc&, const std::string& name) {
    std::string src = name;
    bool quoted = false;
    if (!src.empty() && src[0] == '"') {
        quoted = true;
        size_t end = src.find('"', 1);
        // For "a.h" in quotes the closing quote is at index 4, giving a length of 3. Text after
        // the closing quote is discarded; without one, the whole remainder is used and the result
        // still gets both quotes.
        src = src.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    std::string dest;
    path_normalize_cc(dest, src);
    std::string r = canonicalize(dest);
    return quoted ? "\"" + r + "\"" : r;
}

}  // namespace ccomp
