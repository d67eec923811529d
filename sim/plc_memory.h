#pragma once
// PLC memory for the simulator and the real-server tests: process inputs,
// outputs, flags and data blocks, filled from lines such as
//   EB0 = 5          AB3 = 0x81        MB12 = 129
//   DB5.DBB20 = 42   DB5 size 64       EB size 2048
// and the typed values of a typed profile, stored big-endian as S7 does:
//   M10.1 = 1        MW20 = -5         MD40 = 123456
//   DB5.DBX2.1 = 1   DB5.DBW8 = 13824  DB5.DBD20 = 71.5 REAL
// Blank lines and lines starting with "#" are ignored. Byte offsets are
// 0-based; a data block grows to hold its highest byte set.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plcsim {

constexpr std::size_t kDefaultAreaSize = 1024;
constexpr std::size_t kDefaultElements = 512;  // timers, and counters

struct PlcMemory {
  std::vector<std::uint8_t> Inputs = std::vector<std::uint8_t>(kDefaultAreaSize);   // EB
  std::vector<std::uint8_t> Outputs = std::vector<std::uint8_t>(kDefaultAreaSize);  // AB
  std::vector<std::uint8_t> Flags = std::vector<std::uint8_t>(kDefaultAreaSize);    // MB
  std::map<int, std::vector<std::uint8_t>> Blocks;                                  // DB number -> bytes
  // Timers and counters, a big-endian word each (timer N at byte 2N): a
  // timer's S5TIME, a counter's three BCD digits.
  std::vector<std::uint8_t> Timers = std::vector<std::uint8_t>(2 * kDefaultElements);
  std::vector<std::uint8_t> Counters = std::vector<std::uint8_t>(2 * kDefaultElements);
};

// Applies one line; false with `error` set when the line is not understood.
bool ApplyMemoryLine(const std::string& line, PlcMemory& memory, std::string& error);

// Applies every line of a file; false with `error` ("file:line: ...") on the
// first bad line or when the file cannot be read.
bool LoadMemoryFile(const std::string& path, PlcMemory& memory, std::string& error);

}  // namespace plcsim
