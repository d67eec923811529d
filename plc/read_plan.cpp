#include "plc/read_plan.h"

#include <algorithm>

namespace tervalunx {

namespace {

// Byte counts of the S7 read function.
constexpr int kRequestHeader = 10 + 2;  // header, function and item count
constexpr int kRequestItem = 12;
constexpr int kAnswerHeader = 12 + 2;  // header with error word, function and item count
constexpr int kAnswerItem = 4;         // return code, transport size, length

int Even(int n) {
  return n + (n & 1);  // an answer item is padded to an even length
}

}  // namespace

bool CanBatch(const ByteAddress& target) {
  return target.Offset >= 0 && target.Offset <= kMaxS7ByteOffset &&
         (target.Area != 'D' || (target.Db >= 0 && target.Db <= 65535));
}

std::vector<ReadCall> PlanReads(std::vector<ByteAddress> targets, int pduLength, bool mergeRanges) {
  std::vector<ReadCall> calls;
  const int pdu = std::min(pduLength, kMaxPlannedPdu);
  // The longest range whose answer fits one PDU alone, kept even.
  const int maxRange = (pdu - kAnswerHeader - kAnswerItem) & ~1;
  const int maxItems = std::min(kMaxItemsPerCall, (pdu - kRequestHeader) / kRequestItem);
  if (maxRange < 1 || maxItems < 1) return calls;

  targets.erase(std::remove_if(targets.begin(), targets.end(), [](const ByteAddress& t) { return !CanBatch(t); }),
                targets.end());
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());

  std::vector<ReadRange> ranges;
  for (const ByteAddress& target : targets) {
    if (mergeRanges && !ranges.empty()) {
      ReadRange& last = ranges.back();
      const std::int32_t end = last.First.Offset + last.Length;  // first byte after the range
      if (last.First.Area == target.Area && last.First.Db == target.Db && target.Offset - end <= kMaxRangeGap &&
          target.Offset - last.First.Offset < maxRange) {
        last.Length = target.Offset - last.First.Offset + 1;
        continue;
      }
    }
    ranges.push_back(ReadRange{target, 1});
  }

  int answerBytes = 0;
  for (const ReadRange& range : ranges) {
    const int itemBytes = kAnswerItem + Even(range.Length);
    if (calls.empty() || static_cast<int>(calls.back().Ranges.size()) >= maxItems ||
        kAnswerHeader + answerBytes + itemBytes > pdu) {
      calls.emplace_back();
      answerBytes = 0;
    }
    calls.back().Ranges.push_back(range);
    answerBytes += itemBytes;
  }
  return calls;
}

}  // namespace tervalunx
