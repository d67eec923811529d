#pragma once
// A channel's bytes read from its PLC area, dumped to the trace and emitted
// as the channel's value.

#include <cstdint>
#include <string>

namespace tervalunx {

struct Channel;
struct PlcSession;

// Reads `size` bytes (1 to 256) of `channel` from the session's PLC (or takes
// them from what was read ahead), traces the request and the dump, and
// emits the channel with the value decoded from the bytes; a failure is
// reported through CheckPlcResult and emits no channel.
void ReadAreaByte(PlcSession& session, const Channel& channel, std::int32_t size = 1);

// "2A " per byte, padded with " .." to 40 characters or more; traced as
// "DMP " + text when not empty.
std::string HexDump(const unsigned char* bytes, int count);

}  // namespace tervalunx
