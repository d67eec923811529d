// The DNS query and the judgement of its answer: what a name server (or
// anybody else on the network) sends is outside input.

#include <gtest/gtest.h>

#include "platform/dns_message.h"

using namespace tervalunx::platform;

namespace {

constexpr std::uint16_t kId = 0x1234;

// An answer to the query for `name`: flags, then the records' bytes.
std::string Answer(const std::string& name, unsigned flags, unsigned count, const std::string& records,
                   std::uint16_t id = kId) {
  std::string packet = DnsQuery(id, name);
  packet[2] = static_cast<char>(flags >> 8);
  packet[3] = static_cast<char>(flags & 0xFF);
  packet[7] = static_cast<char>(count);
  return packet + records;
}

// A record of type A (1), class IN (1), owner a pointer to the question's name.
std::string ARecord(const std::string& address, unsigned type = 1, unsigned length = 4) {
  std::string record = std::string("\xC0\x0C", 2) + '\0' + static_cast<char>(type) + std::string("\0\x01", 2) +
                       std::string("\0\0\x0E\x10", 4) + '\0' + static_cast<char>(length);
  return record + address;
}

// A name written out as labels: "x.test" -> "\x01x\x04test\0".
std::string Labels(const std::string& name) {
  return DnsQuery(kId, name).substr(12, name.size() + 2);
}

// A record of class IN with its owner's bytes, type and data.
std::string RecordOf(const std::string& owner, unsigned type, const std::string& data) {
  return owner + '\0' + static_cast<char>(type) + std::string("\0\x01\0\0\x0E\x10", 6) + '\0' +
         static_cast<char>(data.size()) + data;
}

}  // namespace

TEST(Dns, QueryForAName) {
  EXPECT_EQ(DnsQuery(kId, "plc7.plant.test"),
            std::string("\x12\x34\x01\x00\x00\x01\0\0\0\0\0\0\x04plc7\x05plant\x04test\0\0\x01\0\x01", 33));
  EXPECT_EQ(DnsQuery(kId, "plc7.plant.test."), DnsQuery(kId, "plc7.plant.test"));
  for (const std::string& bad : {std::string(), std::string("."), std::string("a..b"), std::string(64, 'x'),
                                 std::string(254, 'x'), std::string(".a")}) {
    EXPECT_EQ(DnsQuery(kId, bad), "") << bad;
  }
}

TEST(Dns, AnswersAndWhatIsNoAnswer) {
  const std::string name = "plc7.plant.test";
  const std::string a = ARecord(std::string("\x7F\0\0\x03", 4));
  const std::string cname = std::string("\xC0\x0C\0\x05\0\x01\0\0\0\x3C\0\x02\xC0\x0C", 14);
  const std::string kQuestion("\xC0\x0C", 2);  // a pointer to the question's name
  const std::string other("\x0A\x09\x09\x09", 4);
  std::string upperCase = Answer(name, 0x8180, 1, a);
  upperCase[13] = 'P';  // the question echoed as "Plc7": names compare without case
  const struct {
    const char* What;
    std::string Packet;
    DnsVerdict Verdict;
    const char* Address;
  } cases[] = {
      {"an address", Answer(name, 0x8180, 1, a), DnsVerdict::Address, "127.0.0.3"},
      {"an alias, then the address", Answer(name, 0x8180, 2, cname + a), DnsVerdict::Address, "127.0.0.3"},
      {"the question in other case", upperCase, DnsVerdict::Address, "127.0.0.3"},
      {"the name does not exist", Answer(name, 0x8183, 0, ""), DnsVerdict::NoSuchName, ""},
      {"a server failure", Answer(name, 0x8182, 0, ""), DnsVerdict::NoAddress, ""},
      {"a refusal", Answer(name, 0x8185, 0, ""), DnsVerdict::NoAddress, ""},
      {"no A record", Answer(name, 0x8180, 1, cname), DnsVerdict::NoAddress, ""},
      {"truncated", Answer(name, 0x8380, 1, a), DnsVerdict::NoAddress, ""},
      {"an A record of 6 bytes", Answer(name, 0x8180, 1, ARecord("123456", 1, 6)), DnsVerdict::NoAddress, ""},
      {"another identity", Answer(name, 0x8180, 1, a, kId + 1), DnsVerdict::NotOurs, ""},
      {"a query, not an answer", Answer(name, 0x0100, 1, a), DnsVerdict::NotOurs, ""},
      {"another name", Answer("plc8.plant.test", 0x8180, 1, a), DnsVerdict::NotOurs, ""},
      {"two records counted, one sent", Answer(name, 0x8180, 2, a), DnsVerdict::NotOurs, ""},
      {"a record past the end", Answer(name, 0x8180, 1, a.substr(0, a.size() - 1)), DnsVerdict::NotOurs, ""},
      {"a name without its end", Answer(name, 0x8180, 1, "\x04plc7"), DnsVerdict::NotOurs, ""},
      {"a label type no server sends", Answer(name, 0x8180, 1, "\x40" + a.substr(2)), DnsVerdict::NotOurs, ""},
      {"only a header", Answer(name, 0x8180, 1, a).substr(0, 12), DnsVerdict::NotOurs, ""},
      // Only the records of the name asked, and of the names its aliases lead to.
      {"an A record of another name", Answer(name, 0x8180, 1, RecordOf(Labels("plc8.plant.test"), 1, other)),
       DnsVerdict::NoAddress, ""},
      {"another name's A record first, then ours",
       Answer(name, 0x8180, 2, RecordOf(Labels("plc8.plant.test"), 1, other) + a), DnsVerdict::Address, "127.0.0.3"},
      {"an alias to x.test with x.test's address",
       Answer(name, 0x8180, 2, RecordOf(kQuestion, 5, Labels("x.test")) + RecordOf(Labels("x.test"), 1, other)),
       DnsVerdict::Address, "10.9.9.9"},
      {"an alias to x.test, then an address of the alias's own name and one of x.test",
       Answer(name, 0x8180, 3, RecordOf(kQuestion, 5, Labels("x.test")) + a + RecordOf(Labels("x.test"), 1, other)),
       DnsVerdict::Address, "10.9.9.9"},
      {"an alias to x.test, an address only for y.test",
       Answer(name, 0x8180, 2, RecordOf(kQuestion, 5, Labels("x.test")) + RecordOf(Labels("y.test"), 1, other)),
       DnsVerdict::NoAddress, ""},
      {"aliases in a circle",
       Answer(name, 0x8180, 2, RecordOf(kQuestion, 5, Labels("x.test")) + RecordOf(Labels("x.test"), 5, kQuestion)),
       DnsVerdict::NoAddress, ""},
      {"an owner's pointer to itself", Answer(name, 0x8180, 1, RecordOf(std::string("\xC0\x21", 2), 1, other)),
       DnsVerdict::NotOurs, ""},
      {"nothing", "", DnsVerdict::NotOurs, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const DnsAnswer answer = ReadDnsAnswer(c.Packet, kId, name);
    EXPECT_EQ(answer.Verdict, c.Verdict);
    EXPECT_EQ(answer.Address, c.Address);
  }
}
