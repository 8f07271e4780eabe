// Mutated C sources: each compilation ends with success or a message, never a crash or hang.
#include <gtest/gtest.h>

#include "tests/ccomp/cc_fixture.h"
#include "tests/support/mutate.h"

namespace {

using namespace cctest;

TEST(CcMutation, MutatedSourcesEndWithSuccessOrAMessage) {
    // the fixtures together: globals of every kind, functions, structs, segment pragmas
    std::string source;
    for (const char* name : {"gdata.c", "gdebug.c", "gshare.c"})
        source += read_file(std::string(KIT_FIXTURES) + "/" + name);
    const std::string stem = test_stem();
    write_file(stem + ".c", source);
    ASSERT_TRUE(preprocess(stem + ".c", stem + ".i"));
    const std::string golden = read_file(stem + ".i");
    cctest::Run clean = run_args({"-g", stem + ".i", stem + ".s"});
    ASSERT_EQ(clean.exit, 0) << clean.err;

    kit::testing::Mutator mutate(4242, "{}()[];,*&=+-<>!~?:.'\"\\ \n0x1Lfintcharstruct#pragma");
    const int runs = kit::testing::mutation_runs();
    for (int i = 0; i < runs; ++i) {
        write_file(stem + ".i", mutate(golden));
        std::vector<std::string> args;
        if (i % 2) args.push_back("-g");
        if (i % 3 == 0) args.push_back("-O");
        if (i % 5 == 4) args.push_back("-m-x");
        args.push_back(stem + ".i");
        args.push_back(stem + ".s");
        cctest::Run r = run_args(args);
        EXPECT_TRUE(r.exit == 0 || !r.err.empty())
            << "seed " << mutate.seed() << " run " << i << " exit " << r.exit;
    }
}

}  // namespace
