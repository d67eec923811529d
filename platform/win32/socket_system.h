#pragma once
// Windows sockets, as the TCP probe uses them; the build puts this folder on
// the include path of platform/ on Windows.

#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>

namespace tervalunx::platform::system {

using Socket = SOCKET;

inline bool IsOpen(Socket socket) {
  return socket != INVALID_SOCKET;
}

// A TCP socket that does not block (Winsock started first).
inline Socket OpenNonBlockingTcpSocket() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const Socket fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) return fd;
  u_long nonBlocking = 1;
  ioctlsocket(fd, FIONBIO, &nonBlocking);
  return fd;
}

inline void CloseSocket(Socket socket) {
  closesocket(socket);
}

// select's first argument, which Windows ignores.
inline int SelectWidth(Socket) {
  return 0;
}

constexpr int kTimedOut = WSAETIMEDOUT;
constexpr int kRefused = WSAECONNREFUSED;

}  // namespace tervalunx::platform::system
