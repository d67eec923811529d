#include "plc/batch_read.h"

#include <algorithm>
#include <cstdint>

#include "plc/plc_connection.h"
#include "plc/read_plan.h"
#include "snap7.h"

namespace tervalunx {

static_assert(AreaOf('E').S7Code == S7AreaPE && AreaOf('A').S7Code == S7AreaPA && AreaOf('M').S7Code == S7AreaMK &&
                  AreaOf('D').S7Code == S7AreaDB && AreaOf('T').S7Code == S7AreaTM && AreaOf('Z').S7Code == S7AreaCT,
              "the area table's codes are Snap7's");

int S7AreaOf(char letter) {
  return AreaOf(letter).S7Code;
}

S7Request S7RequestOf(const ByteAddress& first, std::int32_t length) {
  const PlcArea& area = AreaOf(first.Area);
  S7Request request;
  request.Area = area.S7Code;
  request.WordLen = first.Area == 'T' ? S7WLTimer : first.Area == 'Z' ? S7WLCounter : S7WLByte;
  request.Db = first.Db;
  // Timers and counters are asked by their numbers, each a word.
  request.Start = first.Offset / area.ElementBytes;
  request.Amount = length / area.ElementBytes;
  return request;
}

namespace {

// Every value that lies wholly in the range and has no answer yet takes its
// bytes from this one (code 0, `bytes` the range's), or the code of the
// failed request that carried it (`bytes` null). A value only partly in the
// range keeps waiting for an answer that holds all of it: overlapping values
// in different answers would otherwise mix two moments of the PLC.
void Store(PlcSession& session, const ReadRange& range, int code, const std::vector<unsigned char>* bytes) {
  auto value = session.Prefetched.lower_bound(PrefetchKey{range.First, 0});
  for (; value != session.Prefetched.end() && range.Holds(value->first.first); ++value) {
    const std::int32_t from = value->first.first.Offset - range.First.Offset;
    const std::int32_t size = value->first.second;
    if (value->second.Taken || size > range.Length - from) continue;
    value->second.Taken = true;
    value->second.Code = code;
    if (bytes != nullptr) value->second.Bytes.assign(bytes->begin() + from, bytes->begin() + from + size);
  }
}

// One ReadArea for the range; Snap7 splits it when it outgrows the PDU.
int ReadRangeAlone(PlcSession& session, const ReadRange& range) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(range.Length));
  const S7Request request = S7RequestOf(range.First, range.Length);
  const int code =
      session.Client->ReadArea(request.Area, request.Db, request.Start, request.Amount, request.WordLen, bytes.data());
  if (code == 0) Store(session, range, 0, &bytes);
  return code;
}

// One ReadMultiVars for the call; the code of the request as a whole, and
// for code 0 whether each range came back.
int ReadRangesTogether(PlcSession& session, const ReadCall& call, std::vector<bool>& good) {
  std::vector<std::vector<unsigned char>> buffers;
  std::vector<TS7DataItem> items;
  buffers.reserve(call.Ranges.size());
  for (const ReadRange& range : call.Ranges) {
    buffers.emplace_back(static_cast<std::size_t>(range.Length));
    TS7DataItem item{};
    const S7Request request = S7RequestOf(range.First, range.Length);
    item.Area = request.Area;
    item.WordLen = request.WordLen;
    item.DBNumber = request.Db;
    item.Start = request.Start;
    item.Amount = request.Amount;
    item.pdata = buffers.back().data();
    items.push_back(item);
  }
  const int code = session.Client->ReadMultiVars(items.data(), static_cast<int>(items.size()));
  if (code != 0) return code;
  for (std::size_t i = 0; i < items.size(); ++i) {
    good.push_back(items[i].Result == 0);
    if (items[i].Result == 0) Store(session, call.Ranges[i], 0, &buffers[i]);
  }
  return 0;
}

// Runs the calls; ranges the PLC answered with an error go to `failed`.
// False when the link broke: the run then stops calling the PLC.
bool RunCalls(PlcSession& session, const std::vector<ReadCall>& calls, bool& multiItemTaken,
              std::vector<ReadRange>& failed) {
  for (const ReadCall& call : calls) {
    // Out of time: the walk reports it and fails the rest at once.
    if (!PlcBudgetLeft(session)) return false;
    if (call.Ranges.size() > 1 && multiItemTaken) {
      std::vector<bool> good;
      const int code = ReadRangesTogether(session, call, good);
      if (code == 0) {
        for (std::size_t i = 0; i < good.size(); ++i) {
          if (!good[i]) failed.push_back(call.Ranges[i]);
        }
        continue;
      }
      if (IsTransportError(code)) {
        for (const ReadRange& range : call.Ranges) Store(session, range, code, nullptr);
        DropConnectionOnTransportError(session, code);
        return false;  // later bytes fail at once when the walk reads them
      }
      multiItemTaken = false;  // a PLC or gateway without multi-item reads
    }
    for (const ReadRange& range : call.Ranges) {
      if (!PlcBudgetLeft(session)) return false;
      const int code = ReadRangeAlone(session, range);
      if (IsTransportError(code)) {
        Store(session, range, code, nullptr);
        DropConnectionOnTransportError(session, code);
        return false;
      }
      if (code != 0) failed.push_back(range);
    }
  }
  return true;
}

}  // namespace

void PrefetchValues(PlcSession& session, const std::vector<ReadRange>& values) {
  session.Prefetched.clear();
  if (session.Settings.SingleReads || session.TransportLost || values.empty()) return;
  for (const ReadRange& value : values) session.Prefetched[PrefetchKey{value.First, value.Length}];
  const int pdu = session.Client->PDULength();
  bool multiItemTaken = true;
  std::vector<ReadRange> failed;
  if (!RunCalls(session, PlanValueReads(values, pdu), multiItemTaken, failed) || failed.empty()) return;
  // A range the PLC refused (a byte past the end of its area, a missing data
  // block) is asked again value by value, so that its good values still come
  // in batches; a value refused again is read alone by the walk.
  std::vector<ReadRange> again;
  for (const ReadRange& value : values) {
    for (const ReadRange& range : failed) {
      // A range of that value alone was already that value's request.
      const bool alone = range.First == value.First && range.Length == value.Length;
      if (!alone && range.Holds(value.First)) {
        again.push_back(value);
        break;
      }
    }
  }
  std::vector<ReadRange> failedAgain;
  RunCalls(session, PlanValueReads(again, pdu, false), multiItemTaken, failedAgain);
}

bool TakePrefetchedValue(const PlcSession& session, const ByteAddress& first, std::int32_t size, int& code,
                         unsigned char* bytes) {
  const auto found = session.Prefetched.find(PrefetchKey{first, size});
  if (found == session.Prefetched.end() || !found->second.Taken) return false;
  code = found->second.Code;
  if (code == 0) std::copy(found->second.Bytes.begin(), found->second.Bytes.end(), bytes);
  return true;
}

}  // namespace tervalunx
