#include "common/text_lines.h"

#include <algorithm>

#include "common/failure.h"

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

void TextLineReader::Watch(std::vector<std::string> words) {
  watched_ = std::move(words);
  seen_.assign(watched_.size(), false);
}

// Past the kept characters only a short tail is held: enough for a watched
// word that straddles the cut or lies wholly beyond it.
void TextLineReader::Append(std::string& line, char c) {
  if (line.size() < maxLength_) {
    line += c;
    return;
  }
  if (watched_.empty()) return;
  if (tail_.empty()) tail_ = line.substr(line.size() - std::min<std::size_t>(line.size(), 99));
  tail_ += c;
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    const std::string& word = watched_[i];
    if (!word.empty() && tail_.size() >= word.size() &&
        tail_.compare(tail_.size() - word.size(), word.size(), word) == 0) {
      seen_[i] = true;
    }
  }
  if (tail_.size() > 256) tail_.erase(0, tail_.size() - 99);
}

bool TextLineReader::Next(std::string& line) {
  line.clear();
  tail_.clear();
  seen_.assign(watched_.size(), false);
  if (finished_) return false;
  char c;
  if (!started_) {
    started_ = true;
    static const char kBom[] = "\xEF\xBB\xBF";
    std::size_t matched = 0;
    while (matched < 3 && PeekByte(c) && c == kBom[matched]) {
      ++at_;
      ++matched;
    }
    // A partial mark is no mark: its bytes belong to the first line.
    for (std::size_t i = 0; i < matched && matched < 3; ++i) Append(line, kBom[i]);
  }
  if (!PeekByte(c) && line.empty()) {
    finished_ = true;
    return false;
  }
  bool cut = false;  // Ctrl-Z seen: skip to the line end
  bool at_start = line.empty();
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
    Append(line, c);
    at_start = false;
  }
  finished_ = true;  // last line without a line end
  return true;
}

}  // namespace tervalunx
