#pragma once
// The lines of a text file on disk, read as the sensor reads its files
// (common/text_lines' TextLineReader), bounded in what they may cost.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/text_lines.h"

namespace tervalunx::platform {

// Every line of the file at a Windows-form path, each cut to `maxLength`
// characters, handed to `each` in order until it gives false. A file that
// cannot be opened or read is an UnhandledFailure.
void ForEachFileLine(const std::string& path, std::size_t maxLength,
                     const std::function<bool(const std::string&)>& each);
// The same with `watched` words looked for in each whole line; `each` asks
// the reader for them (Seen). A file of more than `maxBytes` bytes (also one
// that grows while it is read) is an UnhandledFailure naming `what` and the
// bound, raised before the lines past the bound are handed on.
void ForEachFileLine(const std::string& path, std::size_t maxLength, const std::vector<std::string>& watched,
                     const std::function<bool(const std::string&, const TextLineReader&)>& each,
                     std::size_t maxBytes = static_cast<std::size_t>(-1), const std::string& what = "file");

}  // namespace tervalunx::platform
