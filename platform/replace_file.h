#pragma once
// A file written whole through a temporary file beside it and renamed over
// its path at the end: a failure leaves an earlier file as it was and no
// half-written one. The temporary file is created new under a name of its
// own, never opened through a link or over a file that exists; the path
// must name a regular file or nothing.

#include <optional>
#include <string>

namespace tervalunx::platform {

// Why `path` (a Windows-form path) was not replaced by `bytes`, in a
// user's words; nothing when it was. `notThis`, when given, is a file that
// must not be the one replaced (the input the bytes were made from).
std::optional<std::string> ReplaceFileWith(const std::string& path, const std::string& bytes,
                                           const std::string& notThis = "");

}  // namespace tervalunx::platform
