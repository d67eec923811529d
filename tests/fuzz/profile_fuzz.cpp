// libFuzzer target: profile bytes through the reader, the sort, the strip and
// the per-entry decoding of every stored entry.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/failure.h"
#include "common/run_state.h"
#include "profile/channel_table.h"
#include "profile/profile_file.h"

using namespace tervalunx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetRunState();
  RunState& run = CurrentRun();
  // The first byte picks the selection and the area filter.
  const std::uint8_t pick = size > 0 ? data[0] : 0;
  static const char* const kWords[] = {"All", "", "DB", "Pump"};
  static const char* const kFilters[] = {"", "E", "A", "M", "D"};
  run.SelectionWord = kWords[pick % 4];
  run.AreaFilter = kFilters[(pick / 4) % 5];
  ReadProfileFromText(std::string(reinterpret_cast<const char*>(data), size));
  SortChannelTable(run.ChannelTable, kChannelSlots - 1);
  StripSortKeys(run.ChannelTable);
  for (std::size_t i = 0; i + 1 < kChannelSlots && run.ChannelTable[i] != kEmptySlot; ++i) {
    try {
      DecodeChannelEntry(run.ChannelTable[i]);
    } catch (const UnhandledFailure&) {
      // An address that is no number ends a real run; here the next entry follows.
    }
  }
  return 0;
}
