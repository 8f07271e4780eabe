// A long relocatable program (the blocks of the sel12 benchmark: code referring to data, to
// imports and to other code, branches, data words) keeps the exact bytes of its object module
// with debug records: its fingerprint is fixed here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "toolchain/reloc_asm/reloc_asm.h"
#include "util/sink.h"

namespace {

namespace fs = std::filesystem;

uint64_t fnv64(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string block(int i) {
    const std::string n = std::to_string(i);
    const std::string prev = std::to_string(i > 0 ? i - 1 : 0);
    return "\ttext\nf" + n + ":\tldd #v" + n + "+2\n\tjsr ext\n\tldaa v" + prev + ",x\n\tmovw #f" +
           prev + ",ebuf\n\tlbne f" + prev + "\n\tbra f" + n + "\n\tdbne a,f" + n +
           "\n\trts\n\tsegment data\nv" + n + ":\tfdb f" + n + ",ext\n\tfcb 1,2,3,4\n";
}

TEST(ObjectFingerprint, RelocatableBlocks) {
    std::string source = "\timport ext, ebuf\n";
    for (int i = 0; i < 400; ++i) source += block(i);
    kit::testing::write_file("hash_blocks.s12", source);
    kit::StringSink out, err;
    ASSERT_EQ(sel12::sel12_main({"-g", "-L", "hash_blocks.s12"}, out, err), 0) << err.text();
    // The debug records name the folder of the run.
    std::string obj = kit::testing::read_file("hash_blocks.o12");
    const std::string dir = fs::current_path().string() + "/";
    for (size_t p; (p = obj.find(dir)) != std::string::npos;) obj.erase(p, dir.size());
    std::string lst = kit::testing::read_file("hash_blocks.lst");
    lst.erase(0, lst.find("\nFile: "));  // the banner names the version
    EXPECT_GT(obj.size(), 200000u);
    EXPECT_EQ(fnv64(obj), 15989226734484878154ull) << fnv64(obj);
    EXPECT_EQ(fnv64(lst), 2711228265035183039ull) << fnv64(lst);
}

}  // namespace
