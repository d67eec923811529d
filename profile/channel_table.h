#pragma once
// The ChannelTable in reporting order (inputs, outputs, flags, data blocks,
// each by padded address text) and its walk, one byte read per entry.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/byte_address.h"
#include "common/run_state.h"

namespace tervalunx {

using ChannelSlots = std::array<std::string, kChannelSlots>;

// Sorts slots 0..lastIndex ascending, byte-wise; empty slots ("Z") go last.
void SortChannelTable(ChannelSlots& table, std::size_t lastIndex);

// Drops the 10-character sort key of every used slot, keeping 99 characters.
void StripSortKeys(ChannelSlots& table);

// One stripped entry as the walk sees it.
struct WalkStep {
  std::string Entry;            // after the data-block rewrite (DB5.DBB20: x becomes DB20: x)
  std::string AreaName;         // its first two characters
  std::int32_t ByteOffset = 0;  // 0-based
  bool Read = false;            // AreaName is EB, AB, MB or DB
};

// Decodes `entry`; `dbNumber` is the data block carried from the entry before
// and is updated by a data-block entry. An offset or data block number that
// is no whole number is an UnhandledFailure.
WalkStep DecodeWalkStep(const std::string& entry, std::int32_t& dbNumber);

// Prepares slot `entry` for its read: the rewrite in place, AreaName,
// CurrentEntry, DbNumber and ByteOffset of CurrentRun(). True when the entry
// is read.
bool DecodeChannelEntry(std::string& entry);

// The walk visits slots 0 to 1024 at most: 1025 and not 1026, the last slot
// stays unread.
constexpr std::size_t kWalkedSlots = kChannelSlots - 1;

// Decodes the entries the walk of `table` visits, in its order and on copies,
// handing each to `each` with its data block. Stops at an entry that does not
// decode (the walk would end the run there) and gives it back; "" when every
// entry decodes.
std::string ForEachWalkStep(const ChannelSlots& table,
                            const std::function<void(const WalkStep& step, std::int32_t db)>& each);

// The bytes the walk of `table` will read, in its order, up to the entry at
// which it would end the run.
std::vector<ByteAddress> WalkReadTargets(const ChannelSlots& table);

using ByteReader = std::function<void(std::int32_t start, std::int32_t amount, std::int32_t size, std::int32_t db)>;

// Reads every entry of CurrentRun().ChannelTable in order through `read`; slot 1025
// is never visited.
void WalkChannelTable(const ByteReader& read);

}  // namespace tervalunx
