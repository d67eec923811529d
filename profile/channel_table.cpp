#include "profile/channel_table.h"

#include <algorithm>

#include "common/text.h"

namespace tervalunx {

void SortChannelTable(ChannelSlots& table, std::size_t lastIndex) {
  // Equal entries are identical texts, so any correct sort gives the same table.
  const std::size_t end = std::min(lastIndex + 1, table.size());
  std::sort(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(end),
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

void StripSortKeys(ChannelSlots& table) {
  for (std::string& slot : table) {
    if (slot != kEmptySlot) slot = Copy(slot, 11, 99);
  }
}

bool DecodeChannelEntry(std::string& entry) {
  RunState& run = CurrentRun();
  const std::string third = Copy(entry, 3, 1);
  if (StartsWith(entry, "DB") && !third.empty() && third[0] >= '0' && third[0] <= '9') {
    const long long point = static_cast<long long>(Pos(".", entry));
    run.DbNumber = WholeNumberOrFail(Copy(entry, 3, point - 3), "data block number of '" + entry + "'");
    entry = "D" + Copy(entry, point + 3, 99);
  }
  run.AreaName = Copy(entry, 1, 2);
  run.CurrentEntry = entry;
  const long long colon = static_cast<long long>(Pos(":", entry));
  const std::string address = Copy(colon == 0 ? std::string() : Copy(entry, 1, colon - 1), 3, 1LL << 40);
  const long long point = static_cast<long long>(Pos(".", address));
  const std::string offset = point == 0 ? address : Copy(address, 1, point - 1);
  run.ByteOffset = WholeNumberOrFail(offset, "byte offset of '" + entry + "'");
  return run.AreaName == "EB" || run.AreaName == "AB" || run.AreaName == "MB" || run.AreaName == "DB";
}

void WalkChannelTable(const ByteReader& read) {
  RunState& run = CurrentRun();
  run.DbNumber = 0;
  // 1025 and not 1026: the last slot stays unread.
  for (std::size_t i = 0; i < kChannelSlots - 1 && run.ChannelTable[i] != kEmptySlot; ++i) {
    if (DecodeChannelEntry(run.ChannelTable[i])) read(run.ByteOffset, 1, 1, run.DbNumber);
  }
}

}  // namespace tervalunx
