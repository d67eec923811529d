// libFuzzer target: profile bytes through the reader, the sort, the strip,
// the decoding of the channel list and, in a typed profile, the typed lines
// and their values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "profile/channel_table.h"
#include "profile/profile_file.h"
#include "profile/stamps.h"

using namespace tervalunx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the selection and the area filter.
  const std::uint8_t pick = size > 0 ? data[0] : 0;
  static const char* const kWords[] = {"All", "", "DB", "Pump"};
  static const char* const kFilters[] = {"", "E", "A", "M", "D"};
  Profile profile = ReadProfileFromText(std::string(reinterpret_cast<const char*>(data), size), kWords[pick % 4],
                                        kFilters[(pick / 4) % 5]);
  SortChannelTable(profile.Table, kChannelSlots - 1);
  StripSortKeys(profile.Table);
  // An address that is no number is kept as the list's stop, never raised
  // here; a typed profile's lines go through the typed-line parser.
  const ChannelList list = ChannelListOf(profile);
  // Every meaning decoded from bytes of its own size (the input's, repeated):
  // lengths, BCD digits and wide numbers as a PLC might send them.
  std::vector<unsigned char> bytes;
  for (const Channel& channel : list.Channels) {
    bytes.assign(static_cast<std::size_t>(std::max(channel.Meaning.Size, 1)), 0x7F);
    for (std::size_t i = 0; size > 0 && i < bytes.size(); ++i) bytes[i] = data[i % size];
    ValueProblem(channel.Meaning, bytes.data());
    ShowBytes(channel.Meaning, bytes.data());
    if (channel.Meaning.Kind != ValueKind::Stamp) continue;
    if (const Result<Stamp> stamp = StampOf(channel.Meaning, bytes.data())) {
      StampText(*stamp);
      StampAge(*stamp, 0);
      StampBytes(channel.Meaning, *stamp);
    }
  }
  return 0;
}
