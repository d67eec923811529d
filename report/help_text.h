#pragma once
// The texts a person asks for on the command line: usage and version. A
// monitoring server never passes these words as the first argument.

#include <string>

namespace tervalunx {

// True for a first argument that asks for help: "--help", "-h" or "/?".
bool IsHelpWord(const std::string& argument);

// Writes the usage text to standard output.
void EmitHelp();

// Writes "Tervalunx 3.2 (18.01.22)" to standard output.
void EmitVersion();

}  // namespace tervalunx
