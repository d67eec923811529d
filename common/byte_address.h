#pragma once
// One byte of PLC memory as the walk reads it.

#include <cstdint>

namespace tervalunx {

struct ByteAddress {
  char Area = 'E';          // area letter: E inputs, A outputs, M flags, D data block
  std::int32_t Db = 0;      // data block number; 0 outside area D
  std::int32_t Offset = 0;  // byte offset inside the area, 0-based
};

inline bool operator==(const ByteAddress& a, const ByteAddress& b) {
  return a.Area == b.Area && a.Db == b.Db && a.Offset == b.Offset;
}

// The walk's order of the areas: inputs, outputs, flags, data blocks.
inline int AreaRank(char area) {
  switch (area) {
    case 'E':
      return 0;
    case 'A':
      return 1;
    case 'M':
      return 2;
    default:
      return 3;
  }
}

inline bool operator<(const ByteAddress& a, const ByteAddress& b) {
  if (a.Area != b.Area)
    return AreaRank(a.Area) < AreaRank(b.Area) || (AreaRank(a.Area) == AreaRank(b.Area) && a.Area < b.Area);
  if (a.Db != b.Db) return a.Db < b.Db;
  return a.Offset < b.Offset;
}

}  // namespace tervalunx
