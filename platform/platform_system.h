#pragma once
// What the code both systems share (platform.cpp) takes from the file of
// its system (platform_posix.cpp or platform_win32.cpp, chosen by the
// build). Inside platform/ only.

#include <cstdint>
#include <ctime>
#include <string>

namespace tervalunx::platform {

// Closes a File's handle (a descriptor, or a Windows HANDLE); false when the
// system reports a failure.
bool CloseHandleOf(std::intptr_t handle);

// The local time of day and date of `now`.
std::tm LocalTimeOf(std::time_t now);

// The C library's text for errno.
std::string ErrnoText();

}  // namespace tervalunx::platform
