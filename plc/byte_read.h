#pragma once
// One byte of a PLC area read, dumped to the trace and emitted as a channel.

#include <cstdint>
#include <string>

namespace tervalunx {

// Reads `amount` bytes (at most 256) from `start` (0-based) of the area of
// CurrentRun().AreaName (data block `db` for "DB"), traces and emits the value of
// the byte at dump position `size` as the channel named by CurrentRun().CurrentEntry.
void ReadAreaByte(std::int32_t start, std::int32_t amount, std::int32_t size, std::int32_t db);

// The channel name of an entry as the walk leaves it: data-block entries
// (DB20: x, read from block `db`) become DB<db>.DBB20: x; text from the first
// ";" on is a comment and is cut.
std::string ChannelNameOf(const std::string& entry, const std::string& areaName, std::int32_t db);

// "2A " per byte, padded with " .." to 40 characters or more; traced as
// "DMP " + text when not empty.
std::string HexDump(const unsigned char* bytes, int count);

}  // namespace tervalunx
