#pragma once
// The ChannelTable in reporting order (inputs, outputs, flags, data blocks,
// each by padded address text), and the channels its walk reads, decoded once.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/byte_address.h"
#include "profile/typed_value.h"

namespace tervalunx {

constexpr std::size_t kChannelSlots = 1026;  // slots 0..1025
constexpr const char* kEmptySlot = "Z";      // sorts after every real entry

using ChannelSlots = std::array<std::string, kChannelSlots>;

// True when a table that holds `entries` entries takes no further line: the
// profile passes over the rest, the check says so.
constexpr bool TableFull(std::size_t entries) {
  return entries >= kChannelSlots;
}

// Sorts slots 0..lastIndex ascending, byte-wise; empty slots ("Z") go last.
void SortChannelTable(ChannelSlots& table, std::size_t lastIndex);

// Drops the 10-character sort key of every used slot, keeping 99 characters.
void StripSortKeys(ChannelSlots& table);

// The walk visits slots 0 to 1024 at most: 1025 and not 1026, the last slot
// stays unread.
constexpr std::size_t kWalkedSlots = kChannelSlots - 1;

// One channel the walk reads.
struct Channel {
  ByteAddress Address;   // area letter, data block (area D only) and byte offset from 0
  std::string AreaName;  // "EB", "AB", "MB" or "DB": names the read in the trace and in errors
  std::string Entry;     // the entry as the walk leaves it (DB5.DBB20: x becomes DB20: x)
  std::string Name;      // the channel's name: a data block's as DB5.DBB20: x, cut before the first ";"
  ValueMeaning Meaning;  // what its bytes mean: a plain byte outside a typed profile
};

// The stripped table decoded as the walk reads it, once.
struct ChannelList {
  std::vector<Channel> Channels;        // in walk order
  std::vector<std::string> PassedOver;  // entries of other area names (a DBW line's DW4: ...), read nowhere
  std::string StopEntry;                // the entry whose address is no whole number: the run ends there
  std::string StopReason;               // that failure's text; "" when every entry decodes
};

// Decodes the entries of a stripped table in walk order, up to slot 1024 and
// the first empty slot. Stops at an entry whose data block number or byte
// offset is no whole number: the walk reads the channels before it, then the
// run ends with that failure.
ChannelList DecodeChannels(const ChannelSlots& table);

// Hands every channel of the list to `read` in order, then raises the
// failure of the entry the list stopped at, if any.
void WalkChannels(const ChannelList& list, const std::function<void(const Channel&)>& read);

// The channel name of an entry as the walk leaves it: data-block entries
// (DB20: x, read from block `db`) become DB<db>.DBB20: x; text from the first
// ";" on is a comment and is cut.
std::string ChannelNameOf(const std::string& entry, const std::string& areaName, std::int32_t db);

}  // namespace tervalunx
