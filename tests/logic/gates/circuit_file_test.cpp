/*
 * Tests the text format that stores a circuit, from reading and writing strings up to files on
 * disk. Round trips fix the exact output, while bad and mutated input must stop with one message
 * and leave the box's counts consistent. The loaded circuits are then run: gate circuits are
 * compared row by row with tables from Yosys, and a clocked one step by step with a Verilog model
 * in Icarus Verilog. A Box fixture holds each circuit and collects its messages.
 */
#include "logic/gates/circuit_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "tests/logic/gates/circuit_fixture.h"
#include "tests/logic/gates/tools.h"
#include "tests/support/files.h"
#include "tests/support/mutate.h"

namespace logic {
namespace {

using testing::Box;

std::string fixture(const std::string& name) {
    return kit::testing::read_file(std::filesystem::path(KIT_FIXTURES) / name);
}

// Gives the LF form of a CR LF text by dropping every carriage return.
std::string without_cr(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

TEST(Tb1, RoundTripWithCrLfAndLf) {
    for (const char* name : {"gates.tb1", "adder.tb1", "mux.tb1", "clocked.tb1"}) {
        std::string text = fixture(name);
        ASSERT_FALSE(text.empty()) << name;
        for (const std::string& form : {text, without_cr(text)}) {
            Box b;
            // Starts as true, so the false expected below proves that the reader sets it even when
            // the file has no !tvstate line.
            bool tv = true;
            ASSERT_TRUE(lt_circuit_read(b.box, form, &tv)) << name;
            EXPECT_FALSE(tv);
            EXPECT_TRUE(b.messages.empty());
            // Compared with the original text for both forms: whichever line ends were read, CR LF
            // is written.
            EXPECT_EQ(lt_circuit_write(b.box), text) << name;
        }
    }
}

TEST(Tb1, WritesWhatTheBoxHolds) {
    Box b;
    b.box.test_vectors = true;
    b.var(0, "x", "1,0,1,1,0");
    b.var(2, "z");
    // The field holds a blank on purpose: it is written whole but comes back as u3 alone, so this
    // text does not survive a round trip.
    int s = b.add(2, {"u3 x", ""}, 450, 165);
    (void)s;
    // Empty texts get no line: z has a name but no value, and the component's second input is left
    // out.
    EXPECT_EQ(lt_circuit_write(b.box),
              "## VOLTRIX - Kopplingsboxen, Version 1\r\n!tvstate\r\n/iv[0]x\r\n/iv[2]z\r\n"
              "*tv[0]1,0,1,1,0\r\n>NUM:0,TYPE:2,X=450,Y=165\r\nIV[0]u3 x\r\n<\r\n##<\r\n");
    Box r;
    bool tv = false;
    ASSERT_TRUE(lt_circuit_read(r.box, lt_circuit_write(b.box), &tv));
    EXPECT_TRUE(tv);
    EXPECT_EQ(r.box.value_field[0], "1,0,1,1,0");
    EXPECT_EQ(r.box.components[0].field[0], "u3");  // read up to the blank
    EXPECT_EQ(r.box.components[0].field[1], "");
    EXPECT_EQ(r.box.component_count, 1);
    // Reading must take the component out of the stock, just as placing it does.
    EXPECT_EQ(r.box.remaining[2], 7);
    EXPECT_EQ(r.box.components[0].mode, 1);

    Box empty;
    empty.add(1, {});
    EXPECT_EQ(
        lt_circuit_write(empty.box),
        "## VOLTRIX - Kopplingsboxen, Version 1\r\n>NUM:0,TYPE:1,X=450,Y=150\r\n<\r\n##<\r\n");
}

TEST(Tb1, BadLinesStopWithAMessage) {
    const std::string head = "## VOLTRIX - Kopplingsboxen, Version 1\n";
    struct Case {
        std::string body;
        int components;  // loaded before the bad line
    };
    // The cases cover flags with trailing or cut text, bad or out-of-range indexes, empty texts,
    // types 0 and 14 on either side of the valid range, a slot used twice, a second component of
    // type 7, and an input number that type 1 does not have.
    const Case cases[] = {
        {"!tvstate \n", 0},
        {"!tv\n", 0},
        {"/iv[x]a\n", 0},
        {"/iv[3]\n", 0},
        {"/iv[9]a\n", 0},
        {"*tv[-1]1\n", 0},
        {">NUM:0,TYPE:1,X=300\n<\n", 0},
        {">NUM:49,TYPE:1,X=300,Y=300\n<\n", 0},
        {">NUM:-1,TYPE:1,X=300,Y=300\n<\n", 0},
        {">NUM:0,TYPE:14,X=300,Y=300\n<\n", 0},
        {">NUM:0,TYPE:0,X=300,Y=300\n<\n", 0},
        {">NUM:0,TYPE:1,X=300,Y=300\n<\n>NUM:0,TYPE:1,X=300,Y=330\n<\n", 1},
        {">NUM:0,TYPE:7,X=300,Y=300\n<\n>NUM:1,TYPE:7,X=300,Y=330\n<\n", 1},
        {">NUM:0,TYPE:1,X=300,Y=300\nIV[1]a\n<\n", 0},
        {">NUM:0,TYPE:1,X=300,Y=300\nIV[16]a\n<\n", 0},
        {">NUM:0,TYPE:1,X=300,Y=300\nIV[0]\n<\n", 0},
        {">NUM:0,TYPE:1,X=300,Y=999999999\n<\n", 0},
    };
    for (const Case& c : cases) {
        Box b;
        bool tv = true;
        // The valid !tvstate line comes before the bad one, so tv has been asked for by the time
        // reading fails; it must still come back false.
        EXPECT_FALSE(lt_circuit_read(b.box, head + "!tvstate\n" + c.body, &tv)) << c.body;
        EXPECT_EQ(b.messages, std::vector<std::string>{"Fel vid inläsning av komponent"}) << c.body;
        EXPECT_FALSE(tv);
        EXPECT_EQ(b.box.component_count, c.components) << c.body;
        // Counting the used slots separately checks that component_count agrees with them and that
        // a component whose block failed leaves no half-filled slot. What was loaded before the
        // bad line stays.
        int used = 0;
        for (const ComponentSlot& s : b.box.components) used += s.used;
        EXPECT_EQ(used, c.components);
        for (int t = 1; t <= kCircuitTypes; ++t) EXPECT_GE(b.box.remaining[t], 0);
    }
}

TEST(Tb1, EdgesOfTheFormat) {
    Box b;
    std::string long_line(5000, 'x');
    // a block without "<" runs to the end; a second ">" inside it is skipped; long texts clip
    ASSERT_TRUE(lt_circuit_read(b.box,
                                "## VOLTRIX - Kopplingsboxen, Version 1\n#" + long_line +
                                    "\n/iv[0]" + long_line +
                                    "\n>NUM:3,TYPE:2,X=300,Y=300\n"
                                    ">NUM:4,TYPE:2,X=300,Y=300\nIV[1]abcdefgh\n",
                                nullptr));
    EXPECT_TRUE(b.messages.empty());
    // Names and inputs are cut to five characters, without a message. The overlong comment line
    // before them must be skipped whole, or its tail would be read as a line of its own.
    EXPECT_EQ(b.box.name_field[0], "xxxxx");
    EXPECT_TRUE(b.box.components[3].used);
    EXPECT_FALSE(b.box.components[4].used);
    EXPECT_EQ(b.box.components[3].field[1], "abcde");
}

TEST(Tb1, FilesAndTheirMessages) {
    auto dir = testing::scratch_dir("files");
    Box b;
    b.add(1, {"1"});
    std::string path = (dir / "c.tb1").string();
    ASSERT_TRUE(lt_circuit_save_file(b.box, path));
    EXPECT_EQ(kit::testing::read_file(path), lt_circuit_write(b.box));
    // A single entry in the folder shows that saving leaves no temporary file beside the circuit.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // The folder in this path does not exist, so the file cannot be created. The message names the
    // file alone, without its path.
    EXPECT_FALSE(lt_circuit_save_file(b.box, (dir / "missing" / "c.tb1").string()));
    EXPECT_EQ(b.last(), "Kan inte skapa filen 'c.tb1'");
    Box r;
    EXPECT_TRUE(lt_circuit_load_file(r.box, path, nullptr));
    EXPECT_TRUE(r.box.components[0].used);
    EXPECT_FALSE(lt_circuit_load_file(r.box, (dir / "nope.tb1").string(), nullptr));
    EXPECT_EQ(r.last(), "Kan inte öppna filen 'nope.tb1'");
    // a FIFO, an endless device and a folder are no circuits
    ASSERT_EQ(::mkfifo((dir / "fifo.tb1").c_str(), 0666), 0);
    std::filesystem::create_directory(dir / "dir.tb1");
    for (const std::string name : {"fifo.tb1", "dir.tb1"}) {
        Box n;
        EXPECT_FALSE(lt_circuit_load_file(n.box, (dir / name).string(), nullptr)) << name;
        EXPECT_EQ(n.last(), "Kan inte öppna filen '" + name + "'");
    }
    Box z;
    // This device never reaches an end, so a loader that read until end of file would not return.
    EXPECT_FALSE(lt_circuit_load_file(z.box, "/dev/zero", nullptr));
    EXPECT_EQ(z.last(), "Kan inte öppna filen 'zero'");
}

TEST(Tb1, MutatedFilesEndWithMessagesNeverACrash) {
    const std::string sources[] = {fixture("gates.tb1"), fixture("adder.tb1"), fixture("mux.tb1"),
                                   fixture("clocked.tb1")};
    // The fixed seed makes the rounds repeatable. The alphabet is mostly the format's own digits,
    // signs and keywords, so that many changes get past the first checks, plus two odd bytes.
    kit::testing::Mutator mutate(20261219, "0123456789-+[]:,=<>!/*#IVNUMTYPEXuq \r\n\t\x01\xff");
    int read_whole = 0;
    const int runs = kit::testing::mutation_runs(3000);
    for (int round = 0; round < runs; ++round) {
        Box b;
        bool ok = lt_circuit_read(b.box, mutate(sources[round % 4]), nullptr);
        read_whole += ok;
        if (!ok) {
            // A failed read reports exactly once; the seed and run number in the output let the
            // failing input be produced again.
            ASSERT_EQ(b.messages.size(), 1u) << "seed " << mutate.seed() << " run " << round;
        }
        int used = 0;
        for (const ComponentSlot& s : b.box.components) used += s.used;
        // These counts must hold after a failed read as well as after a complete one.
        ASSERT_EQ(used, b.box.component_count) << round;
        for (int t = 1; t <= kCircuitTypes; ++t) ASSERT_GE(b.box.remaining[t], 0) << round;
        // whatever was loaded can be analysed without harm
        b.box.analyse();
        b.box.clock();
    }
    // Without this the test could pass with every input rejected, never trying a mutated circuit
    // that was read to its end.
    EXPECT_GT(read_whole, 0);
}

// The function table of the named outputs, one string of 0 and 1 per row.
std::vector<std::string> our_table(const std::string& file,
                                   const std::vector<std::pair<int, int>>& outs) {
    Box b;
    // EXPECT is used in this helper because ASSERT returns without a value, which a function
    // returning a vector does not allow.
    EXPECT_TRUE(lt_circuit_read(b.box, fixture(file), nullptr));
    EXPECT_EQ(b.box.analyse(), 1) << b.last();
    b.box.analysing = true;
    std::vector<std::string> rows;
    // Rows are numbered from 1. Each must be selected and evaluated before its outputs are read.
    for (int r = 1; r <= b.box.row_count; ++r) {
        b.box.select_row(r);
        EXPECT_EQ(b.box.evaluate_all(), 0);
        std::string row;
        for (auto [slot, pin] : outs) row += b.out(slot, pin) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> yosys_table(const std::string& verilog, const std::string& inputs) {
    // The folder is named after the Verilog file, so that several circuits in one test do not
    // share a table.txt.
    auto dir = testing::scratch_dir("yosys_" + verilog);
    std::filesystem::copy_file(std::filesystem::path(KIT_FIXTURES) / verilog, dir / "c.v");
    auto out =
        testing::run_tool({"yosys", "-q", "-p",
                           "read_verilog c.v; prep -top c; tee -o table.txt eval -table " + inputs},
                          dir);
    EXPECT_TRUE(out);
    std::istringstream in(kit::testing::read_file(dir / "table.txt"));
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::size_t bar = line.find('|');
        // Keeps only the rows with values; the heading and the ruled line have no 1' in them.
        if (bar == std::string::npos || line.find("1'") == std::string::npos) continue;
        std::string row;
        // Starting at the bar skips the inputs. Each one-bit output is printed as 1' and a digit,
        // so the digit is at i + 2 and the search resumes at i + 3: "1'0 1'1 | 1'1 1'0" becomes
        // "10".
        for (std::size_t i = bar; (i = line.find("1'", i)) != std::string::npos; i += 3)
            row += line[i + 2];
        rows.push_back(row);
    }
    return rows;
}

TEST(Tb1, FunctionTablesAgreeWithYosys) {
    LOGIC_REQUIRE_TOOL("yosys");
    struct Case {
        const char* tb1;
        const char* v;
        const char* inputs;
        std::vector<std::pair<int, int>> outs;
        std::size_t rows;
    };
    // The row count is two to the number of inputs: 8, 32 and 16. Tables are compared in order, so
    // the inputs must be named in the order our rows count through them, and outs must follow the
    // column order of Yosys.
    const Case cases[] = {
        {"gates.tb1",
         "gates.v",
         "a,b,c",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}},
         8},
        {"adder.tb1",
         "adder.v",
         "a0,a1,b0,b1,ci",
         {{0, 0}, {0, 1}, {0, 2}, {0, 4}, {1, 0}, {2, 0}, {2, 1}},
         32},
        {"mux.tb1", "mux.v", "s2,s1,s0,d", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 16},
    };
    for (const Case& c : cases) {
        auto ours = our_table(c.tb1, c.outs);
        auto theirs = yosys_table(c.v, c.inputs);
        EXPECT_EQ(ours.size(), c.rows);
        EXPECT_EQ(ours, theirs) << c.tb1;
    }
}

// The same circuit in Verilog. Non-blocking assignments make every register use the values from
// before the edge, as a common clock requires. From q0 = q1 = d = 1 and n = 0 the first edge gives
// q0 = 0, q1 = 0, d = 0 and n = 1 with no carry, printed as "0 0 0 1 0".
constexpr const char* kClocked = R"(
module top;
  reg clk = 0;
  reg q0 = 1, q1 = 1, d = 1, carry = 0;
  reg [3:0] n = 0;
  integer i;
  initial begin
    for (i = 0; i < 24; i = i + 1) begin
      #1 clk = 1; #1 clk = 0;
      #1 $display("%0d %0d %0d %0d %0d", q0, q1, d, n, carry);
    end
    $finish;
  end
  always @(posedge clk) begin
    q0 <= ~q0;
    if (q0) q1 <= ~q1;
    d <= q0 ^ q1;
    if (q1) n <= n + 4'd1;
    carry <= q1 & ((q1 ? n + 4'd1 : n) == 4'd15);
  end
endmodule
)";

TEST(Tb1, ClockedCircuitAgreesWithIverilog) {
    LOGIC_REQUIRE_TOOL("iverilog");
    LOGIC_REQUIRE_TOOL("vvp");
    auto out = testing::simulate_verilog("clocked", kClocked);
    ASSERT_TRUE(out);
    std::vector<std::string> want;
    std::istringstream in(*out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') want.push_back(line);
    ASSERT_EQ(want.size(), 24u);

    Box b;
    ASSERT_TRUE(lt_circuit_read(b.box, fixture("clocked.tb1"), nullptr));
    ASSERT_EQ(b.box.analyse(), 1) << b.last();
    std::vector<std::string> got;
    for (int i = 0; i < 24; ++i) {
        b.box.clock();
        // The outputs are evaluated after each clock and before they are read, matching the model,
        // which prints after the edge.
        ASSERT_EQ(b.box.evaluate(), 0);
        int n = 0;
        // Pins 0 to 3 of slot 4 are the counter's bits, lowest first, and pin 4 is its carry. The
        // string must have the same order and spacing as the $display line.
        for (int k = 0; k < 4; ++k) n |= (b.out(4, k) != 0) << k;
        got.push_back(std::to_string(b.out(0)) + " " + std::to_string(b.out(1)) + " " +
                      std::to_string(b.out(2)) + " " + std::to_string(n) + " " +
                      std::to_string(b.out(4, 4)));
    }
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace logic
