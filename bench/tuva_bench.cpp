// Throughput of the TUVA CPU (instructions per second, no text, no device) and of the TUVA
// assembler (source lines per second, listing and S-records written).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "asm/asm.h"
#include "tuva/asm_backend.h"
#include "tuva/cpu.h"
#include "util/sink.h"

namespace {

// LDX #$80; CLRA; LDAB #64; loop: ADDA 1,X+; ROLA; DECB; BNE loop; BRA start
constexpr uint8_t kLoop[] = {0x11, 0x80, 0x47, 0x10, 0x40, 0x7B,
                             0x3E, 0x45, 0x5E, 0xFB, 0x5A, 0xF4};

// The program loops forever, so no reset is needed between batches: one pass is 3 setup
// instructions, 64 rounds of 4 and the closing BRA, 260 in all.
void BM_CpuExecute(benchmark::State& state) {
    kit::StringSink out;
    tuva::Bus bus(out, nullptr);
    tuva::Cpu cpu(bus);
    for (int i = 0; i < static_cast<int>(sizeof kLoop); ++i) bus.tuva_mem_poke(i, kLoop[i]);
    // Fills $80 to $BF, exactly the 64 bytes that X walks over while B counts down from 64.
    for (int a = 0x80; a < 0xC0; ++a) bus.tuva_mem_poke(a, static_cast<uint8_t>(a * 7));
    int cycles = 0;
    int flow = 0;
    int64_t n = 0;
    for (auto _ : state) {
        // The program counter is read back before each step, so a batch resumes where the last one
        // stopped, even in mid-loop.
        for (int i = 0; i < 1000; ++i)
            cpu.tuva_execute(cpu.tuva_get_pc(), true, false, &cycles, &flow);
        n += 1000;
    }
    benchmark::DoNotOptimize(cpu.tuva_get_reg(tuva::kA));
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_CpuExecute);

void BM_CpuDisassemble(benchmark::State& state) {
    kit::StringSink out;
    tuva::Bus bus(out, nullptr);
    tuva::Cpu cpu(bus);
    // Each address holds its own value, so the 256 start addresses cover every possible first
    // byte.
    for (int a = 0; a < 256; ++a) bus.tuva_mem_poke(a, static_cast<uint8_t>(a));
    int cycles = 0;
    int flow = 0;
    int64_t n = 0;
    for (auto _ : state) {
        for (int a = 0; a < 256; ++a) cpu.tuva_execute(a, false, true, &cycles, &flow);
        n += 256;
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_CpuDisassemble);

void BM_Assemble(benchmark::State& state) {
    const int lines = 20000;
    {
        // The inner scope closes the stream, so the whole source is on disk before the assembler
        // opens it.
        std::ofstream src("tuva_bench.stuva");
        src << "\tORG\t$00\n";
        // Four lines per label: 5000 groups give the 20000 lines counted below, with the ORG line
        // left out.
        for (int i = 0; i < lines / 4; ++i)
            src << "L" << i << "\tLDAA\t#$" << std::hex << (i & 0xFF) << std::dec
                << "\n\tADDA\t$40\n\tSTAA\t1,X+\n\tBNE\tL" << i << "\n";
    }
    for (auto _ : state) {
        kit::StringSink sink;
        tuva::TuvaBackend backend;
        kasm::Assembler as(sink, backend);
        benchmark::DoNotOptimize(as.asm_main("tuva_bench.stuva"));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * lines);
    std::remove("tuva_bench.stuva");
    std::remove("tuva_bench.lst");
    std::remove("tuva_bench.s19");
}
BENCHMARK(BM_Assemble)->Unit(benchmark::kMillisecond);

}  // namespace
