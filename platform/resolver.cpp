// A host name's IPv4 address: Windows's resolver, or on Linux the hosts file
// and the name servers of /etc/resolv.conf, asked here (a static program
// cannot load glibc's name-service libraries).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/failure.h"
#include "common/text.h"
#include "platform/dns_message.h"
#include "platform/file_lines.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tervalunx::platform {

#ifdef _WIN32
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
#else
namespace {

// The name servers (IPv4, at most three, as the C library takes them) and
// search domains of /etc/resolv.conf.
struct ResolverConfig {
  std::vector<std::string> Servers;
  std::vector<std::string> Search;
};

// Each line of a system file such as /etc/hosts, read as the sensor reads
// its own files: regular files only (a FIFO there would block the run), at
// most 1 MiB; nothing when it cannot be read. `each` gives false to stop.
void ForEachSystemFileLine(const std::string& path, const std::function<bool(const std::string&)>& each) {
  try {
    ForEachFileLine(
        path, kPathLineChars, {}, [&](const std::string& line, const TextLineReader&) { return each(line); },
        std::size_t{1} << 20, "system file");
  } catch (const UnhandledFailure&) {
    // No such file, no regular file, or larger than any such file is: no lines.
  }
}

ResolverConfig ReadResolverConfig() {
  ResolverConfig config;
  ForEachSystemFileLine("/etc/resolv.conf", [&](const std::string& line) {
    std::istringstream words(line.substr(0, line.find_first_of("#;")));
    std::string key, word;
    words >> key;
    in_addr parsed{};
    if (key == "nameserver" && words >> word && inet_pton(AF_INET, word.c_str(), &parsed) == 1 &&
        config.Servers.size() < 3) {
      config.Servers.push_back(word);
    } else if (key == "search" || key == "domain") {
      config.Search.clear();  // the last of them counts
      while (words >> word) config.Search.push_back(word);
    }
    return true;
  });
  return config;
}

// The address in /etc/hosts; "" when the file does not name it.
std::string FromHostsFile(const std::string& name) {
  const std::string wanted = Lower(name);
  std::string found;
  ForEachSystemFileLine("/etc/hosts", [&](const std::string& line) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string address, alias;
    in_addr parsed{};
    if (!(words >> address) || inet_pton(AF_INET, address.c_str(), &parsed) != 1) return true;
    while (words >> alias) {
      if (Lower(alias) == wanted) {
        found = address;
        return false;
      }
    }
    return true;
  });
  return found;
}

// Asks every server for the name's address until `deadline` (steady
// milliseconds), once more at half the time for those that have not
// answered (a datagram may be lost). NoSuchName when a server says the name
// does not exist; NoAddress when none gives an address.
DnsAnswer AskNameServers(const std::vector<std::string>& servers, const std::string& name, long long deadline) {
  DnsAnswer result;
  result.Verdict = DnsVerdict::NoAddress;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return result;
  std::random_device random;
  const auto id = static_cast<std::uint16_t>(random());
  const std::string query = DnsQuery(id, name);
  if (query.empty()) {
    close(fd);
    return result;
  }
  std::vector<sockaddr_in> peers;
  for (const std::string& server : servers) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(53);
    inet_pton(AF_INET, server.c_str(), &peer.sin_addr);
    peers.push_back(peer);
  }
  std::vector<bool> answered(peers.size(), false);
  const auto send = [&] {
    for (std::size_t i = 0; i < peers.size(); ++i) {
      if (!answered[i])
        sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&peers[i]), sizeof peers[i]);
    }
  };
  send();
  const long long resend = SteadyMilliseconds() + (deadline - SteadyMilliseconds()) / 2;
  bool resent = false;
  std::size_t refusals = 0;
  while (refusals < peers.size()) {
    const long long now = SteadyMilliseconds();
    if (now >= deadline) break;
    if (!resent && now >= resend) send(), resent = true;
    const long long wait = (resent ? deadline : resend) - now;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval timeout{static_cast<time_t>(wait / 1000), static_cast<suseconds_t>(wait % 1000 * 1000)};
    if (select(fd + 1, &readable, nullptr, nullptr, &timeout) <= 0) continue;
    char buffer[1500];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (got <= 0) continue;
    // Only the servers asked, from the port asked.
    std::size_t server = 0;
    while (server < peers.size() &&
           (peers[server].sin_addr.s_addr != from.sin_addr.s_addr || peers[server].sin_port != from.sin_port)) {
      ++server;
    }
    if (server == peers.size() || answered[server]) continue;
    const DnsAnswer answer = ReadDnsAnswer(std::string(buffer, static_cast<std::size_t>(got)), id, name);
    if (answer.Verdict == DnsVerdict::NotOurs) continue;
    answered[server] = true;
    if (answer.Verdict != DnsVerdict::NoAddress) {
      result = answer;
      break;
    }
    ++refusals;
  }
  close(fd);
  return result;
}

}  // namespace

std::string ResolveIPv4(const std::string& name, int timeoutMs) {
  // The programs are linked statically, and glibc's resolver would load the
  // name-service libraries of the glibc it was built with at run time: the
  // hosts file first, then the name servers of /etc/resolv.conf, asked here.
  in_addr numeric{};
  if (name.empty() || inet_aton(name.c_str(), &numeric) != 0) return std::string();  // 10.1, 0x7F.0.0.1: no name
  const long long deadline = SteadyMilliseconds() + timeoutMs;
  std::string address = FromHostsFile(name);
  if (!address.empty()) return address;
  // localhost and its subdomains are this machine, never a name server's to say.
  std::string lower = Lower(name);
  if (lower.back() == '.') lower.pop_back();
  if (lower == "localhost" || (lower.size() > 10 && lower.compare(lower.size() - 10, 10, ".localhost") == 0)) {
    return "127.0.0.1";
  }
  const ResolverConfig config = ReadResolverConfig();
  if (config.Servers.empty()) return std::string();
  // The C library's order: a name with a dot as it is first, one without
  // through the search domains first; a name ending in a dot as it is only.
  std::vector<std::string> candidates;
  const bool dotted = name.find('.') != std::string::npos;
  if (dotted) candidates.push_back(name);
  if (name.back() != '.') {
    for (const std::string& domain : config.Search) candidates.push_back(name + "." + domain);
    if (!dotted) candidates.push_back(name);
  }
  // Each name in turn has all the time left: a slow answer to the first
  // still counts, and the next name is asked once every server has said
  // that the one before has no address.
  for (const std::string& candidate : candidates) {
    if (SteadyMilliseconds() >= deadline) break;
    const DnsAnswer answer = AskNameServers(config.Servers, candidate, deadline);
    if (answer.Verdict == DnsVerdict::Address) return answer.Address;
  }
  return std::string();
}
#endif

}  // namespace tervalunx::platform
