// Whole runs of asm_main over the fixtures, compared with golden listing and load files.
// KIT_UPDATE_GOLDEN=1 rewrites the golden files from the current output.
#include <gtest/gtest.h>

#include <cstdlib>

#include "asm_fixture.h"

namespace kasm_test {
namespace {

namespace fs = std::filesystem;

// KIT_FIXTURES has to be defined by the build; both the sources and the golden files are looked up
// under it.
const fs::path kFixtures = KIT_FIXTURES;

// Keeps the relative path, so that inc/defs.inc is found by the include line. A bare name has an
// empty parent path, for which "." is used.
void copy_fixture(const fs::path& rel) {
    fs::create_directories(rel.parent_path().empty() ? fs::path(".") : rel.parent_path());
    fs::copy_file(kFixtures / rel, rel, fs::copy_options::overwrite_existing);
}

// In update mode the file is written first, so the comparison then passes by construction.
void expect_golden(const std::string& actual, const std::string& golden_name) {
    const fs::path golden = kFixtures / golden_name;
    if (std::getenv("KIT_UPDATE_GOLDEN") != nullptr) write_file(golden, actual);
    EXPECT_EQ(actual, read_file(golden)) << "golden file " << golden_name;
}

struct GoldenCase {
    const char* source;
    std::vector<const char*> extra_files;
    const char* options;
    int result;
};

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, ListingLoadFileAndMessages) {
    const GoldenCase& c = GetParam();
    RecordingSink sink;
    TestBackend backend;
    kasm::Assembler as(sink, backend);
    // Must exist before the fixtures are copied, because copies and outputs use relative names.
    ScratchDir dir;
    copy_fixture(c.source);
    for (const char* f : c.extra_files) copy_fixture(f);
    const std::string base = fs::path(c.source).stem().string();
    EXPECT_EQ(as.asm_main(std::string(c.options) + " \"" + c.source + "\""), c.result);
    // Masking removes the scratch folder's path, which would otherwise differ from the golden
    // text.
    expect_golden(dir.masked(read_file(base + ".lst")), base + ".lst");
    if (c.result == 1) {
        expect_golden(read_file(base + ".s19"), base + ".s19");
    } else {
        EXPECT_FALSE(fs::exists(base + ".s19"));
    }
    // The added newline lets the golden message file end with one.
    expect_golden(dir.masked(sink.joined()) + "\n", base + ".msg");
    // Nothing but the outputs is left behind (no temporaries).
    for (const auto& e : fs::directory_iterator(".")) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == c.source || name == "inc" || name == base + ".lst" ||
                    name == base + ".s19")
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenTest,
                         ::testing::Values(GoldenCase{"data.s12", {}, "-L -w -S", 1},
                                           GoldenCase{"incl.s12", {"inc/defs.inc"}, "-L -w", 1},
                                           GoldenCase{"errors.s12", {}, "-L -w", 0}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // data.s12 becomes data.
                             return fs::path(info.param.source).stem().string();
                         });

}  // namespace
}  // namespace kasm_test
