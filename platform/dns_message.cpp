#include "platform/dns_message.h"

#include <cctype>
#include <vector>

namespace tervalunx::platform {
namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr unsigned kAnswerFlag = 0x8000, kTruncatedFlag = 0x0200, kRecursionWanted = 0x0100;
constexpr unsigned kTypeA = 1, kTypeCname = 5, kClassIn = 1, kNameError = 3;

unsigned Word(const std::string& packet, std::size_t at) {
  return static_cast<unsigned char>(packet[at]) << 8 | static_cast<unsigned char>(packet[at + 1]);
}

void AppendWord(std::string& packet, unsigned word) {
  packet += static_cast<char>(word >> 8 & 0xFF);
  packet += static_cast<char>(word & 0xFF);
}

// Past the name that begins at `at` (labels, ending in a zero byte or a
// pointer); 0 when it does not end inside the packet.
std::size_t PastName(const std::string& packet, std::size_t at) {
  while (at < packet.size()) {
    const auto length = static_cast<unsigned char>(packet[at]);
    if (length == 0) return at + 1;
    if ((length & 0xC0) == 0xC0) return at + 2 <= packet.size() ? at + 2 : 0;
    if ((length & 0xC0) != 0) return 0;  // label types no server sends
    at += 1 + length;
  }
  return 0;
}

// The name at `at` in lower case, its labels joined by points, following
// compression pointers (a bounded number of them, so that pointers in a
// circle end); false when it does not decode inside the packet.
bool NameAt(const std::string& packet, std::size_t at, std::string& name) {
  name.clear();
  for (int jumps = 0; at < packet.size();) {
    const auto length = static_cast<unsigned char>(packet[at]);
    if (length == 0) return true;
    if ((length & 0xC0) == 0xC0) {
      if (at + 2 > packet.size() || ++jumps > 32) return false;
      at = Word(packet, at) & 0x3FFF;
      continue;
    }
    if ((length & 0xC0) != 0 || at + 1 + length > packet.size()) return false;
    if (!name.empty()) name += '.';
    for (std::size_t i = at + 1; i < at + 1 + length; ++i) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(packet[i])));
    }
    if (name.size() > 253) return false;
    at += 1 + length;
  }
  return false;
}

std::string LowerName(std::string name) {
  if (!name.empty() && name.back() == '.') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

std::string DnsQuery(std::uint16_t id, const std::string& name) {
  std::string question;
  std::string labels = name;
  if (!labels.empty() && labels.back() == '.') labels.pop_back();  // a fully qualified name
  if (labels.empty() || labels.size() > 253) return std::string();
  std::size_t at = 0;
  while (at <= labels.size()) {
    std::size_t end = labels.find('.', at);
    if (end == std::string::npos) end = labels.size();
    if (end == at || end - at > 63) return std::string();
    question += static_cast<char>(end - at);
    question += labels.substr(at, end - at);
    at = end + 1;
  }
  question += '\0';
  AppendWord(question, kTypeA);
  AppendWord(question, kClassIn);
  std::string packet;
  AppendWord(packet, id);
  AppendWord(packet, kRecursionWanted);
  AppendWord(packet, 1);  // one question, no records
  packet.append(6, '\0');
  return packet + question;
}

DnsAnswer ReadDnsAnswer(const std::string& packet, std::uint16_t id, const std::string& name) {
  DnsAnswer answer;
  const std::string question = DnsQuery(id, name).substr(kHeaderBytes);
  if (question.empty() || packet.size() < kHeaderBytes + question.size()) return answer;
  const unsigned flags = Word(packet, 2);
  // Our identity, an answer to a standard query, to exactly one question.
  if (Word(packet, 0) != id || (flags & kAnswerFlag) == 0 || (flags >> 11 & 0xF) != 0 || Word(packet, 4) != 1) {
    return answer;
  }
  // The question echoed; names compare without regard to case.
  for (std::size_t i = 0; i < question.size(); ++i) {
    const auto echoed = static_cast<unsigned char>(packet[kHeaderBytes + i]);
    const auto asked = static_cast<unsigned char>(question[i]);
    if (std::tolower(echoed) != std::tolower(asked)) return answer;
  }
  // Every answer record lies inside the message. Only records for the name
  // asked count, and for the names its aliases (CNAME) lead to within this
  // answer, as the C library takes them: an A record of another name would
  // dial another device.
  struct Record {
    std::string Owner;
    unsigned Type;
    std::string Data;  // the address (A) or the alias's target (CNAME)
  };
  std::vector<Record> records;
  std::size_t at = kHeaderBytes + question.size();
  for (unsigned record = 0, count = Word(packet, 6); record < count; ++record) {
    Record r;
    if (!NameAt(packet, at, r.Owner)) return answer;
    at = PastName(packet, at);
    if (at == 0 || at + 10 > packet.size()) return answer;
    const unsigned type = Word(packet, at), recordClass = Word(packet, at + 2), length = Word(packet, at + 8);
    at += 10;
    if (at + length > packet.size()) return answer;
    r.Type = recordClass == kClassIn ? type : 0;
    if (r.Type == kTypeA && length == 4) {
      for (std::size_t i = 0; i < 4; ++i) {
        r.Data += (i > 0 ? "." : "") + std::to_string(static_cast<unsigned char>(packet[at + i]));
      }
      records.push_back(r);
    } else if (r.Type == kTypeCname) {
      if (!NameAt(packet, at, r.Data) || PastName(packet, at) != at + length) return answer;
      records.push_back(r);
    }
    at += length;
  }
  // One pass in the answer's order, as the C library reads it: an alias
  // moves the name wanted to its target, and from there on only the
  // target's records count (the aliased name's own A records no longer).
  std::string address;
  std::string wanted = LowerName(name);
  for (const Record& r : records) {
    if (r.Owner != wanted) continue;
    if (r.Type == kTypeCname) wanted = r.Data;
    if (r.Type == kTypeA) {
      address = r.Data;
      break;
    }
  }
  const unsigned code = flags & 0xF;
  if (code == kNameError) {
    answer.Verdict = DnsVerdict::NoSuchName;
  } else if (code != 0 || (flags & kTruncatedFlag) != 0 || address.empty()) {
    answer.Verdict = DnsVerdict::NoAddress;
  } else {
    answer.Verdict = DnsVerdict::Address;
    answer.Address = address;
  }
  return answer;
}

}  // namespace tervalunx::platform
