// Text operations, whole numbers, line reading and date-time texts.

#include "common/text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/date_time.h"
#include "common/failure.h"
#include "common/text_lines.h"

using namespace tervalunx;

TEST(Text, PosFindsFirstOccurrenceFromOneAndNeverTheEmptyWord) {
  struct Case {
    const char* Word;
    const char* Text;
    std::size_t Pos;
  } cases[] = {
      {"Slct=", "A Slct=B Slct=C", 3},
      {"x", "abc", 0},
      {"", "abc", 0},
      {"a", "", 0},
      {"abc", "abc", 1},
      {"abcd", "abc", 0},
      {" Input,", "Input, x", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Word) + " in " + c.Text);
    EXPECT_EQ(Pos(c.Word, c.Text), c.Pos);
  }
}

TEST(Text, CopyClampsStartAndCount) {
  struct Case {
    long long Start, Count;
    const char* Part;
  } cases[] = {
      {1, 3, "abc"}, {0, 2, "ab"}, {-5, 1, "a"}, {5, 1, "e"}, {6, 1, ""}, {2, -1, ""}, {4, 100, "de"}, {3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Start) + "," + std::to_string(c.Count));
    EXPECT_EQ(Copy("abcde", c.Start, c.Count), c.Part);
  }
}

TEST(Text, CompareIsBytewiseUnsignedAndPrefixIsSmaller) {
  EXPECT_LT(CompareText("10", "20"), 0);
  EXPECT_LT(CompareText("ab", "abc"), 0);
  EXPECT_EQ(CompareText("abc", "abc"), 0);
  EXPECT_GT(CompareText("\xE4", "Z"), 0);  // 228 > 90: unsigned bytes
  EXPECT_LT(CompareText("4005.DBB20", "Z"), 0);
  EXPECT_GT(CompareText("a", "B"), 0);  // case-sensitive
}

TEST(Text, TrimDropsControlCharactersAndBlanksAtBothEnds) {
  EXPECT_EQ(Trim("  \t a b \r\n\x01"), "a b");
  EXPECT_EQ(Trim(" \x1F "), "");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // 160 is above 32
}

TEST(Text, WholeNumberConversion) {
  struct Case {
    const char* Text;
    bool Ok;
    std::int32_t Value;
  } cases[] = {
      {"0", true, 0},
      {" 0", true, 0},
      {"  -12", true, -12},
      {"+7", true, 7},
      {"$1F", true, 31},
      {"x1f", true, 31},
      {"X10", true, 16},
      {"0x7FFFFFFF", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"0X", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"0 ", false, 0},
      {"1a", false, 0},
      {"$", false, 0},
      {"-", false, 0},
      {"\t1", false, 0},
      {"1.5", false, 0},
      {"$80000000", false, 0},
      {"-$10", true, -16},
      {"007", true, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.Text + "'");
    std::int32_t value = 99;
    EXPECT_EQ(ToWholeNumber(c.Text, value), c.Ok);
    EXPECT_EQ(value, c.Ok ? c.Value : 99);
  }
  EXPECT_THROW(WholeNumberOrFail("1 ", "Rack"), UnhandledFailure);
}

namespace {

std::vector<std::string> SplitLines(const std::string& bytes, std::size_t chunk,
                                    std::size_t maxLength = std::string::npos) {
  std::size_t at = 0;
  TextLineReader reader(
      [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, chunk, bytes.size() - at});
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
      },
      maxLength);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(TextLines, LineEndsCrAndCtrlZ) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string Bytes;
    Lines Expected;
  } cases[] = {
      {"", {}},
      {"a\nb\r\nc", {"a", "b", "c"}},
      {"a\n", {"a"}},
      {"\n\n", {"", ""}},
      {"a\rb\n", {"ab"}},  // a lone CR is dropped and ends nothing
      {"a\r", {"a"}},      // file ends inside a CR LF pair
      {"a\n\x1A"
       "b\nc\n",
       {"a"}},  // Ctrl-Z at a line start ends the file
      {"\x1A", {}},
      {"ab\x1A"
       "cd\nef\n",
       {"ab", "ef"}},  // inside a line it ends that line's text
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      // A UTF-8 byte-order mark at the very start is skipped, nowhere else.
      {"\xEF\xBB\xBF* EB0: a\n", {"* EB0: a"}},
      {"\xEF\xBB\xBF\x1A"
       "b\n",
       {}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBBx\n", {"\xEF\xBBx"}},
      {"a\n\xEF\xBB\xBF"
       "b\n",
       {"a",
        "\xEF\xBB\xBF"
        "b"}},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {std::size_t(1), std::size_t(4096)}) {
      SCOPED_TRACE(testing::PrintToString(c.Bytes) + " chunk " + std::to_string(chunk));
      EXPECT_EQ(SplitLines(c.Bytes, chunk), c.Expected);
    }
  }
}

TEST(TextLines, LongLineIsReadWholeOrCutToWhatIsKept) {
  const std::string longLine(300000, 'x');
  EXPECT_EQ(SplitLines(longLine + "\r\nz", 70000), (std::vector<std::string>{longLine, "z"}));
  // Cut: the rest of the line is read past, CRs and a Ctrl-Z in it included;
  // a Ctrl-Z after the cut is not at a line start and ends nothing.
  EXPECT_EQ(SplitLines(longLine + "\r\x1A" + "tail\r\nz\n\x1A" + "gone", 4096, 1001),
            (std::vector<std::string>{std::string(1001, 'x'), "z"}));
  EXPECT_EQ(SplitLines("ab\x1A" + longLine + "\ncd", 4096, 3), (std::vector<std::string>{"ab", "cd"}));
}

TEST(DateTime, ValidationAndTexts) {
  struct Case {
    int Y, Mo, D, H, Mi, S;
    bool Ok;
    const char* Date;
    const char* Time;
  } cases[] = {
      {2026, 12, 17, 14, 3, 27, true, "17.12.26", "14:03:27"},
      {1899, 12, 30, 0, 0, 0, true, "30.12.99", "00:00:00"},
      {2024, 2, 29, 23, 59, 59, true, "29.02.24", "23:59:59"},
      {2000, 2, 29, 0, 0, 0, true, "29.02.00", "00:00:00"},
      {1900, 2, 29, 0, 0, 0, false, "", ""},
      {2023, 2, 29, 0, 0, 0, false, "", ""},
      {2026, 2, 30, 0, 0, 0, false, "", ""},
      {2026, 1, 1, 0, 0, 60, false, "", ""},
      {2026, 1, 1, 24, 0, 0, false, "", ""},
      {2026, 13, 1, 0, 0, 0, false, "", ""},
      {0, 1, 1, 0, 0, 0, false, "", ""},
      {1850, 6, 1, 12, 30, 0, true, "01.06.50", "12:30:00"},
      {9999, 12, 31, 23, 59, 59, true, "31.12.99", "23:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Y) + "-" + std::to_string(c.Mo) + "-" + std::to_string(c.D));
    double value = -1;
    ASSERT_EQ(EncodeDateTime(c.Y, c.Mo, c.D, c.H, c.Mi, c.S, value), c.Ok);
    if (!c.Ok) {
      EXPECT_EQ(value, -1);
      continue;
    }
    EXPECT_EQ(DateText(value), c.Date);
    EXPECT_EQ(TimeText(value), c.Time);
  }
  double value = 0;
  ASSERT_TRUE(EncodeDateTime(1900, 1, 1, 12, 0, 0, value));
  EXPECT_DOUBLE_EQ(value, 2.5);
  EXPECT_EQ(DateText(0), "30.12.99");
}
