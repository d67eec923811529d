// The check's TCP probe of a PLC's port, and the error numbers of a TCP
// connection that timed out or was refused.

#include <string>

#include "platform/platform.h"
#include "socket_system.h"  // posix/ or win32/, as the build chooses

namespace tervalunx::platform {

int TcpTimeoutErrorNumber() {
  return system::kTimedOut;
}

int TcpRefusedErrorNumber() {
  return system::kRefused;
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
  const system::Socket fd = system::OpenNonBlockingTcpSocket();
  if (!system::IsOpen(fd)) return TcpProbe::NoAnswer;
  const int nfds = system::SelectWidth(fd);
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
  system::CloseSocket(fd);
  return result;
}

}  // namespace tervalunx::platform
