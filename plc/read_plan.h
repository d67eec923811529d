#pragma once
// Plans the walk's byte reads as few requests: nearby bytes of one area (and
// data block) become one range, ranges are packed into multi-item requests
// that fit the negotiated PDU both ways.

#include <cstdint>
#include <vector>

#include "common/byte_address.h"

namespace tervalunx {

// Two bytes of one area and data block share a range when at most this many
// unread bytes lie between them: an extra item costs 12 request and 4 answer
// bytes, about what 16 unused answer bytes cost.
constexpr std::int32_t kMaxRangeGap = 16;

// Snap7 sends at most this many items in one ReadMultiVars request.
constexpr int kMaxItemsPerCall = 20;

// The largest PDU the plan relies on, whatever a PLC claims (S7-400: 960).
constexpr int kMaxPlannedPdu = 960;

struct ReadRange {
  ByteAddress First;        // area, data block and first byte
  std::int32_t Length = 0;  // bytes, at least 1
  bool Holds(const ByteAddress& target) const {
    return target.Area == First.Area && target.Db == First.Db && target.Offset >= First.Offset &&
           target.Offset - First.Offset < Length;
  }
};

// One request: a lone range goes as ReadArea, several as ReadMultiVars.
struct ReadCall {
  std::vector<ReadRange> Ranges;
};

// True for a byte a batch may carry: an offset the address field holds and
// a data block number Snap7 accepts. Others are read alone, as they fail
// before any request.
bool CanBatch(const ByteAddress& target);

// The calls that read every batchable target once, for a connection with
// `pduLength` negotiated; with `mergeRanges` false every byte is an item of
// its own. Empty when the PDU cannot carry a one-byte item.
std::vector<ReadCall> PlanReads(std::vector<ByteAddress> targets, int pduLength, bool mergeRanges = true);

// The same for values of 1 to 4 bytes each: a value is never split between
// two ranges, so that its bytes come from one answer (a word read in two
// requests could show two moments of the PLC). With `mergeRanges` false
// only values that overlap share a range.
std::vector<ReadCall> PlanValueReads(std::vector<ReadRange> values, int pduLength, bool mergeRanges = true);

}  // namespace tervalunx
