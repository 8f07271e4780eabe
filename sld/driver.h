// A command-line front end over the debugger and the simulator, for tests and scripted grading:
//   sld [--derivative NAME] [--] PROGRAM.s19 COMMAND...
// with the commands "break FILE:LINE" (a line with code), "run", "next", "step", "out", "where"
// (the stop, then the call chain as "#N function at FILE:LINE"), "locals" and "print NAME" (a
// local, an external or "module:static", followed by any chain of .member, ->member and [i], or
// *NAME). Every stop prints "at FILE:LINE"; what the program sent on SCI 0 comes before it.
// --derivative simulates that chip (its family with it); "--help" prints the usage. A run, next,
// step or out that has not stopped after kRunLimit instructions ends the session with a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/sink.h"

namespace sld {

inline constexpr uint64_t kRunLimit = 10'000'000;

// 0 when every command ran; 1 with a message on `err` otherwise.
int sld_driver(const std::vector<std::string>& args, kit::MessageSink& out, kit::MessageSink& err);

}  // namespace sld
