#pragma once
// Line reading of the text files the sensor reads (profiles, Prtg_Path.Txt).
// A line ends at LF or CR LF. A CR not followed by LF is dropped and does not
// end the line. Ctrl-Z (byte 26) at the start of a line ends the file; inside
// a line it ends that line's text and the rest up to the line end is skipped.
// The last line needs no line end. A UTF-8 byte-order mark (EF BB BF) at the
// very start of the file is skipped, as Windows editors write one. A line
// keeps at most the characters its reader can use; the rest of it is read
// past, so that memory stays bounded by that whatever the file holds, while
// watched words are still looked for in the whole line.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tervalunx {

class TextLineReader {
 public:
  // read(buffer, size) fills up to size bytes and gives their count, 0 at end.
  using ByteSource = std::function<std::size_t(char*, std::size_t)>;

  explicit TextLineReader(ByteSource read, std::size_t maxLength = std::string::npos)
      : read_(std::move(read)), maxLength_(maxLength) {}

  // Words (at most 99 characters each) to look for in each whole line,
  // beyond the characters kept too.
  void Watch(std::vector<std::string> words);
  // After Next: whether watched word i occurs in the whole line.
  bool Seen(std::size_t i) const { return seen_[i]; }

  // The next line into `line`; false at the end of the file.
  bool Next(std::string& line);

 private:
  void Append(std::string& line, char c);

  bool NextByte(char& c);
  bool PeekByte(char& c);

  ByteSource read_;
  std::size_t maxLength_;  // characters kept of each line
  char buffer_[65536];
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  bool finished_ = false;  // end of data, or Ctrl-Z at a line start
  bool started_ = false;   // the byte-order mark has been looked for
  std::vector<std::string> watched_;
  std::vector<bool> seen_;  // per watched word, for the line last read
  std::string tail_;        // the last characters of the line past the kept ones
};

// Characters of a profile line that its rules can use: a symbol line's
// entry ends at character 1001 (key values end at 112).
constexpr std::size_t kProfileLineChars = 1001;
// Bytes a profile may hold: 1025 channel lines of 1001 characters and the
// keys fit eight times over; a larger file (a log, a disk image named by
// mistake, a file something keeps appending to) is no profile, and reading
// it would stretch the run beyond what the monitoring server waits for.
constexpr std::size_t kMaxProfileBytes = 8u << 20;
// Characters kept of a Prtg_Path.Txt or dialect line: more than the longest
// Windows path.
constexpr std::size_t kPathLineChars = 32768;

}  // namespace tervalunx
