#pragma once
// Reads the walk's values ahead of it in few requests. The walk still traces,
// judges and emits each channel as it would alone; it only takes the bytes
// (or the error of a failed link) from here instead of asking the PLC again.

#include <cstdint>
#include <vector>

#include "common/byte_address.h"
#include "plc/read_plan.h"

namespace tervalunx {

struct PlcSession;

// Fills session.Prefetched for the walk's values (a channel's first byte
// and size, in walk order): each value read whole from one answer. Does
// nothing for a profile that asks for single reads or once the link is lost.
// A value whose batch the PLC answered with an error (address out of range,
// item not available) is left out, so that the walk reads it alone and
// reports exactly what the PLC says about it; a request the PLC rejects as a
// whole switches to one request per range for the rest of the run; a
// transport failure disconnects once and is the error of every value the
// failed request carried.
void PrefetchValues(PlcSession& session, const std::vector<ReadRange>& values);

// A value read ahead: true with the Snap7 code and, for code 0, its `size`
// bytes; false when it must be read alone.
bool TakePrefetchedValue(const PlcSession& session, const ByteAddress& first, std::int32_t size, int& code,
                         unsigned char* bytes);

// Snap7's area code (S7AreaPE, ...) for an area letter of the area table.
int S7AreaOf(char letter);

// A range as Snap7 asks for it: the area, its element (bytes, or a timer's
// or counter's word), the first element and how many.
struct S7Request {
  int Area = 0, WordLen = 0, Db = 0, Start = 0, Amount = 0;
};
S7Request S7RequestOf(const ByteAddress& first, std::int32_t length);

}  // namespace tervalunx
