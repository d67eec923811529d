#pragma once
// A failure that no step of the run handles (a text that is no number, a file
// that exists but cannot be read, a line that cannot be written). It leaves
// every procedure and ends the process with exit status 1 and its message as
// the one line on standard error; output already written stays as it is.

#include <stdexcept>
#include <string>

#include "common/text.h"

namespace tervalunx {

class UnhandledFailure : public std::runtime_error {
 public:
  // Control bytes are shown escaped: a NUL would cut the message short and a
  // line end would split the one line (texts come from profiles as read).
  explicit UnhandledFailure(const std::string& what) : std::runtime_error(EscapeControlBytes(what)) {}
};

}  // namespace tervalunx
