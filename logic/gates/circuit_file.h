// Circuit files .tb1: variables, test-vector mode and every component with its input texts.
#pragma once

#include <string>
#include <string_view>

#include "logic/gates/circuit.h"

namespace logic {

inline constexpr const char* kTb1Header = "## VOLTRIX - Kopplingsboxen, Version 1";

// The file's text, lines ending with CR LF.
std::string lt_circuit_write(const CircuitBox& box);
// One component's block: start line, input lines, end line.
std::string lt_circuit_write_component(const CircuitBox& box, int slot);

// Reads a file's text (CR LF or LF) into a reset box. A bad line shows "Fel vid inläsning av
// komponent" and stops; what was read before stays and the test-vector mark is not applied.
// Returns true when the whole text was read; *tvstate tells whether the mark was there.
bool lt_circuit_read(CircuitBox& box, std::string_view text, bool* tvstate);

// Writes the file (through a temporary in its folder); false after the message
// "Kan inte skapa filen '%s'".
bool lt_circuit_save_file(CircuitBox& box, const std::string& path);
// Opens and reads the file; false after "Kan inte öppna filen '%s'" or a bad line.
bool lt_circuit_load_file(CircuitBox& box, const std::string& path, bool* tvstate);

}  // namespace logic
