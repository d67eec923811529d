#pragma once
// The PLC's memory areas, one row each, and a place in them. Every room
// reads its area words here: the profile's letters, the S7 protocol's area
// codes, the names the trace and the check give, the letters a symbol table
// writes.

#include <cstdint>
#include <iterator>
#include <string>
#include <tuple>

namespace tervalunx {

struct PlcArea {
  char Letter;           // as a profile writes it: E inputs, A outputs, M flags, D data blocks, T timers, Z counters
  char EnglishLetter;    // as an English symbol table writes it (I, Q, C); 0 when it is the same
  int S7Code;            // the S7 protocol's area code (Snap7's S7AreaPE, ...)
  int ElementBytes;      // bytes of one addressed element: 1, or a timer's or counter's word
  const char* ByteName;  // a read's name in the trace and in errors: "EB", "T"
  const char* TableKey;  // the two digits that lead an untyped table entry's sort key
  const char* Word;      // the check's words for the area
};

// In the order the walk reads the areas: inputs, outputs, flags, data
// blocks, then (typed profiles only) timers and counters. A timer's or
// counter's place is kept in bytes of the area as the PLC returns it, two
// per element: T12 lies at byte 24.
constexpr PlcArea kPlcAreas[] = {
    {'E', 'I', 0x81, 1, "EB", "10", "input area (EB)"}, {'A', 'Q', 0x82, 1, "AB", "20", "output area (AB)"},
    {'M', 0, 0x83, 1, "MB", "30", "flag area (MB)"},    {'D', 0, 0x84, 1, "DB", "40", "data block"},
    {'T', 0, 0x1D, 2, "T", "50", "timer area (T)"},     {'Z', 'C', 0x1C, 2, "Z", "60", "counter area (Z)"},
};
constexpr int kDataBlockRow = 3;

// The row of an area letter; a letter of no row is read as a data block's.
constexpr int AreaRow(char letter) {
  for (int row = 0; row < static_cast<int>(std::size(kPlcAreas)); ++row) {
    if (row != kDataBlockRow && kPlcAreas[row].Letter == letter) return row;
  }
  return kDataBlockRow;
}
constexpr const PlcArea& AreaOf(char letter) {
  return kPlcAreas[AreaRow(letter)];
}

// The profile's letter for a letter of a symbol table (I -> E, Q -> A, C -> Z);
// any other letter unchanged.
constexpr char ProfileLetter(char letter) {
  for (const PlcArea& area : kPlcAreas) {
    if (area.EnglishLetter != 0 && area.EnglishLetter == letter) return area.Letter;
  }
  return letter;
}

// True for E, A and M: the byte areas addressed by letter alone (M10, not DB5.DBB10).
constexpr bool IsLetterArea(char letter) {
  return AreaRow(letter) < kDataBlockRow && kPlcAreas[AreaRow(letter)].Letter == letter;
}

// True for T and Z: the areas of timers and counters, a word per element.
constexpr bool IsElementArea(char letter) {
  return AreaRow(letter) > kDataBlockRow;
}

// True for the areas an untyped profile's byte lines read: E, A, M, D.
constexpr bool IsByteLineArea(char letter) {
  return IsLetterArea(letter) || letter == 'D';
}

// An S7 request addresses bits in 24 bits: byte offsets from 2^21 on would
// wrap to another byte. The largest offset any room takes.
constexpr std::int32_t kMaxS7ByteOffset = (1 << 21) - 1;
// The last byte of the largest area a PLC program gives fixed offsets: a
// data block of standard access holds 64 KiB. A symbol table's address past
// it is a slip of the table, not a place the import writes a channel for.
constexpr std::int32_t kMaxProgramByteOffset = 65535;
// Data blocks are numbered in 16 bits, from 1.
constexpr std::int32_t kMaxDataBlock = 65535;

struct ByteAddress {
  char Area = 'E';          // area letter: E inputs, A outputs, M flags, D data block
  std::int32_t Db = 0;      // data block number; 0 outside area D
  std::int32_t Offset = 0;  // byte offset inside the area, 0-based
};

inline bool operator==(const ByteAddress& a, const ByteAddress& b) {
  return a.Area == b.Area && a.Db == b.Db && a.Offset == b.Offset;
}

// The walk's order of the areas: inputs, outputs, flags, data blocks.
constexpr int AreaRank(char area) {
  return AreaRow(area);
}

inline bool operator<(const ByteAddress& a, const ByteAddress& b) {
  if (a.Area != b.Area)
    return AreaRank(a.Area) < AreaRank(b.Area) || (AreaRank(a.Area) == AreaRank(b.Area) && a.Area < b.Area);
  if (a.Db != b.Db) return a.Db < b.Db;
  return a.Offset < b.Offset;
}

// The channel order of typed profiles and of the import: area, data block,
// byte offset, a byte (bit -1) before its bits. `rank` past the areas' (the
// CPU state's) goes last.
using ChannelOrderKey = std::tuple<int, std::int32_t, std::int32_t, int>;
inline ChannelOrderKey ChannelOrder(const ByteAddress& a, int bit, bool afterTheAreas = false) {
  return {afterTheAreas ? static_cast<int>(std::size(kPlcAreas)) : AreaRank(a.Area), a.Db, a.Offset, bit};
}

// The address as a profile line writes it, from its first byte: a bit
// (`width` 'X', `bit` 0 to 7) E0.3 or DB5.DBX2.1, a byte, word or double
// word ('B', 'W', 'D') MB12, MW20, DB5.DBD20.
std::string AddressText(const ByteAddress& address, char width, int bit = 0);

}  // namespace tervalunx
