#pragma once
// The two DNS messages a name lookup needs on Linux (the programs are static
// and load no name-service libraries): a query for a name's IPv4 address,
// and the answer to it, judged as outside input.

#include <cstdint>
#include <string>

namespace tervalunx::platform {

// A standard query with recursion wanted for the A record of `name`; "" when
// the name cannot be written as one (an empty label, a label over 63 bytes,
// a name over 253).
std::string DnsQuery(std::uint16_t id, const std::string& name);

enum class DnsVerdict {
  NotOurs,     // not an answer to this query: wait on for the right one
  Address,     // the name's IPv4 address
  NoSuchName,  // the server says the name does not exist
  NoAddress,   // an answer, but without an address (a refusal, a server failure, no A record)
};

struct DnsAnswer {
  DnsVerdict Verdict = DnsVerdict::NotOurs;
  std::string Address;  // dotted decimal, for DnsVerdict::Address
};

// Judges one datagram against the query it should answer. Anything that is
// not exactly consistent (its identity, the question echoed, every record
// inside the message) is no answer.
DnsAnswer ReadDnsAnswer(const std::string& packet, std::uint16_t id, const std::string& name);

}  // namespace tervalunx::platform
