#include "tests/faulty_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace testing_support {

namespace {

sockaddr_in Address(const std::string& ip) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(102);
  inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
  return address;
}

}  // namespace

FaultyLink::FaultyLink(const std::string& address, const std::string& upstream, int requestsPassed, Fault fault)
    : upstream_(upstream), requestsPassed_(requestsPassed), fault_(fault) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local = Address(address);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(listener_, 8) != 0) {
    error_ = std::strerror(errno);
    close(listener_);
    listener_ = -1;
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

FaultyLink::~FaultyLink() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

void FaultyLink::Serve() {
  std::vector<int> held;  // silenced connections stay open until the end
  while (!stop_) {
    pollfd fd = {listener_, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (upstream_.empty()) {
      held.push_back(client);
      continue;
    }
    Relay(client);
  }
  for (int fd : held) close(fd);
}

// One connection at a time: the sensor makes one.
void FaultyLink::Relay(int client) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in remote = Address(upstream_);
  if (connect(server, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    close(server);
    close(client);
    return;
  }
  int requests = 0;
  bool silent = false;
  while (!stop_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {silent ? -1 : server, POLLIN, 0}};
    if (poll(fds, 2, 50) <= 0) continue;
    char buffer[4096];
    if (fds[0].revents != 0) {
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      if (silent) continue;  // swallowed: the PLC has stopped answering
      if (requests++ == requestsPassed_) {
        if (fault_ == Fault::Close) break;
        silent = true;
        continue;
      }
      if (write(server, buffer, static_cast<std::size_t>(n)) != n) break;
    }
    if (fds[1].revents != 0) {
      const ssize_t n = read(server, buffer, sizeof buffer);
      if (n <= 0) break;
      if (write(client, buffer, static_cast<std::size_t>(n)) != n) break;
    }
  }
  close(server);
  close(client);
}

}  // namespace testing_support
