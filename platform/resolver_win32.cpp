// A host name's IPv4 address through Windows's own resolver.

#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace tervalunx::platform {

std::string ResolveIPv4(const std::string& name, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* numeric = nullptr;
  // A text the library reads as an address (10.1, 0x7F.0.0.1) is no name.
  if (getaddrinfo(name.c_str(), nullptr, &hints, &numeric) == 0) {
    freeaddrinfo(numeric);
    return std::string();
  }
  hints.ai_flags = 0;
  // The resolver may wait far longer than a run may (a DNS server that does
  // not answer): it runs beside the run, which waits at most timeoutMs and
  // then goes on without it.
  struct Lookup {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::string Address;
  };
  const auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, name, hints] {
    std::string found;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) == 0 && result != nullptr) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
      const unsigned long host = ntohl(in->sin_addr.s_addr);
      found = std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 255) + "." +
              std::to_string((host >> 8) & 255) + "." + std::to_string(host & 255);
      freeaddrinfo(result);
    }
    std::lock_guard<std::mutex> lock(lookup->Mutex);
    lookup->Address = found;
    lookup->Finished = true;
    lookup->Done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->Mutex);
  lookup->Done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lookup->Finished; });
  return lookup->Finished ? lookup->Address : std::string();
}

}  // namespace tervalunx::platform
