#include "profile/channel_table.h"

#include <algorithm>

#include "common/failure.h"
#include "common/text.h"

namespace tervalunx {

void SortChannelTable(ChannelSlots& table, std::size_t lastIndex) {
  // Equal entries are identical texts, so any correct sort gives the same table.
  std::size_t end = std::min(lastIndex + 1, table.size());
  // Empty slots sort last; when they already stand after every entry (as the
  // profile leaves them), only the filled ones need sorting.
  const auto first = table.begin(), last = table.begin() + static_cast<std::ptrdiff_t>(end);
  const auto firstEmpty = std::find(first, last, kEmptySlot);
  if (std::all_of(firstEmpty, last, [](const std::string& slot) { return slot == kEmptySlot; }))
    end = static_cast<std::size_t>(firstEmpty - first);
  std::sort(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(end),
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

void StripSortKeys(ChannelSlots& table) {
  for (std::string& slot : table) {
    if (slot != kEmptySlot) slot = Copy(slot, 11, 99);
  }
}

WalkStep DecodeWalkStep(const std::string& entry, std::int32_t& dbNumber) {
  WalkStep step;
  step.Entry = entry;
  const std::string third = Copy(entry, 3, 1);
  if (StartsWith(entry, "DB") && !third.empty() && third[0] >= '0' && third[0] <= '9') {
    const long long point = static_cast<long long>(Pos(".", entry));
    dbNumber = WholeNumberOrFail(Copy(entry, 3, point - 3), "data block number of '" + entry + "'");
    step.Entry = "D" + Copy(entry, point + 3, 99);
  }
  step.AreaName = Copy(step.Entry, 1, 2);
  const long long colon = static_cast<long long>(Pos(":", step.Entry));
  const std::string address = Copy(colon == 0 ? std::string() : Copy(step.Entry, 1, colon - 1), 3, 1LL << 40);
  const long long point = static_cast<long long>(Pos(".", address));
  const std::string offset = point == 0 ? address : Copy(address, 1, point - 1);
  step.ByteOffset = WholeNumberOrFail(offset, "byte offset of '" + step.Entry + "'");
  step.Read = step.AreaName == "EB" || step.AreaName == "AB" || step.AreaName == "MB" || step.AreaName == "DB";
  return step;
}

bool DecodeChannelEntry(std::string& entry) {
  RunState& run = CurrentRun();
  WalkStep step = DecodeWalkStep(entry, run.DbNumber);
  entry = step.Entry;
  run.AreaName = step.AreaName;
  run.CurrentEntry = std::move(step.Entry);
  run.ByteOffset = step.ByteOffset;
  return step.Read;
}

void WalkChannelTable(const ByteReader& read) {
  RunState& run = CurrentRun();
  run.DbNumber = 0;
  for (std::size_t i = 0; i < kWalkedSlots && run.ChannelTable[i] != kEmptySlot; ++i) {
    if (DecodeChannelEntry(run.ChannelTable[i])) read(run.ByteOffset, 1, 1, run.DbNumber);
  }
}

std::string ForEachWalkStep(const ChannelSlots& table,
                            const std::function<void(const WalkStep& step, std::int32_t db)>& each) {
  std::int32_t dbNumber = 0;
  for (std::size_t i = 0; i < kWalkedSlots && table[i] != kEmptySlot; ++i) {
    WalkStep step;
    try {
      step = DecodeWalkStep(table[i], dbNumber);
    } catch (const UnhandledFailure&) {
      return table[i];
    }
    each(step, dbNumber);
  }
  return std::string();
}

std::vector<ByteAddress> WalkReadTargets(const ChannelSlots& table) {
  std::vector<ByteAddress> targets;
  ForEachWalkStep(table, [&](const WalkStep& step, std::int32_t db) {
    if (!step.Read) return;
    const char area = step.AreaName[0];
    targets.push_back(ByteAddress{area, area == 'D' ? db : 0, step.ByteOffset});
  });
  return targets;
}

}  // namespace tervalunx
