#include "platform/file_lines.h"

#include "common/failure.h"
#include "platform/platform.h"

namespace tervalunx::platform {

void ForEachFileLine(const std::string& path, std::size_t maxLength, const std::vector<std::string>& watched,
                     const std::function<bool(const std::string&, const TextLineReader&)>& each, std::size_t maxBytes,
                     const std::string& what) {
  File file = OpenForReading(path);
  const auto tooLarge = [&] {
    return UnhandledFailure(what + " " + path + " holds more than " + std::to_string(maxBytes) + " bytes (" +
                            std::to_string(maxBytes >> 20) + " MiB), more than any " + what +
                            " needs; check that it names the right file");
  };
  // At once for a file that is too large already; while reading for one
  // that keeps growing.
  if (FileSizeOf(file) > maxBytes) throw tooLarge();
  std::size_t total = 0;
  TextLineReader reader(
      [&](char* buffer, std::size_t size) {
        const std::size_t n = ReadBytes(file, buffer, size);
        total += n;
        if (total > maxBytes) throw tooLarge();
        return n;
      },
      maxLength);
  reader.Watch(watched);
  std::string line;
  while (reader.Next(line) && each(line, reader)) {
  }
}

void ForEachFileLine(const std::string& path, std::size_t maxLength,
                     const std::function<bool(const std::string&)>& each) {
  ForEachFileLine(path, maxLength, {}, [&](const std::string& line, const TextLineReader&) { return each(line); });
}

}  // namespace tervalunx::platform
