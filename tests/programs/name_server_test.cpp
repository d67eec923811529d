// Host=NAME on Linux through a name server: the sensor runs in a private
// mount namespace whose /etc/resolv.conf names a test name server on
// 127.0.0.12, never the machine's own.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/sensor_fixture.h"

using namespace testing_support;

namespace {

constexpr const char* kNameServerAddress = "127.0.0.12";

// A name server on UDP port 53 that answers as told.
class TestNameServer {
 public:
  enum class Plays {
    Answers,         // plc7.plant.test is 127.0.0.3, every other name does not exist
    Silent,          // never answers
    ForeignAnswers,  // answers every name with 127.0.0.4, but with another identity or question
    Late,            // as Answers, each answer 1.5 s late
    OthersRecords,   // plc7.plant.test: an A record of plc8 (127.0.0.4); others: an alias to x.test, an A of y.test
  };
  bool Start(Plays plays) {
    plays_ = plays;
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    inet_pton(AF_INET, kNameServerAddress, &address.sin_addr);
    timeval wait{0, 100 * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    thread_ = std::thread([this] { Serve(); });
    return true;
  }
  ~TestNameServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  int queries() const { return queries_; }

 private:
  void Serve() {
    while (!stop_) {
      char query[512];
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t got = recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (got < 12) continue;
      ++queries_;
      if (plays_ == Plays::Silent) continue;
      if (plays_ == Plays::Late) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      std::string answer(query, static_cast<std::size_t>(got));
      const std::string asked = answer.substr(12, answer.size() - 12 - 4);
      const bool known = asked == std::string("\x04plc7\x05plant\x04test", 16) + '\0';
      if (plays_ == Plays::OthersRecords) {
        answer[2] = '\x81', answer[3] = '\x80';
        const std::string ttl("\0\x01\0\x01\0\0\0\x3C", 8);  // class IN, a minute
        if (known) {
          answer[7] = 1;
          answer += std::string("\x04plc8\x05plant\x04test", 16) + '\0' + '\0' + ttl.substr(1) + '\0' + '\x04';
          answer += std::string("\x7F\0\0\x04", 4);
        } else {
          answer[7] = 2;
          const std::string x = std::string("\x01x\x04test", 7) + '\0', y = std::string("\x01y\x04test", 7) + '\0';
          answer += std::string("\xC0\x0C\0\x05", 4) + ttl.substr(2) + '\0' + static_cast<char>(x.size()) + x;
          answer += y + std::string("\0\x01", 2) + ttl.substr(2) + std::string("\0\x04\x7F\0\0\x04", 6);
        }
        sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
        continue;
      }
      answer[2] = '\x81';
      answer[3] = known || plays_ == Plays::ForeignAnswers ? '\x80' : '\x83';
      if (known || plays_ == Plays::ForeignAnswers) {
        answer[7] = 1;
        answer += std::string("\xC0\x0C\0\x01\0\x01\0\0\0\x3C\0\x04", 12);
        answer += plays_ == Plays::ForeignAnswers ? std::string("\x7F\0\0\x04", 4) : std::string("\x7F\0\0\x03", 4);
      }
      if (plays_ == Plays::ForeignAnswers) {
        std::string other = answer;
        other[0] = static_cast<char>(other[0] ^ 0x5A);  // another identity
        sendto(fd_, other.data(), other.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
        answer[13] = static_cast<char>(answer[13] ^ 0x01);  // another question
      }
      sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  }
  Plays plays_ = Plays::Answers;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> queries_{0};
  std::thread thread_;
};

}  // namespace

TEST_F(SensorWithPlc, HostNamesThroughANameServer) {
  if (std::system("unshare -m --propagation private true 2>/dev/null") != 0) {
    TERVALUNX_SKIP() << "SKIPPED: mount namespaces are not available here (unshare -m failed); the name server's "
                        "address cannot be given to the sensor alone";
  }
  Install("ConText");
  WriteFile(home_ / "Plant.Prf", "SPS-Rack...: 0\r\nSPS-Slot...: 2\r\n* MB12: Pump state\r\n");
  WriteFile(home_ / "resolv.conf", "search plant.test\nnameserver " + std::string(kNameServerAddress) + "\n");
  const std::string value = "ConText.MB12__Pump_state 255, <MB12: Pump state (/xDec)>";
  const std::string unresolved =
      " is neither an IPv4 address (four numbers from 0 to 255) nor a name that resolves to one within 2 s; check "
      "the device's address in the monitoring server";
  const struct {
    const char* What;
    TestNameServer::Plays Plays;
    std::string Host;
    std::string first;       // the document's first line
    double AtMost;           // seconds
    std::string Hosts = "";  // /etc/hosts in the namespace: "" the machine's, "FIFO" a FIFO, else this text
    bool Asked = true;       // the name server is asked
  } cases[] = {
      {"a full name", TestNameServer::Plays::Answers, "plc7.plant.test", value, 1.5},
      {"a short name through the search domain", TestNameServer::Plays::Answers, "plc7", value, 1.5},
      {"a name that does not exist", TestNameServer::Plays::Answers, "no-such-plc.invalid",
       "# Error: Unit Connection: SPS TCP : Host=no-such-plc.invalid" + unresolved, 1.5},
      {"a silent name server", TestNameServer::Plays::Silent, "plc7.plant.test",
       "# Error: Unit Connection: SPS TCP : Host=plc7.plant.test" + unresolved, 4.0},
      // Answers to other queries are no answers: never the address they hold.
      {"answers that are not ours", TestNameServer::Plays::ForeignAnswers, "plc7.plant.test",
       "# Error: Unit Connection: SPS TCP : Host=plc7.plant.test" + unresolved, 4.0},
      // The whole 2 s for the first name through the search domain.
      {"an answer 1.5 s late", TestNameServer::Plays::Late, "plc7", value, 2.5},
      // Another name's record, or an alias whose target has no address here:
      // never the address that such records carry.
      {"an A record of another name", TestNameServer::Plays::OthersRecords, "plc7.plant.test",
       "# Error: Unit Connection: SPS TCP : Host=plc7.plant.test" + unresolved, 4.0},
      {"an alias whose target has no address", TestNameServer::Plays::OthersRecords, "alias.plant.test",
       "# Error: Unit Connection: SPS TCP : Host=alias.plant.test" + unresolved, 4.0},
      {"a FIFO as /etc/hosts", TestNameServer::Plays::Answers, "plc7.plant.test", value, 1.5, "FIFO"},
      {"a hosts file that blocks the name with 0.0.0.0", TestNameServer::Plays::Answers, "plc7.plant.test",
       "# Error: Unit Connection: SPS TCP : Host=plc7.plant.test resolves to 0.0.0.0 is no single device's address "
       "(0.x.x.x stands for this machine): write the PLC's own IPv4 address",
       1.5, "0.0.0.0 plc7.plant.test\n", false},
      {"a name of 254 characters", TestNameServer::Plays::Answers, std::string(250, 'p') + ".tst",
       "# Error: Unit Connection: SPS TCP : Host=" + std::string(40, 'p') +
           "... is longer than the 253 characters a host name can have; check the device's address in the "
           "monitoring server",
       1.5, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TestNameServer server;
    if (!server.Start(c.Plays)) TERVALUNX_SKIP() << "SKIPPED: UDP port 53 on " << kNameServerAddress << " is not free";
    ProcessOptions options;
    options.Cwd = home_.path();
    options.Env.push_back("TERVALUNX_DRIVES=" + drives_.path());
    const std::filesystem::path hosts = home_ / "hosts";
    std::filesystem::remove(hosts);
    if (c.Hosts == "FIFO") {
      ASSERT_EQ(mkfifo(hosts.c_str(), 0644), 0);
    } else if (!c.Hosts.empty()) {
      WriteFile(hosts, c.Hosts);
    }
    const std::string mountHosts = c.Hosts.empty() ? "" : " && mount --bind \"$1\" /etc/hosts";
    const ProcessResult r =
        RunProcess({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                    "mount --bind \"$0\" /etc/resolv.conf" + mountHosts + " && shift && exec \"$@\"",
                    home_ / "resolv.conf", hosts, TERVALUNX_BINARY, "Plant.Prf", "Slct=All", "Host=" + c.Host},
                   options);
    EXPECT_EQ(r.ExitStatus, 0) << r.Err;
    EXPECT_LT(r.Seconds, c.AtMost);
    EXPECT_EQ(r.Out.substr(0, r.Out.find("\r\n")), c.first) << r.Out;
    EXPECT_EQ(server.queries() >= 1, c.Asked);
  }
}
