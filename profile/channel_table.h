#pragma once
// The ChannelTable in reporting order (inputs, outputs, flags, data blocks,
// each by padded address text) and its walk, one byte read per entry.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/run_state.h"

namespace tervalunx {

using ChannelSlots = std::array<std::string, kChannelSlots>;

// Sorts slots 0..lastIndex ascending, byte-wise; empty slots ("Z") go last.
void SortChannelTable(ChannelSlots& table, std::size_t lastIndex);

// Drops the 10-character sort key of every used slot, keeping 99 characters.
void StripSortKeys(ChannelSlots& table);

// Prepares slot `entry` for its read: the data-block rewrite (DB5.DBB20: x
// becomes DB20: x with DbNumber 5), AreaName, CurrentEntry and ByteOffset.
// True when the entry names a byte area that is read (EB, AB, MB, DB). An
// offset or data block number that is no whole number is an UnhandledFailure.
bool DecodeChannelEntry(std::string& entry);

using ByteReader = std::function<void(std::int32_t start, std::int32_t amount, std::int32_t size, std::int32_t db)>;

// Reads every entry of CurrentRun().ChannelTable in order through `read`; slot 1025
// is never visited.
void WalkChannelTable(const ByteReader& read);

}  // namespace tervalunx
