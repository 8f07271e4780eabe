// A circuit-box file (.tb1) read into a box that is then analysed and clocked.
#include "logic/gates/circuit_file.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logic::CircuitBox box;
    box.message = [](const std::string&, logic::CircuitField) {};
    bool tvstate = false;
    logic::lt_circuit_read(box, kit::fuzz::bytes(data, size), &tvstate);
    box.analyse();
    box.clock();
    logic::lt_circuit_write(box);
    return 0;
}
