// The check's TCP probe of a PLC's port, and the error numbers of a TCP
// connection that timed out or was refused.

#include <string>

#include "platform/platform.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tervalunx::platform {

int TcpTimeoutErrorNumber() {
#ifdef _WIN32
  return WSAETIMEDOUT;
#else
  return ETIMEDOUT;
#endif
}

int TcpRefusedErrorNumber() {
#ifdef _WIN32
  return WSAECONNREFUSED;
#else
  return ECONNREFUSED;
#endif
}

TcpProbe ProbeTcpPort(const std::string& address, int port, int timeoutMs, int closeWaitMs, long long& connectMs) {
  const long long start = SteadyMilliseconds();
  connectMs = 0;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<unsigned short>(port));
  // inet_addr: older MinGW headers lack inet_pton.
  peer.sin_addr.s_addr = inet_addr(address.c_str());
  if (peer.sin_addr.s_addr == INADDR_NONE) return TcpProbe::BadAddress;
#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) return TcpProbe::NoAnswer;
  u_long nonBlocking = 1;
  ioctlsocket(fd, FIONBIO, &nonBlocking);
  const auto closeSocket = [&] { closesocket(fd); };
  const int nfds = 0;
#else
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return TcpProbe::NoAnswer;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const auto closeSocket = [&] { close(fd); };
  const int nfds = fd + 1;
#endif
  TcpProbe result = TcpProbe::Reachable;
  if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_SET(fd, &writable);
    failed = writable;
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(nfds, nullptr, &writable, &failed, &wait) <= 0) {
      result = TcpProbe::NoAnswer;
    } else {
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
      if (error != 0 || FD_ISSET(fd, &failed)) result = TcpProbe::Refused;
    }
  }
  connectMs = SteadyMilliseconds() - start;
  if (result == TcpProbe::Reachable) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval wait{closeWaitMs / 1000, (closeWaitMs % 1000) * 1000};
    char byte;
    if (select(nfds, &readable, nullptr, nullptr, &wait) > 0 && recv(fd, &byte, 1, 0) <= 0)
      result = TcpProbe::ClosedAtOnce;
  }
  closeSocket();
  return result;
}

}  // namespace tervalunx::platform
