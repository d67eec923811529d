// libFuzzer target: profile bytes through the reader, the sort, the strip,
// the decoding of the channel list and, in a typed profile, the typed lines
// and their values.

#include <cstddef>
#include <cstdint>
#include <string>

#include "profile/channel_table.h"
#include "profile/profile_file.h"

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
  for (const Channel& channel : list.Channels) {
    const unsigned char bytes[4] = {0x7F, 0xC0, 0x00, 0x01};
    if (channel.Meaning.Size <= 4) ValueText(channel.Meaning, DecodedValue(channel.Meaning, bytes));
  }
  return 0;
}
