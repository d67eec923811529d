#include "common/text_lines.h"

#include "platform/platform.h"

namespace tervalunx {

namespace {
constexpr char kCtrlZ = 26;
}

bool TextLineReader::PeekByte(char& c) {
  if (at_ == filled_) {
    filled_ = read_(buffer_, sizeof buffer_);
    at_ = 0;
    if (filled_ == 0) return false;
  }
  c = buffer_[at_];
  return true;
}

bool TextLineReader::NextByte(char& c) {
  if (!PeekByte(c)) return false;
  ++at_;
  return true;
}

bool TextLineReader::Next(std::string& line) {
  line.clear();
  if (finished_) return false;
  char c;
  if (!PeekByte(c)) {
    finished_ = true;
    return false;
  }
  bool cut = false;  // Ctrl-Z seen: skip to the line end
  bool at_start = true;
  while (NextByte(c)) {
    if (c == '\n') return true;
    if (c == '\r') continue;  // dropped; a CR before LF is the CR LF line end
    if (cut) continue;
    if (c == kCtrlZ) {
      if (at_start) {
        finished_ = true;
        return false;
      }
      cut = true;
      continue;
    }
    if (line.size() < maxLength_) line += c;
    at_start = false;
  }
  finished_ = true;  // last line without a line end
  return true;
}

void ForEachFileLine(const std::string& path, std::size_t maxLength,
                     const std::function<bool(const std::string&)>& each) {
  platform::InFile* file = platform::OpenForReading(path);
  try {
    TextLineReader reader([file](char* buffer, std::size_t size) { return platform::ReadBytes(file, buffer, size); },
                          maxLength);
    std::string line;
    while (reader.Next(line) && each(line)) {
    }
  } catch (...) {
    platform::CloseFile(file);
    throw;
  }
  platform::CloseFile(file);
}

}  // namespace tervalunx
