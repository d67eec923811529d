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
    if (slot != kEmptySlot) slot = LeadingBytes(Copy(slot, 11, 1LL << 40), 99);
  }
}

namespace {

// One stripped entry decoded as the walk sees it. `dbNumber` is the data
// block carried from the entry before: only a data-block entry changes it,
// every other keeps it (the sort puts all of them before the first data
// block, where it is still 0, so no read of E, A or M ever sees another).
struct WalkStep {
  std::string Entry;            // after the data-block rewrite
  std::string AreaName;         // its first two characters
  std::int32_t ByteOffset = 0;  // 0-based
};

WalkStep DecodeWalkStep(const std::string& entry, std::int32_t& dbNumber) {
  WalkStep step;
  step.Entry = entry;
  const std::string third = Copy(entry, 3, 1);
  if (StartsWith(entry, "DB") && !third.empty() && third[0] >= '0' && third[0] <= '9') {
    const long long point = static_cast<long long>(Pos(".", entry));
    dbNumber = WholeNumberOrFail(Copy(entry, 3, point - 3), "data block number of '" + entry + "'");
    // Three characters after the point: ".DB" of a regular entry (DB5.DBB20: x
    // becomes DB20: x); a DBW line that mentions DBB becomes DW..., read nowhere.
    step.Entry = "D" + Copy(entry, point + 3, 99);
  }
  step.AreaName = Copy(step.Entry, 1, 2);
  const long long colon = static_cast<long long>(Pos(":", step.Entry));
  const std::string address = Copy(colon == 0 ? std::string() : Copy(step.Entry, 1, colon - 1), 3, 1LL << 40);
  const long long point = static_cast<long long>(Pos(".", address));
  const std::string offset = point == 0 ? address : Copy(address, 1, point - 1);
  step.ByteOffset = WholeNumberOrFail(offset, "byte offset of '" + step.Entry + "'");
  return step;
}

bool IsByteArea(const std::string& areaName) {
  for (const PlcArea& area : kPlcAreas) {
    if (IsByteLineArea(area.Letter) && areaName == area.ByteName) return true;
  }
  return false;
}

}  // namespace

std::string ChannelNameOf(const std::string& entry, const std::string& areaName, std::int32_t db) {
  std::string name = entry;
  if (areaName == "DB") name = "DB" + std::to_string(db) + ".DB" + Copy(entry, 2, 1LL << 40);
  return NameOfEntry(name);
}

ChannelList DecodeChannels(const ChannelSlots& table) {
  ChannelList list;
  std::int32_t dbNumber = 0;
  for (std::size_t i = 0; i < kWalkedSlots && table[i] != kEmptySlot; ++i) {
    WalkStep step;
    try {
      step = DecodeWalkStep(table[i], dbNumber);
    } catch (const UnhandledFailure& failure) {
      list.StopEntry = table[i];
      list.StopReason = failure.what();
      break;
    }
    if (!IsByteArea(step.AreaName)) {
      list.PassedOver.push_back(step.Entry);  // without a trace line or any output
      continue;
    }
    Channel channel;
    const char area = step.AreaName[0];
    channel.Address = ByteAddress{area, area == 'D' ? dbNumber : 0, step.ByteOffset};
    channel.AreaName = step.AreaName;
    channel.Name = ChannelNameOf(step.Entry, step.AreaName, dbNumber);
    channel.Entry = std::move(step.Entry);
    list.Channels.push_back(std::move(channel));
  }
  return list;
}

void WalkChannels(const ChannelList& list, const std::function<void(const Channel&)>& read) {
  for (const Channel& channel : list.Channels) read(channel);
  // Already escaped when it was caught, and shown as it is.
  if (!list.StopReason.empty()) throw UnhandledFailure(list.StopReason);
}

}  // namespace tervalunx
