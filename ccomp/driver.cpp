// dorn12's entry: options, files, and the order in which the parts run.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ccomp/ccomp.h"
#include "ccomp/output.h"
#include "ccomp/sld.h"
#include "ccomp/stmt.h"
#include "util/atomic_file.h"
#include "util/cpu_family.h"
#include "util/input_file.h"

namespace ccomp {

Cc::Cc(CcIo& io_) : io(io_) {}

Cc::~Cc() {
    cc_free_all(*this);
    for (SourceText* t : sources) delete t;
}

void cc_exit(Cc&, int code) { throw CcExit(code); }

NestGuard::NestGuard(Cc& cc) : c(cc) {
    if (++c.nesting > kMaxNesting) {
        cc_error_at_line(c, 0, M_FATAL_ERROR_CANT, " nesting too deep");
        cc_exit(c, c.errors > 0 ? c.errors : 1);
    }
}

namespace {

// Reads the leading "-" arguments; returns the index of the first file argument.
int read_options(Cc& c, int argc, const char* const* argv) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return i + 1;  // the end of the options
        const char* o = argv[i] + 1;
        if (o[0] == 'w') {
            if (!std::isdigit(static_cast<unsigned char>(o[1]))) continue;
            int level = o[1] - '0';
            if (level <= 6) {
                c.opt.warn_level = level;
                continue;
            }
            c.opt.warn_level = 4;  // then on through the other rows, which never match
        }
        if (std::strncmp(o, "dump", 4) == 0)
            c.opt.dump = true;
        else if (std::strncmp(o, "Ordc", 4) == 0)
            c.opt.remove_dead = true;
        else if (std::strncmp(o, "Oni", 3) == 0)
            c.opt.no_promotion = true;
        else if (std::strncmp(o, "Op", 2) == 0)
            c.opt.peephole = true;
        else if (std::strncmp(o, "Osp", 3) == 0)
            c.opt.speed = true;
        else if (std::strncmp(o, "Osi", 3) == 0)
            c.opt.size = true;
        else if (o[0] == 'O')
            c.opt.remove_dead = c.opt.peephole = c.opt.size = true;
        else if (o[0] == 'g')
            c.opt.debug = true;
        else if (std::strncmp(o, "m-shor", 6) == 0)
            c.opt.short_int = true;
        else if (std::strncmp(o, "m-lon", 5) == 0)
            c.opt.short_int = false;
        else if (std::strncmp(o, "m-12x", 5) == 0)
            c.opt.target = kit::to_cc_target(kit::CpuFamily::kHcs12x);
        else if (std::strncmp(o, "m-x", 3) == 0)
            c.opt.target = kit::to_cc_target(kit::CpuFamily::kXgate);
        else
            c.io.err.print(kit::format("Unknown option '%s', ignored\n", argv[i]));
    }
    return i;
}

// The whole of a regular file in place of `text`; false for a directory, a device or a read error.
bool read_source(const char* name, std::string& text) { return kit::read_input(name, &text); }

int run(Cc& c, int argc, const char* const* argv, kit::AtomicFile& outfile, bool& to_file) {
    int first = read_options(c, argc, argv);
    cc_types_setup(c);
    if (c.opt.speed && c.opt.size) {
        c.io.out.print("Cannot optimize speed and size together, speed preferred\n");
        c.opt.size = false;
    }
    int n = argc - first;
    if (n > 2) {
        cc_error(c, M_TOO_MANY_PARAMETERS_SUPPLIED);
        cc_exit(c, 2);
    }
    if (n >= 1) {
        // A directory, a device or a file that fails mid-read is no source.
        if (!read_source(argv[first], c.input)) {
            cc_error_args(c, M_CANT_OPEN_INPUT, argv[first]);
            cc_exit(c, 2);
        }
        c.source_name = argv[first];
    } else {
        c.input_is_stdin = true;
        if (c.io.read_stdin) c.input = c.io.read_stdin();
    }
    if (n == 2) {
        // The files that line markers name are read too: their lines go into the output.
        std::vector<std::string> inputs = cc_marker_files(c, c.input);
        inputs.insert(inputs.begin(), argv[first]);
        std::string why = kit::output_refusal(argv[first + 1], inputs);
        if (!why.empty()) {
            c.io.err.print(
                kit::format("dorn12: can't write '%s': %s\n", argv[first + 1], why.c_str()));
            cc_exit(c, 2);
        }
        if (!outfile.open(argv[first + 1], "dorn")) {
            cc_error_args(c, M_CANT_OPEN_OUTPUT, argv[first + 1]);
            cc_exit(c, 2);
        }
        to_file = true;
        c.out_file = outfile.file();
    }
    c.opt.max_errors = 100;
    c.last_line = -1;
    c.last_number = -1;
    cc_sld_init(c);
    cc_stmt_init(c);
    cc_expr_init(c);
    cc_types_init(c);
    cc_out_header(c);
    cc_lex_init(c);
    cc_next_token(c);
    cc_translation_unit(c);
    cc_sld_symbols(c);
    cc_end_line(c);
    cc_free_arena(c);
    return c.errors;
}

}  // namespace

int cc_main(int argc, const char* const* argv, CcIo& io) {
    Cc c(io);
    kit::AtomicFile outfile;  // discarded unless the run ends normally
    bool to_file = false;
    int result;
    try {
        result = run(c, argc, argv, outfile, to_file);
    } catch (const CcExit& e) {
        return e.code;
    }
    if (to_file) {
        // A failed write (a full disk) names the output; no source line is to blame.
        cc_out_drain(c, true);
        int error = c.out_error;
        const std::string target = outfile.target();
        if (!outfile.commit() || error) {
            if (!error) error = errno;
            io.err.print(kit::format("dorn12: can't write '%s': %s\n", target.c_str(),
                                     std::strerror(error ? error : EIO)));
            return 2;
        }
    } else {
        io.out.print(c.out);
    }
    return result;
}

}  // namespace ccomp
