#pragma once
// The sockets of POSIX systems, as the TCP probe uses them; the build puts
// this folder on the include path of platform/ off Windows.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tervalunx::platform::system {

using Socket = int;

inline bool IsOpen(Socket socket) {
  return socket >= 0;
}

// A TCP socket that does not block; not inherited by programs started later.
inline Socket OpenNonBlockingTcpSocket() {
  const Socket fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

inline void CloseSocket(Socket socket) {
  close(socket);
}

// select's first argument for this one socket.
inline int SelectWidth(Socket socket) {
  return socket + 1;
}

constexpr int kTimedOut = ETIMEDOUT;
constexpr int kRefused = ECONNREFUSED;

}  // namespace tervalunx::platform::system
