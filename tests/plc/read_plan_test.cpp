// The read plan: ranges, the gap rule, and requests that fit the PDU both ways.

#include "plc/read_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tervalunx;

namespace {

ByteAddress M(std::int32_t offset) {
  return ByteAddress{'M', 0, offset};
}

// Request and answer bytes of a call, as Snap7 and the PLC count them.
int RequestBytes(const ReadCall& call) {
  return 12 + 12 * static_cast<int>(call.Ranges.size());
}
int AnswerBytes(const ReadCall& call) {
  int bytes = 14;
  for (const ReadRange& r : call.Ranges) bytes += 4 + r.Length + (r.Length & 1);
  return bytes;
}

}  // namespace

TEST(ReadPlan, RangesFollowTheGapRuleAndNeverMixAreas) {
  const std::vector<ByteAddress> targets = {M(0),
                                            M(3),
                                            M(3),
                                            M(20),
                                            M(37),
                                            M(100),  // gaps 2, 16, 16, 62
                                            {'E', 0, 5},
                                            {'D', 5, 0},
                                            {'D', 6, 1},  // other areas and blocks
                                            {'D', 7, -1},
                                            {'D', 70000, 1},
                                            M(kMaxS7ByteOffset + 1)};  // no batch can carry these
  const std::vector<ReadCall> calls = PlanReads(targets, 240);
  ASSERT_EQ(calls.size(), 1u);
  std::vector<std::string> ranges;
  for (const ReadRange& r : calls[0].Ranges) {
    ranges.push_back(std::string(1, r.First.Area) + std::to_string(r.First.Db) + ":" + std::to_string(r.First.Offset) +
                     "+" + std::to_string(r.Length));
  }
  EXPECT_EQ(ranges, (std::vector<std::string>{"E0:5+1", "M0:0+38", "M0:100+1", "D5:0+1", "D6:1+1"}));
  EXPECT_FALSE(CanBatch({'M', 0, -1}));
  EXPECT_TRUE(CanBatch({'M', 0, kMaxS7ByteOffset}));
  EXPECT_TRUE(CanBatch({'D', 65535, 0}));
}

TEST(ReadPlan, CallsFitThePduAndTheItemLimit) {
  const struct {
    const char* Name;
    int Pdu;
    int Stride;  // bytes between targets
    int Count;
    bool Merge;
  } cases[] = {
      {"scattered, PDU 240", 240, 20, 1025, true}, {"scattered, PDU 480", 480, 20, 1025, true},
      {"contiguous, PDU 240", 240, 1, 1025, true}, {"contiguous, PDU 960", 960, 1, 1025, true},
      {"every 17th, PDU 480", 480, 17, 500, true}, {"byte by byte", 240, 1, 100, false},
      {"smallest PDU", 24, 1, 30, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<ByteAddress> targets;
    for (int i = 0; i < c.Count; ++i) targets.push_back(M(i * c.Stride));
    const std::vector<ReadCall> calls = PlanReads(targets, c.Pdu, c.Merge);
    int covered = 0;
    for (const ReadCall& call : calls) {
      EXPECT_LE(static_cast<int>(call.Ranges.size()), kMaxItemsPerCall);
      EXPECT_LE(RequestBytes(call), c.Pdu);
      EXPECT_LE(AnswerBytes(call), c.Pdu);
      for (const ReadRange& r : call.Ranges) {
        for (const ByteAddress& t : targets) covered += r.Holds(t);
      }
    }
    EXPECT_EQ(covered, c.Count);  // every target exactly once
  }
  // The figures the benchmark relies on: 1025 scattered bytes in at most 55
  // requests, 1025 contiguous in at most 5.
  std::vector<ByteAddress> scattered, contiguous;
  for (int i = 0; i < 1025; ++i) scattered.push_back(M(i * 20)), contiguous.push_back(M(i));
  EXPECT_LE(PlanReads(scattered, 480).size(), 55u);
  EXPECT_LE(PlanReads(contiguous, 480).size(), 5u);
  EXPECT_TRUE(PlanReads(contiguous, 18).empty());  // not even one byte fits
}

// A value of several bytes is never split: its bytes come from one answer.
TEST(ReadPlan, ValuesStayWholeAtARangesEnd) {
  // PDU 240: a range holds at most 222 bytes. Double words every 20 bytes
  // from byte 1: the one at 221 would cross the first range's end.
  std::vector<ReadRange> values;
  for (std::int32_t offset = 1; offset < 600; offset += 20) values.push_back(ReadRange{M(offset), 4});
  values.push_back(ReadRange{M(222), 2});  // overlaps the double word at 221
  for (const bool merge : {true, false}) {
    SCOPED_TRACE(merge ? "merged" : "not merged");
    const std::vector<ReadCall> calls = PlanValueReads(values, 240, merge);
    std::vector<ReadRange> ranges;
    for (const ReadCall& call : calls) {
      EXPECT_LE(RequestBytes(call), 240);
      EXPECT_LE(AnswerBytes(call), 240);
      ranges.insert(ranges.end(), call.Ranges.begin(), call.Ranges.end());
    }
    for (const ReadRange& value : values) {
      SCOPED_TRACE(value.First.Offset);
      ByteAddress last = value.First;
      last.Offset += value.Length - 1;
      const auto whole = std::count_if(ranges.begin(), ranges.end(),
                                       [&](const ReadRange& r) { return r.Holds(value.First) && r.Holds(last); });
      EXPECT_GE(whole, 1);
    }
  }
}
