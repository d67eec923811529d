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
  std::vector<ReadRange> values;
  values.reserve(targets.size());
  for (const ByteAddress& target : targets) values.push_back(ReadRange{target, 1});
  return PlanValueReads(std::move(values), pduLength, mergeRanges);
}

std::vector<ReadCall> PlanValueReads(std::vector<ReadRange> values, int pduLength, bool mergeRanges) {
  std::vector<ReadCall> calls;
  const int pdu = std::min(pduLength, kMaxPlannedPdu);
  // The longest range whose answer fits one PDU alone, kept even.
  const int maxRange = (pdu - kAnswerHeader - kAnswerItem) & ~1;
  const int maxItems = std::min(kMaxItemsPerCall, (pdu - kRequestHeader) / kRequestItem);
  if (maxRange < 1 || maxItems < 1) return calls;

  // A value that no item can carry whole is read alone.
  values.erase(std::remove_if(values.begin(), values.end(),
                              [&](const ReadRange& v) {
                                ByteAddress last = v.First;
                                last.Offset += v.Length - 1;
                                return v.Length < 1 || v.Length > maxRange || !CanBatch(v.First) || !CanBatch(last);
                              }),
               values.end());
  const auto before = [](const ReadRange& a, const ReadRange& b) {
    return a.First < b.First || (a.First == b.First && a.Length < b.Length);
  };
  std::sort(values.begin(), values.end(), before);
  values.erase(
      std::unique(values.begin(), values.end(),
                  [](const ReadRange& a, const ReadRange& b) { return a.First == b.First && a.Length == b.Length; }),
      values.end());

  std::vector<ReadRange> ranges;
  for (const ReadRange& value : values) {
    if (!ranges.empty()) {
      ReadRange& last = ranges.back();
      const std::int32_t end = last.First.Offset + last.Length;  // first byte after the range
      const std::int32_t valueEnd = value.First.Offset + value.Length;
      const bool sameArea = last.First.Area == value.First.Area && last.First.Db == value.First.Db;
      // Overlapping values must share a range; others may, when near.
      const bool wanted = value.First.Offset < end || (mergeRanges && value.First.Offset - end <= kMaxRangeGap);
      if (sameArea && wanted && std::max(end, valueEnd) - last.First.Offset <= maxRange) {
        last.Length = std::max(end, valueEnd) - last.First.Offset;
        continue;
      }
    }
    ranges.push_back(value);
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
