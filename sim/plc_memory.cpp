#include "sim/plc_memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace plcsim {

namespace {

bool ParseNumber(const std::string& text, long long max, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);  // decimal or 0x hex
  if (errno != 0 || *end != '\0' || v < 0 || v > max || text[0] == '-' || text[0] == '+') return false;
  value = v;
  return true;
}

std::string Strip(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

constexpr long long kMaxAreaSize = 65536;

}  // namespace

bool ApplyMemoryLine(const std::string& rawLine, PlcMemory& memory, std::string& error) {
  const std::string line = Strip(rawLine);
  if (line.empty() || line[0] == '#') return true;
  std::istringstream words(line);
  std::string target, op, valueText, extra;
  words >> target >> op >> valueText;
  if (target.empty() || op.empty() || valueText.empty() || (words >> extra)) {
    error = "expected '<address> = <value>' or '<area> size <bytes>': " + line;
    return false;
  }
  long long value = 0;
  if (op == "size") {
    if (!ParseNumber(valueText, kMaxAreaSize, value) || value == 0) {
      error = "size must be 1 to 65536: " + line;
      return false;
    }
    const std::size_t size = static_cast<std::size_t>(value);
    if (target == "EB")
      memory.inputs.resize(size);
    else if (target == "AB")
      memory.outputs.resize(size);
    else if (target == "MB")
      memory.flags.resize(size);
    else if (target.compare(0, 2, "DB") == 0 && ParseNumber(target.substr(2), 65535, value) && value > 0)
      memory.blocks[static_cast<int>(value)].resize(size);
    else {
      error = "unknown area '" + target + "' (EB, AB, MB or DB<n>): " + line;
      return false;
    }
    return true;
  }
  if (op != "=") {
    error = "expected '=' or 'size' after '" + target + "': " + line;
    return false;
  }
  long long byte = 0;
  if (!ParseNumber(valueText, 255, byte)) {
    error = "value must be 0 to 255: " + line;
    return false;
  }
  long long offset = 0;
  std::vector<std::uint8_t>* area = nullptr;
  const std::string kind = target.substr(0, 2);
  if (kind == "DB") {
    const std::size_t point = target.find(".DBB");
    long long number = 0;
    if (point == std::string::npos || !ParseNumber(target.substr(2, point - 2), 65535, number) || number == 0 ||
        !ParseNumber(target.substr(point + 4), kMaxAreaSize - 1, offset)) {
      error = "expected DB<n>.DBB<offset>: " + line;
      return false;
    }
    area = &memory.blocks[static_cast<int>(number)];
    if (area->size() <= static_cast<std::size_t>(offset)) area->resize(static_cast<std::size_t>(offset) + 1);
  } else {
    if (kind == "EB")
      area = &memory.inputs;
    else if (kind == "AB")
      area = &memory.outputs;
    else if (kind == "MB")
      area = &memory.flags;
    if (area == nullptr || !ParseNumber(target.substr(2), kMaxAreaSize - 1, offset)) {
      error = "expected EB<n>, AB<n>, MB<n> or DB<n>.DBB<n>: " + line;
      return false;
    }
    if (static_cast<std::size_t>(offset) >= area->size()) {
      error = "offset beyond the area's " + std::to_string(area->size()) + " bytes (raise it with '" + kind +
              " size <bytes>'): " + line;
      return false;
    }
  }
  (*area)[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(byte);
  return true;
}

bool LoadMemoryFile(const std::string& path, PlcMemory& memory, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string lineError;
    if (!ApplyMemoryLine(line, memory, lineError)) {
      error = path + ":" + std::to_string(number) + ": " + lineError;
      return false;
    }
  }
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  return true;
}

}  // namespace plcsim
