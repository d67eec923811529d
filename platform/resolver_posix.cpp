// A host name's IPv4 address through c-ares: /etc/hosts, then the name
// servers and search domains of /etc/resolv.conf. The programs are linked
// statically, and glibc's resolver would load the name-service libraries of
// the glibc it was built with at run time; c-ares reads the same files
// itself.

#include <ares.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "common/text.h"
#include "platform/platform.h"

namespace tervalunx::platform {

namespace {

// A system file c-ares may open: a regular file only (a FIFO there would
// block the run in its fopen).
bool IsRegular(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

struct Lookup {
  bool Done = false;
  std::string Address;
};

void TakeAnswer(void* arg, int status, int /*timeouts*/, hostent* host) {
  auto* lookup = static_cast<Lookup*>(arg);
  lookup->Done = true;
  if (status != ARES_SUCCESS || host == nullptr || host->h_addrtype != AF_INET || host->h_addr_list == nullptr ||
      host->h_addr_list[0] == nullptr)
    return;
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, host->h_addr_list[0], text, sizeof text) != nullptr) lookup->Address = text;
}

// c-ares's library state, set up once per process.
bool AresReady() {
  static const bool ready = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
  return ready;
}

std::string AskResolver(const std::string& name, int timeoutMs, bool hostsFile, bool nameServers);

}  // namespace

std::string ResolveIPv4(const std::string& name, int timeoutMs) {
  in_addr numeric{};
  if (name.empty() || inet_aton(name.c_str(), &numeric) != 0) return std::string();  // 10.1, 0x7F.0.0.1: no name
  // localhost and its subdomains are this machine, never a name server's
  // to say: the hosts file's address, else 127.0.0.1.
  std::string lower = Lower(name);
  if (lower.back() == '.') lower.pop_back();
  const bool local =
      lower == "localhost" || (lower.size() > 10 && lower.compare(lower.size() - 10, 10, ".localhost") == 0);
  const bool hostsFile = IsRegular("/etc/hosts");
  const bool nameServers = !local && IsRegular("/etc/resolv.conf");
  const std::string address =
      (hostsFile || nameServers) && AresReady() ? AskResolver(name, timeoutMs, hostsFile, nameServers) : std::string();
  return address.empty() && local ? std::string("127.0.0.1") : address;
}

namespace {

std::string AskResolver(const std::string& name, int timeoutMs, bool hostsFile, bool nameServers) {
  const long long deadline = SteadyMilliseconds() + timeoutMs;
  ares_options options{};
  int mask = ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_LOOKUPS;
  // Each name server asked again at half the time (a datagram may be lost);
  // the whole lookup ends at the deadline below whatever c-ares would still do.
  options.timeout = timeoutMs / 2 > 0 ? timeoutMs / 2 : 1;
  options.tries = 2;
  // Files then DNS, set here so that c-ares reads no other system file for
  // the order; without a hosts file that can be read, DNS alone.
  std::string lookups = std::string(hostsFile ? "f" : "") + (nameServers ? "b" : "");
  options.lookups = lookups.data();
  if (!nameServers) {
    // No resolv.conf to read: no name server at all (c-ares would ask one on this machine).
    options.nservers = 0;
    options.servers = nullptr;
    mask |= ARES_OPT_SERVERS;
  }
  ares_channel channel = nullptr;
  if (ares_init_options(&channel, &options, mask) != ARES_SUCCESS) return std::string();
  Lookup lookup;
  ares_gethostbyname(channel, name.c_str(), AF_INET, TakeAnswer, &lookup);
  while (!lookup.Done) {
    const long long left = deadline - SteadyMilliseconds();
    if (left <= 0) break;
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    const int highest = ares_fds(channel, &readable, &writable);
    if (highest == 0) break;  // nothing asked and nothing to wait for
    timeval most{static_cast<time_t>(left / 1000), static_cast<suseconds_t>(left % 1000 * 1000)};
    timeval wait{};
    ares_timeout(channel, &most, &wait);
    select(highest, &readable, &writable, nullptr, &wait);
    ares_process(channel, &readable, &writable);
  }
  // Cancels what is still asked: the callback then runs with ARES_ECANCELLED.
  ares_destroy(channel);
  return lookup.Address;
}

}  // namespace

}  // namespace tervalunx::platform
