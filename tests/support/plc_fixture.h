#pragma once
// The PLC memory that the real-server tests serve and expect, in one place.

#include <string>

#include "sim/plc_memory.h"

namespace fixture {

// Each loopback address belongs to one test program, so programs run side by side.
constexpr const char* kServerTestAddress = "127.0.0.2";

struct Byte {
  const char* Line;
  const char* Area;
  int Db;
  int Offset;
  int Value;
};

constexpr Byte kBytes[] = {
    {"EB0 = 5", "EB", 0, 0, 5},       {"EB10 = 0x2A", "EB", 0, 10, 42},    {"AB3 = 129", "AB", 0, 3, 129},
    {"MB12 = 255", "MB", 0, 12, 255}, {"DB5.DBB20 = 42", "DB", 5, 20, 42}, {"DB12.DBB3 = 7", "DB", 12, 3, 7},
};

// Data block 5 is 64 bytes long; data block 99 does not exist.
constexpr const char* kDb5Size = "DB5 size 64";
constexpr int kMissingDb = 99;

inline plcsim::PlcMemory Memory() {
  plcsim::PlcMemory memory;
  std::string error;
  plcsim::ApplyMemoryLine(kDb5Size, memory, error);
  for (const Byte& b : kBytes) plcsim::ApplyMemoryLine(b.Line, memory, error);
  return memory;
}

// The same memory as plc-sim memory-file text.
inline std::string MemoryFileText() {
  std::string text = std::string(kDb5Size) + "\n";
  for (const Byte& b : kBytes) text += std::string(b.Line) + "\n";
  return text;
}

}  // namespace fixture
