#pragma once
// A channel's bytes read from its PLC area, dumped to the trace and handed
// on as a reading.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plc/read_plan.h"
#include "report/reading.h"

namespace tervalunx {

struct Channel;
struct ChannelList;
struct PlcSession;

// Reads `channel` from the session's PLC (or takes its bytes from what was
// read ahead: a value's bytes always from one answer), traces the request
// and the dump, and gives the reading: the value decoded from the bytes (a
// typed value also traced as "VAL"), or the errors that arose (a spent time
// budget before the first channel it cost, the read's failure). A typed
// profile's CPU channel asks for the CPU's state instead; a line with a
// problem says it without a request. Writes no output: the document does.
Reading ReadChannel(PlcSession& session, const Channel& channel);

// The values the walk will read, for the read-ahead: each channel's first
// byte and size (the CPU state and lines with a problem read nothing).
std::vector<ReadRange> ValuesToReadAhead(const ChannelList& list);

// True when a channel shows a stamp's age: the run then reads the PLC clock.
bool ReadsStamps(const ChannelList& list);

// The CPU-state channel's value of what PlcStatus gave: 1 in RUN, 0 in STOP,
// 2 in any other state; nothing when it gave an error code instead.
std::optional<int> CpuStateValue(int status);

// "2A " per byte, padded with " .." to 40 characters or more; traced as
// "DMP " + text when not empty.
std::string HexDump(const unsigned char* bytes, int count);

}  // namespace tervalunx
