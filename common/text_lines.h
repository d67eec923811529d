#pragma once
// Line reading of the text files the sensor reads (profiles, Prtg_Path.Txt).
// A line ends at LF or CR LF. A CR not followed by LF is dropped and does not
// end the line. Ctrl-Z (byte 26) at the start of a line ends the file; inside
// a line it ends that line's text and the rest up to the line end is skipped.
// The last line needs no line end. Lines of any length are read whole.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace tervalunx {

class TextLineReader {
 public:
  // read(buffer, size) fills up to size bytes and gives their count, 0 at end.
  using ByteSource = std::function<std::size_t(char*, std::size_t)>;

  explicit TextLineReader(ByteSource read) : read_(std::move(read)) {}

  // The next line into `line`; false at the end of the file.
  bool Next(std::string& line);

 private:
  bool NextByte(char& c);
  bool PeekByte(char& c);

  ByteSource read_;
  char buffer_[65536];
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  bool finished_ = false;  // end of data, or Ctrl-Z at a line start
};

// Every line of the file at a Windows-form path, handed to `each` in order.
// A file that cannot be opened or read is an UnhandledFailure.
void ForEachFileLine(const std::string& path, const std::function<void(const std::string&)>& each);

}  // namespace tervalunx
