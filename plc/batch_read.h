#pragma once
// Reads the walk's bytes ahead of it in few requests. The walk still traces,
// judges and emits each entry as it would alone; it only takes the byte (or
// the error of a failed link) from here instead of asking the PLC once more.

#include <vector>

#include "common/byte_address.h"
#include "plc/read_plan.h"

namespace tervalunx {

struct PlcSession;

// Fills session.Prefetched for `targets` (in walk order). Does nothing
// for a profile that asks for single reads or once the link is lost. A byte
// whose batch the PLC answered with an error (address out of range, item not
// available) is left out, so that the walk reads it alone and reports exactly
// what the PLC says about it; a request the PLC rejects as a whole switches to
// one request per range for the rest of the run; a transport failure
// disconnects once and is the error of every byte the failed request carried.
void PrefetchWalkBytes(PlcSession& session, const std::vector<ByteAddress>& targets);

// The result read ahead for `target`: true with the Snap7 code and, for code
// 0, the byte; false when the byte must be read alone.
bool TakePrefetched(const PlcSession& session, const ByteAddress& target, int& code, unsigned char& value);

// The same for values of 1 to 4 bytes (ReadRange: first byte and length),
// each read whole from one answer.
void PrefetchValues(PlcSession& session, const std::vector<ReadRange>& values);
// A value read ahead: true with the code and, for code 0, its `size` bytes;
// false when it must be read alone.
bool TakePrefetchedValue(const PlcSession& session, const ByteAddress& first, std::int32_t size, int& code,
                         unsigned char* bytes);

// Snap7's area code (S7AreaPE, ...) for an area letter E, A, M or D.
int S7AreaOf(char letter);

}  // namespace tervalunx
