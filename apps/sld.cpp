// sld: debugs a load file in the simulator from the command line (see sld/driver.h).
#include <string>
#include <vector>

#include "sld/driver.h"

int main(int argc, char** argv) {
    kit::StdoutSink out;
    kit::StderrSink err;
    return sld::sld_driver(std::vector<std::string>(argv + 1, argv + argc), out, err);
}
