// dorn12: compiles one preprocessed C source into CPU12 assembly text.
#include <cstdio>

#include "ccomp/ccomp.h"
#include "util/atomic_file.h"
#include "util/sink.h"

namespace {

std::string read_stdin() {
    std::string text;
    char buf[65536];
    // fread gives 0 at end of input and on a read error alike, so both end the loop; appending by
    // count keeps zero bytes.
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    kit::StderrSink err;
    kit::StdoutSink out;
    ccomp::CcIo io{err, out, read_stdin, {}};
    kit::install_temp_cleanup();
    try {
        int result = ccomp::cc_main(argc, argv, io);
        // A failed check gives 2 whatever cc_main returned, so its result counts only after this.
        if (!kit::check_standard_output("dorn12")) return 2;
        return kit::exit_code(result);
    } catch (const kit::FatalError& e) {
        std::fprintf(stderr, "dorn12: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        // The text is fixed, so no string is built once memory has run out.
        std::fprintf(stderr, "\"dorn12\" (0) Error: Memory exhausted\n");
        return 1;
    }
}
