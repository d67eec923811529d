// libFuzzer target: a name server's datagram judged as the answer to the
// query for plc7.plant.test. An address comes only from a record of that
// name (or an alias of it), and only as four dotted numbers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dns_message.h"

using namespace tervalunx::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string packet(reinterpret_cast<const char*>(data), size);
  const DnsAnswer answer = ReadDnsAnswer(packet, 0x1234, "plc7.plant.test");
  if (answer.Verdict != DnsVerdict::Address && !answer.Address.empty()) __builtin_trap();
  if (answer.Verdict == DnsVerdict::Address) {
    int points = 0;
    for (char c : answer.Address) {
      if (c == '.')
        ++points;
      else if (c < '0' || c > '9')
        __builtin_trap();
    }
    if (points != 3 || answer.Address.size() > 15) __builtin_trap();
  }
  return 0;
}
