// The profile reader, the channel table's order and the per-entry decoding.

#include <gtest/gtest.h>

#include <optional>

#include "common/date_time.h"
#include "common/failure.h"
#include "profile/channel_table.h"
#include "profile/logo_names.h"
#include "profile/profile_file.h"
#include "profile/stamps.h"
#include "profile/typed_value.h"
#include "tests/support/test_support.h"

using namespace tervalunx;
using Lines = std::vector<std::string>;

namespace {

class ProfileReader : public testing_support::SensorTest {
 protected:
  Lines Read(const std::string& bytes, const std::string& selection = "All", const std::string& filter = "") {
    profile_ = ReadProfileFromText(bytes, selection, filter);
    return Entries();
  }
  Lines Entries() const {
    Lines entries;
    for (const std::string& slot : profile_.Table) {
      if (slot != kEmptySlot) entries.push_back(slot);
    }
    return entries;
  }
  tervalunx::Profile profile_;
};

}  // namespace

TEST(SymbolLine, WorkedExamples) {
  struct Case {
    const char* Line;
    const char* Entry;
  } cases[] = {
      {"* EB0: Start buttons", "1000000000EB0: Start buttons"},
      {"* AB3: Lamps", "2000000003AB3: Lamps"},
      {"* MB12: Mode;set by panel", "3000000012MB12: Mode;set by panel"},
      {"* DB5.DBB20: Level", "4005.DBB20DB5.DBB20: Level"},
      {"* EB123456789: Long", "1023456789EB123456789: Long"},
      {"* EB5 Start", "1000000000EB5 Start"},
      {"* E0.3: Limit switch", ""},  // bit address
      {"* MW10: Counter", ""},       // word address
      {"* DB5.DBX2.1: Valve", ""},   // no DBB
      {"* DBB7: Spare", ""},         // no data block number
      {"* db5.DBB1: x", ""},         // lower-case area letter
      {"*  B1: blank letter", ""},
      {"* E", ""},
      {"*EB1: no blank", ""},
      {" * EB1: leading blank", ""},
      {"* DB5.DBW4: DBB word", "40005.DBW4DB5.DBW4: DBB word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(SymbolEntry(c.Line, "All", ""), c.Entry);
  }
}

TEST(SymbolLine, SelectionAndAreaFilter) {
  struct Case {
    const char* Line;
    const char* Selection;
    const char* Filter;
    bool Accepted;
  } cases[] = {
      {"* EB1: Pump", "Pump", "", true}, {"* EB1: Valve", "Pump", "", false}, {"* EB1: Pump", "", "", false},
      {"* EB1: all", "all", "", true},   {"* EB1: x", "all", "", false},      {"* EB1: x", "EB1", "", true},
      {"* MB1: x", "All", "M", true},    {"* EB1: x", "All", "M", false},     {"* DB1.DBB2: x", "All", "D", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Line) + " / " + c.Selection + " / " + c.Filter);
    EXPECT_EQ(!SymbolEntry(c.Line, c.Selection, c.Filter).empty(), c.Accepted);
  }
  // The colon is looked for in characters 5 to 103 only.
  const std::string far = "* EB" + std::string(99, '1') + ":x";
  EXPECT_EQ(SymbolEntry(far, "All", "").substr(0, 10), "1000000000");
}

TEST_F(ProfileReader, KeyLines) {
  Read(
      "IP-Addr....: 10.0.0.1\n"
      "SPS-Rack...: 0\n"
      "SPS-Slot...: 2  \n"
      "SPS-Type...: S7 - 1200\n"
      "SPS-Local..: 01.00\n"
      "SPS-Remote.: 02.00\n"
      "SPS-Profile: Plant\n"
      "Description: Boiler house\n"
      "SPS-ConTyp.: OP\n"
      " IP-Addr....: 9.9.9.9\n"
      "IP-Addr....: 10.0.0.2\n"
      "SPS-Profile: \n");
  const ProfileSettings& s = profile_.Settings;
  EXPECT_EQ(s.IpAddress, "10.0.0.2");  // the last one counts; a leading blank hides a key
  EXPECT_EQ(s.Rack, "0");
  EXPECT_EQ(s.Slot, "2  ");
  EXPECT_EQ(s.PlcType, "S7-1200");
  EXPECT_EQ(s.LocalTsap, "01.00");
  EXPECT_EQ(s.RemoteTsap, "02.00");
  EXPECT_EQ(s.ProfileName, "");
  EXPECT_EQ(s.Description, "Boiler house");
  EXPECT_EQ(s.ConnectionType, 2);
  EXPECT_TRUE(profile_.Table[0] == kEmptySlot);

  Read("Description: " + std::string(150, 'd'));
  EXPECT_EQ(profile_.Settings.Description, std::string(99, 'd'));
}

TEST_F(ProfileReader, ConnectionTypeAndPlcTypeForms) {
  struct Case {
    const char* Line;
    int Type;
  } types[] = {
      {"SPS-ConTyp.: P", 1},
      {"SPS-ConTyp.: S7", 3},
      {"SPS-ConTyp.: pg", 0},
      {"SPS-ConTyp.: ", 0},
      {"SPS-ConTyp.:", 1} /* not the key: 12 characters */,
      {"", 1},
  };
  for (const auto& c : types) {
    SCOPED_TRACE(c.Line);
    Read(c.Line);
    EXPECT_EQ(profile_.Settings.ConnectionType, c.Type);
  }
  struct TypeCase {
    const char* Written;
    const char* Normalised;
  } plcTypes[] = {
      {"S7 - 300", "S7-300"}, {"S7-300", "S7-300"}, {"LOGO!", "LOGO!"}, {" S7 - 300", " S7 - 300"}, {"S7 - ", "S7-"},
  };
  for (const auto& c : plcTypes) {
    SCOPED_TRACE(c.Written);
    Read(std::string("SPS-Type...: ") + c.Written);
    EXPECT_EQ(profile_.Settings.PlcType, c.Normalised);
  }
}

TEST_F(ProfileReader, FileLevelRules) {
  EXPECT_EQ(Read("* EB1: a\r\n* EB2: b\r* EB3: c\n* EB4: d"),
            (Lines{"1000000001EB1: a", "1000000002EB2: b* EB3: c", "1000000004EB4: d"}));
  EXPECT_EQ(Read("* EB1: a\n\x1A* EB2: b\nIP-Addr....: x\n"), (Lines{"1000000001EB1: a"}));
  EXPECT_EQ(profile_.Settings.IpAddress, "");
  EXPECT_EQ(Read("* EB1: a\x1A tail\n* EB2: b\r"), (Lines{"1000000001EB1: a", "1000000002EB2: b"}));
  EXPECT_EQ(Read("\x1A* EB1: a\n"), Lines{});
  EXPECT_EQ(Read("* EB1: same\n* EB1: same\n"), (Lines{"1000000001EB1: same", "1000000001EB1: same"}));
  EXPECT_EQ(Read("* EB1: x\n", ""), Lines{});  // no Slct= word selects nothing
}

// Only 1001 characters of a line are kept, but the selection word and "DBB"
// count wherever they stand in the whole line.
TEST_F(ProfileReader, WordsPastTheKeptCharacters) {
  const auto line = [](const std::string& head, std::size_t length, const std::string& word) {
    std::string text = head + std::string(length - head.size() - word.size(), 'x') + word;
    return text;
  };
  const struct {
    const char* Name;
    std::string Line;
    const char* Selection;
    std::size_t Entries;
  } cases[] = {
      {"word just past the cut", line("* EB1: a ", 1010, "Pump"), "Pump", 1},
      {"word far past the cut", line("* EB1: a ", 5000, "DBB"), "DBB", 1},
      {"word straddling the cut", line("* EB1: a ", 1003, "Pump"), "Pump", 1},
      {"word ending at the cut", line("* EB1: a ", 1001, "Pump"), "Pump", 1},
      {"word absent", line("* EB1: a ", 5000, "Pum"), "Pump", 0},
      {"DBB past the cut", line("* DB5.x: a ", 3000, "DBB"), "All", 1},
      {"no DBB at all", line("* DB5.x: a ", 3000, "DB"), "All", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Lines entries = Read(c.Line + "\r\np\r\n", c.Selection);
    ASSERT_EQ(entries.size(), c.Entries);
    if (c.Entries == 1) {
      EXPECT_EQ(entries[0].size(), 10u + 999u);  // the entry keeps characters 3 to 1001
    }
  }
}

TEST_F(ProfileReader, KeepsTheFirst1026SymbolLines) {
  std::string bytes;
  for (int i = 0; i < 1100; ++i) bytes += "* MB" + std::to_string(i) + ": m\n";
  bytes += "IP-Addr....: 10.0.0.9\n";
  const Lines entries = Read(bytes);
  ASSERT_EQ(entries.size(), 1026u);
  EXPECT_EQ(entries.back(), "3000001025MB1025: m");
  EXPECT_EQ(profile_.Settings.IpAddress, "10.0.0.9");  // key lines after a full table still count
}

TEST_F(ProfileReader, ReadsAFileAndFailsOnOneThatCannotBeRead) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "Plant.Prf", "IP-Addr....: 10.0.0.1\r\n* EB0: a\r\n");
  profile_ = ReadProfile(dir.path() + "\\Plant.Prf", "All", "");
  EXPECT_EQ(profile_.Settings.IpAddress, "10.0.0.1");
  EXPECT_EQ(Entries(), Lines{"1000000000EB0: a"});
  EXPECT_THROW(ReadProfile(dir.path() + "\\Missing.Prf", "All", ""), UnhandledFailure);
  EXPECT_TRUE(out.empty());
}

TEST_F(ProfileReader, TenLineExampleThroughSortStripAndDecoding) {
  Read(
      "* MB12: Mode;set by panel\n* EB0: Start buttons\n* DB5.DBB20: Level\n* AB3: Lamps\n"
      "* DB12.DBB3: Pump state\n* DB3.DBB10: Fill state\n* DB3.DBB2: Door state\n* EB10: Keys\n"
      "* EB9: Keys 2\n* DB100.DBB10: Far\n");
  SortChannelTable(profile_.Table, kChannelSlots - 1);
  EXPECT_EQ(Entries(), (Lines{"1000000000EB0: Start buttons", "1000000009EB9: Keys 2", "1000000010EB10: Keys",
                              "2000000003AB3: Lamps", "3000000012MB12: Mode;set by panel", "4000.DBB10DB100.DBB10: Far",
                              "40003.DBB2DB3.DBB2: Door state", "40012.DBB3DB12.DBB3: Pump state",
                              "4003.DBB10DB3.DBB10: Fill state", "4005.DBB20DB5.DBB20: Level"}));
  StripSortKeys(profile_.Table);
  EXPECT_EQ(profile_.Table[5], "DB100.DBB10: Far");
  EXPECT_EQ(profile_.Table[10], kEmptySlot);

  struct Walked {
    const char* Entry;
    const char* Area;
    int Db, Offset;
  };
  const Walked expected[] = {
      {"EB0: Start buttons", "EB", 0, 0},
      {"EB9: Keys 2", "EB", 0, 9},
      {"EB10: Keys", "EB", 0, 10},
      {"AB3: Lamps", "AB", 0, 3},
      {"MB12: Mode;set by panel", "MB", 0, 12},
      {"DB10: Far", "DB", 100, 10},
      {"DB2: Door state", "DB", 3, 2},
      {"DB3: Pump state", "DB", 12, 3},
      {"DB10: Fill state", "DB", 3, 10},
      {"DB20: Level", "DB", 5, 20},
  };
  const ChannelList list = DecodeChannels(profile_.Table);
  std::size_t i = 0;
  WalkChannels(list, [&](const Channel& channel) {
    ASSERT_LT(i, std::size(expected));
    SCOPED_TRACE(expected[i].Entry);
    EXPECT_EQ(channel.Entry, expected[i].Entry);
    EXPECT_EQ(channel.AreaName, expected[i].Area);
    EXPECT_EQ(channel.Address.Db, expected[i].Db);
    EXPECT_EQ(channel.Address.Offset, expected[i].Offset);
    ++i;
  });
  EXPECT_EQ(i, std::size(expected));
  EXPECT_EQ(list.Channels[5].Name, "DB100.DBB10: Far");
}

// The entry keeps 99 bytes; a UTF-8 letter is kept whole or left out, so
// that the name stays UTF-8 (a Windows-1252 name is cut at its byte).
TEST_F(ProfileReader, EntryCutBetweenLetters) {
  std::string accents;
  for (int i = 0; i < 60; ++i) accents += "\xC3\xA9";  // "é" 60 times
  const struct {
    const char* Name;
    std::string Line;
    std::string Entry;
  } cases[] = {
      // "EB1: a" is 6 bytes: byte 99 is the first half of the 47th "é".
      {"UTF-8", "* EB1: a" + accents, "EB1: a" + accents.substr(0, 92)},
      {"Windows-1252", "* EB1: a" + std::string(120, '\xE9'), "EB1: a" + std::string(93, '\xE9')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Read(c.Line + "\r\n");
    StripSortKeys(profile_.Table);
    EXPECT_EQ(profile_.Table[0], c.Entry);
  }
}

TEST_F(ProfileReader, DecodingOfSingleEntries) {
  struct Case {
    const char* Entry;
    bool Read;
    const char* Area;
    int Db, Offset;
    const char* Rewritten;
  } cases[] = {
      {"EB10.5: x", true, "EB", 0, 10, "EB10.5: x"},
      {"DB5.DBW4: DBB word", false, "DW", 5, 4, "DW4: DBB word"},
      {"MB$10: hex", true, "MB", 5, 16, "MB$10: hex"},  // DbNumber kept from the entry before
  };
  // In one table, in this order: the data block of the DBW line stays with
  // the entries after it.
  ChannelSlots table;
  table.fill(kEmptySlot);
  for (std::size_t i = 0; i < std::size(cases); ++i) table[i] = cases[i].Entry;
  const ChannelList list = DecodeChannels(table);
  std::size_t read = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    if (!c.Read) {
      EXPECT_EQ(list.PassedOver, Lines{c.Rewritten});
      continue;
    }
    ASSERT_LT(read, list.Channels.size());
    const Channel& channel = list.Channels[read++];
    EXPECT_EQ(channel.Entry, c.Rewritten);
    EXPECT_EQ(channel.AreaName, c.Area);
    EXPECT_EQ(channel.Address.Db, channel.AreaName == "DB" ? c.Db : 0);
    EXPECT_EQ(channel.Address.Offset, c.Offset);
  }
  EXPECT_EQ(read, list.Channels.size());
  // An entry that does not decode: the channels before it are read, then the
  // run ends with its failure.
  for (const char* bad : {"EB5 Start", "EB5 : x", "DB5DBB1: x", "DBx: x", "MB1a: x"}) {
    SCOPED_TRACE(bad);
    table.fill(kEmptySlot);
    table[0] = "EB1: before";
    table[1] = bad;
    table[2] = "MB2: after";
    const ChannelList stopped = DecodeChannels(table);
    EXPECT_EQ(stopped.StopEntry, bad);
    std::vector<std::string> walked;
    EXPECT_THROW(WalkChannels(stopped, [&](const Channel& c) { walked.push_back(c.Entry); }), UnhandledFailure);
    EXPECT_EQ(walked, Lines{"EB1: before"});
  }
}

TEST_F(ProfileReader, WalkReads1025EntriesAtMost) {
  for (std::size_t count : {std::size_t(1025), std::size_t(1026)}) {
    SCOPED_TRACE(count);
    profile_.Table.fill(kEmptySlot);
    for (std::size_t i = 0; i < count; ++i) profile_.Table[i] = "MB" + std::to_string(i) + ": m";
    std::size_t reads = 0;
    WalkChannels(DecodeChannels(profile_.Table), [&](const Channel&) { ++reads; });
    EXPECT_EQ(reads, 1025u);
  }
}

// Typed lines: the address forms, the meaning words and what each gives.
TEST(TypedLine, AddressesAndMeaningWords) {
  const struct {
    const char* Entry;
    char Area;
    int Db, Offset;
    ValueKind Kind;
    int Size, Bit;
    const char* Type;
    const char* Problem;  // part of the problem text; "" none
  } cases[] = {
      {"M10.1: Pump;ok=1", 'M', 0, 10, ValueKind::Bit, 1, 1, "BOOL", ""},
      {"E0.7: Switch", 'E', 0, 0, ValueKind::Bit, 1, 7, "BOOL", ""},
      {"MW20: Counter", 'M', 0, 20, ValueKind::Signed, 2, 0, "INT", ""},
      {"AW4: Setpoint;WORD", 'A', 0, 4, ValueKind::Unsigned, 2, 0, "WORD", ""},
      {"MD40: Hours;DINT unit=h", 'M', 0, 40, ValueKind::Signed, 4, 0, "DINT", ""},
      {"DB5.DBD20: Oven;REAL unit=C warning>70 error>80", 'D', 5, 20, ValueKind::Real, 4, 0, "REAL", ""},
      {"DB5.DBW8: Tank;INT scale=0..27648:0..10", 'D', 5, 8, ValueKind::Signed, 2, 0, "INT", ""},
      {"DB5.DBX2.1: Valve", 'D', 5, 2, ValueKind::Bit, 1, 1, "BOOL", ""},
      {"CPU: State;ok=1", 'E', 0, 0, ValueKind::CpuState, 0, 0, "CPU", ""},  // no address: the default
      {"MW20: Counter;REAL", 'M', 0, 20, ValueKind::Signed, 2, 0, "INT", "REAL needs a double word"},
      {"M10.8: Bit", 'M', 0, 10, ValueKind::Bit, 1, 0, "BOOL", "bit 8 does not exist"},
      {"DB5.DBX2: Valve", 'D', 5, 2, ValueKind::Bit, 1, 0, "BOOL", "needs its bit"},
      {"MW2: x;scale=5..5:0..1", 'M', 0, 2, ValueKind::Signed, 2, 0, "INT", "raw ends are equal"},
      {"MW2: x;ok=1", 'M', 0, 2, ValueKind::Signed, 2, 0, "INT", "ok= is for a bit"},
      // Limits that alert on every value, or on the healthy state.
      {"MW4: x;INT error<80 error>70", 'M', 0, 4, ValueKind::Signed, 2, 0, "INT",
       "error<80 and error>70 leave no value without an error"},
      {"MW4: x;INT warning<70 warning>70", 'M', 0, 4, ValueKind::Signed, 2, 0, "INT", ""},
      {"M1.0: x;ok=1 error>0", 'M', 0, 1, ValueKind::Bit, 1, 0, "BOOL", "keep ok=1 alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    const std::string entry = c.Entry;
    const std::optional<TypedAddress> typed = ParseTypedAddress(entry.substr(0, entry.find(':')));
    ASSERT_TRUE(typed.has_value());
    ValueMeaning meaning = typed->Meaning;
    ApplyMeaningWords(entry, meaning);
    EXPECT_EQ(typed->Address.Area, c.Area);
    EXPECT_EQ(typed->Address.Db, c.Db);
    EXPECT_EQ(typed->Address.Offset, c.Offset);
    EXPECT_EQ(meaning.Kind, c.Kind);
    EXPECT_EQ(meaning.Size, c.Size);
    EXPECT_EQ(meaning.Bit, c.Bit);
    EXPECT_EQ(meaning.TypeName, c.Type);
    EXPECT_TRUE(HasMeaning(meaning));
    if (*c.Problem == '\0') {
      EXPECT_EQ(meaning.Problem, "");
    } else {
      EXPECT_NE(meaning.Problem.find(c.Problem), std::string::npos) << meaning.Problem;
    }
  }
  for (const char* none : {"MB", "MX1", "Q0.1", "IW2", "DB5.DBB", "DB.DBW2", "CPUx", "MW20x", "%MW20"}) {
    SCOPED_TRACE(none);
    EXPECT_FALSE(ParseTypedAddress(none).has_value());
  }
  // The first word that is none of them starts the comment.
  ValueMeaning meaning;
  ApplyMeaningWords("MB12: Mode;set by the panel unit=x", meaning);
  EXPECT_FALSE(HasMeaning(meaning));
  EXPECT_EQ(meaning.Unit, "");
}

TEST(TypedLine, ValuesAtTheirExtremes) {
  const auto meaning = [](ValueKind kind, int size, const std::string& words = "") {
    ValueMeaning s;
    s.Kind = kind, s.Size = size;
    if (!words.empty()) ApplyMeaningWords("x: y;" + words, s);
    return s;
  };
  const struct {
    ValueMeaning Meaning;
    std::vector<unsigned char> Bytes;
    const char* Text;
  } cases[] = {
      {meaning(ValueKind::Signed, 2), {0x80, 0x00}, "-32768"},
      {meaning(ValueKind::Unsigned, 2), {0xFF, 0xFF}, "65535"},
      {meaning(ValueKind::Signed, 4), {0x80, 0, 0, 0}, "-2147483648"},
      {meaning(ValueKind::Unsigned, 4), {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
      {meaning(ValueKind::Signed, 1), {0xFF}, "-1"},
      {meaning(ValueKind::Real, 4), {0x3D, 0xCC, 0xCC, 0xCD}, "0.1"},
      {meaning(ValueKind::Real, 4), {0x42, 0x8F, 0x00, 0x00}, "71.5"},
      {meaning(ValueKind::Real, 4), {0x80, 0, 0, 0}, "0"},    // -0
      {meaning(ValueKind::Real, 4), {0x7F, 0xC0, 0, 0}, ""},  // NaN
      {meaning(ValueKind::Real, 4), {0x7F, 0x80, 0, 0}, ""},  // infinity
      // Written with a point, never with an exponent, and with a REAL's digits only.
      {meaning(ValueKind::Real, 4), {0x37, 0x27, 0xC5, 0xAC}, "0.00001"},
      {meaning(ValueKind::Real, 4), {0xB4, 0x04, 0x7F, 0xEF}, "-0.0000001234"},
      {meaning(ValueKind::Real, 4), {0x61, 0x02, 0x1A, 0xB1}, "150000000000000000000"},
      {meaning(ValueKind::Real, 4), {0x7F, 0x7F, 0xFF, 0xFF}, "340282350000000000000000000000000000000"},
      {meaning(ValueKind::Real, 4), {0, 0, 0, 1}, "0.000000000000000000000000000000000000000000001"},
      {meaning(ValueKind::Signed, 2, "scale=0..27648:0..10"), {0x6C, 0x00}, "10"},
      {meaning(ValueKind::Signed, 2, "scale=0..27648:0..10"), {0x00, 0x00}, "0"},
      {meaning(ValueKind::Signed, 2, "scale=0..27648:0..10"), {0x1B, 0x00}, "2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ValueText(c.Meaning, DecodedValue(c.Meaning, c.Bytes.data())), c.Text);
  }
  ValueMeaning bit;
  bit.Kind = ValueKind::Bit;
  for (int b : {0, 7}) {
    bit.Bit = b;
    const unsigned char only = static_cast<unsigned char>(1 << b);
    EXPECT_EQ(DecodedValue(bit, &only), 1);
    const unsigned char others = static_cast<unsigned char>(~only);
    EXPECT_EQ(DecodedValue(bit, &others), 0);
  }
}

// A typed line read as the sensor reads it: its meaning, then the bytes as
// its value; the problem of the line, else of the bytes ("" none).
struct DecodedLine {
  ValueMeaning Meaning;
  std::string Problem;
  ShownValue Shown;
};
DecodedLine DecodeLine(const std::string& entry, const std::vector<unsigned char>& bytes) {
  DecodedLine line;
  const std::optional<TypedAddress> typed = TypedAddressOfEntry(entry);
  if (!typed) {
    line.Problem = "no typed address";
    return line;
  }
  line.Meaning = typed->Meaning;
  ApplyMeaningWords(entry, line.Meaning);
  line.Problem = line.Meaning.Problem;
  if (!line.Problem.empty()) return line;
  if (bytes.size() != static_cast<std::size_t>(line.Meaning.Size)) {
    line.Problem = "the case gives " + std::to_string(bytes.size()) + " bytes for " + std::to_string(line.Meaning.Size);
    return line;
  }
  line.Problem = ValueProblem(line.Meaning, bytes.data());
  line.Shown = ShowBytes(line.Meaning, bytes.data());
  return line;
}

// `problem` names `expected` in it, or is empty when `expected` is.
void ExpectProblem(const std::string& problem, const char* expected) {
  if (*expected == '\0') {
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_NE(problem.find(expected), std::string::npos) << problem;
  }
}

// Durations in seconds, exactly from the PLC's count: TIME (ms), LTIME (ns)
// and S5TIME (three BCD digits and a time base); what no S5TIME is, the
// channel's error. 8-byte and duration types stand on a byte address too.
TEST(TypedLine, DurationsAndWideTypes) {
  const struct {
    const char* Entry;
    std::vector<unsigned char> Bytes;
    const char* Shown;    // "" when the bytes are no value
    const char* Problem;  // part of the line's or the value's problem; "" none
  } cases[] = {
      {"MD40: Run;TIME", {0x00, 0x00, 0x05, 0xDC}, "1.5", ""},
      {"MD40: Run;TIME", {0xFF, 0xFF, 0xFF, 0x06}, "-0.25", ""},
      {"MD40: Run;TIME", {0x80, 0x00, 0x00, 0x00}, "-2147483.648", ""},
      {"MB40: Run;TIME", {0x00, 0x00, 0x0B, 0xB8}, "3", ""},
      {"DB5.DBB0: Run;LTIME", {0, 0, 0, 0, 0x3B, 0x9A, 0xCA, 0x01}, "1.000000001", ""},
      {"DB5.DBB0: Run;LTIME", {0x80, 0, 0, 0, 0, 0, 0, 0}, "-9223372036.854775808", ""},
      {"MW10: Delay;S5TIME", {0x11, 0x27}, "12.7", ""},  // 127 x 100 ms
      {"MW10: Delay;S5TIME", {0x21, 0x27}, "127", ""},   // 127 x 1 s
      {"MW10: Delay;S5TIME", {0x33, 0x99}, "3990", ""},  // 399 x 10 s
      {"MW10: Delay;S5TIME", {0x00, 0x05}, "0.05", ""},  // 5 x 10 ms
      {"MW10: Delay;S5TIME", {0x10, 0xA0}, "", "not an S5TIME: a BCD digit is over 9 (bytes 10 A0)"},
      {"MW10: Delay;TIME", {}, "", "TIME needs a double word (4 bytes), the address is a word"},
      {"MD10: Delay;S5TIME", {}, "", "S5TIME needs a word (2 bytes), the address is a double word"},
      {"MD10: Energy;LREAL", {}, "", "LREAL needs 8 bytes, written at the address of its first byte"},
      {"MD10: Run;TIME counter", {}, "", "counter is for a whole number (BYTE, INT, DINT, LINT, ...), not for TIME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    const DecodedLine line = DecodeLine(c.Entry, c.Bytes);
    if (line.Meaning.Problem.empty()) {
      EXPECT_EQ(line.Meaning.Unit, "s");
    }
    if (line.Problem.empty()) {
      EXPECT_EQ(line.Shown.Text, c.Shown);
    }
    ExpectProblem(line.Problem, c.Problem);
  }
}

// Stamps: each layout from its bytes to its text and back (what plc-sim
// stores is what the sensor reads), at the ends each layout can hold; the
// age against a clock, a time of day taken as its last time before it.
TEST(TypedLine, StampsBothWays) {
  const struct {
    const char* Entry;
    std::vector<unsigned char> Bytes;
    const char* Text;
  } cases[] = {
      {"MW0: d;DATE", {0x00, 0x00}, "1990-01-01"},
      {"MW0: d;DATE", {0xFF, 0x62}, "2168-12-31"},
      {"MW0: d;DATE", {0x2B, 0x65}, "2020-06-01"},  // 11109 days
      {"MD0: t;TOD", {0x05, 0x26, 0x5B, 0xFF}, "23:59:59.999"},
      {"MD0: t;TIME_OF_DAY", {0, 0, 0, 0}, "00:00:00"},
      {"DB1.DBB0: s;DT", {0x90, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02}, "1990-01-01 00:00:00"},
      {"DB1.DBB0: s;DATE_AND_TIME", {0x89, 0x12, 0x31, 0x23, 0x59, 0x59, 0x99, 0x97}, "2089-12-31 23:59:59.999"},
      {"DB1.DBB0: s;DT", {0x24, 0x02, 0x29, 0x12, 0x00, 0x00, 0x05, 0x05}, "2024-02-29 12:00:00.050"},
      {"DB1.DBB0: s;DTL", {0x07, 0xB2, 1, 1, 5, 0, 0, 0, 0, 0, 0, 0}, "1970-01-01 00:00:00"},
      {"DB1.DBB0: s;DTL", {0x08, 0xD6, 12, 31, 4, 23, 59, 59, 0x3B, 0x9A, 0xC9, 0xFF}, "2262-12-31 23:59:59.999999999"},
      {"DB1.DBB0: s;DTL", {0x07, 0xEA, 12, 18, 6, 9, 0, 0, 0x00, 0x01, 0xE0, 0x78}, "2026-12-18 09:00:00.000123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry + std::string(" ") + c.Text);
    const DecodedLine line = DecodeLine(c.Entry, c.Bytes);
    ASSERT_EQ(line.Problem, "");
    const Result<Stamp> stamp = StampOf(line.Meaning, c.Bytes.data());
    ASSERT_TRUE(stamp) << stamp.Reason();
    EXPECT_EQ(StampText(*stamp), c.Text);
    const std::optional<Stamp> parsed = ParseStampText(c.Text);
    ASSERT_TRUE(parsed);
    const std::optional<std::vector<unsigned char>> bytes = StampBytes(line.Meaning, *parsed);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, c.Bytes);  // the weekday too: 2026-12-18 was a Friday (6)
  }
  const long long clock = *CivilSeconds(2026, 12, 18, 0, 10, 0);
  EXPECT_EQ(StampAge(*ParseStampText("23:50:00"), clock), 1200);  // yesterday's
  EXPECT_EQ(StampAge(*ParseStampText("00:10:00"), clock), 0);
  EXPECT_EQ(StampAge(*ParseStampText("2026-12-18 00:10:01"), clock), -1);
  for (const char* wrong : {"2026-12-18 9:00:00", "2026-13-01", "24:00:00", "2026-12-18T09:00:00", "09:00:00.",
                            "09:00:00.1234567890", ""}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(ParseStampText(wrong));
  }
  ExpectProblem(DecodeLine("MW0: d;DATE scale=0..1:0..2", {}).Problem, "scale= is for the PLC's own numbers");
}

// LOGO! names: each block kind of both generations at its first and last
// number (the DB1 byte and bit it reads), one past the last the line's error
// naming the range, a 0BA8's network blocks on a 0BA7 refused; the V memory
// as LOGO!Soft writes it.
TEST(LogoNames, EachBlockAtItsFirstAndLastAddress) {
  const struct {
    const char* Name;
    LogoGeneration Generation;
    const char* Reads;    // the V-memory address, "" when the line is an error
    const char* Problem;  // part of its problem
  } cases[] = {
      {"I1", LogoGeneration::Ba7, "V923.0", ""},
      {"I24", LogoGeneration::Ba7, "V925.7", ""},
      {"I25", LogoGeneration::Ba7, "", "a LOGO! 0BA7 has I1 to I24"},
      {"Q1", LogoGeneration::Ba7, "V942.0", ""},
      {"Q16", LogoGeneration::Ba7, "V943.7", ""},
      {"Q17", LogoGeneration::Ba7, "", "a LOGO! 0BA7 has Q1 to Q16"},
      {"M1", LogoGeneration::Ba7, "V948.0", ""},
      {"M27", LogoGeneration::Ba7, "V951.2", ""},
      {"M28", LogoGeneration::Ba7, "", "M1 to M27"},
      {"AI1", LogoGeneration::Ba7, "VW926", ""},
      {"AI8", LogoGeneration::Ba7, "VW940", ""},
      {"AQ1", LogoGeneration::Ba7, "VW944", ""},
      {"AQ2", LogoGeneration::Ba7, "VW946", ""},
      {"AQ3", LogoGeneration::Ba7, "", "AQ1 to AQ2"},
      {"AM1", LogoGeneration::Ba7, "VW952", ""},
      {"AM16", LogoGeneration::Ba7, "VW982", ""},
      {"NI1", LogoGeneration::Ba7, "", "are a LOGO! 0BA8's"},
      {"NAQ1", LogoGeneration::Ba7, "", "are a LOGO! 0BA8's"},
      {"I1", LogoGeneration::Ba8, "V1024.0", ""},
      {"I24", LogoGeneration::Ba8, "V1026.7", ""},
      {"Q1", LogoGeneration::Ba8, "V1064.0", ""},
      {"Q20", LogoGeneration::Ba8, "V1066.3", ""},
      {"Q21", LogoGeneration::Ba8, "", "a LOGO! 0BA8 has Q1 to Q20"},
      {"M1", LogoGeneration::Ba8, "V1104.0", ""},
      {"M64", LogoGeneration::Ba8, "V1111.7", ""},
      {"AI1", LogoGeneration::Ba8, "VW1032", ""},
      {"AI8", LogoGeneration::Ba8, "VW1046", ""},
      {"AQ1", LogoGeneration::Ba8, "VW1072", ""},
      {"AQ8", LogoGeneration::Ba8, "VW1086", ""},
      {"AM1", LogoGeneration::Ba8, "VW1118", ""},
      {"AM64", LogoGeneration::Ba8, "VW1244", ""},
      {"NI1", LogoGeneration::Ba8, "V1246.0", ""},
      {"NI64", LogoGeneration::Ba8, "V1253.7", ""},
      {"NQ1", LogoGeneration::Ba8, "V1390.0", ""},
      {"NQ64", LogoGeneration::Ba8, "V1397.7", ""},
      {"NAI1", LogoGeneration::Ba8, "VW1262", ""},
      {"NAI32", LogoGeneration::Ba8, "VW1324", ""},
      {"NAQ1", LogoGeneration::Ba8, "VW1406", ""},
      {"NAQ16", LogoGeneration::Ba8, "VW1436", ""},
      {"NAQ17", LogoGeneration::Ba8, "", "NAQ1 to NAQ16"},
      {"I0", LogoGeneration::Ba8, "", "I1 to I24"},
      {"V10.3", LogoGeneration::Ba7, "V10.3", ""},
      {"VB0", LogoGeneration::Ba8, "VB0", ""},
      {"VB850", LogoGeneration::Ba8, "VB850", ""},
      {"VW849", LogoGeneration::Ba8, "VW849", ""},
      {"VD847", LogoGeneration::Ba8, "VD847", ""},
      {"VD848", LogoGeneration::Ba8, "", "VD goes up to VD847"},
      {"V851.0", LogoGeneration::Ba8, "", "V goes up to V850.7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " on " + LogoGenerationName(c.Generation));
    const std::optional<TypedAddress> typed = ParseLogoName(c.Name, c.Generation);
    ASSERT_TRUE(typed);
    ExpectProblem(typed->Meaning.Problem, c.Problem);
    if (*c.Problem == '\0') {
      EXPECT_EQ(LogoVAddress(*typed), c.Reads);
      EXPECT_EQ(typed->Address.Area, 'D');
      EXPECT_EQ(typed->Address.Db, 1);
    }
  }
  for (const char* none : {"E0.0", "MB12", "V10", "V10.8", "VX10", "IW4", "DB1.DBX0.0", "AI", "QB1"}) {
    SCOPED_TRACE(none);
    EXPECT_FALSE(ParseLogoName(none, LogoGeneration::Ba8));
  }
}

// Texts: a STRING's or WSTRING's lengths bound what is shown (never bytes
// past the string), Windows-1252 and UTF-16 as UTF-8, the PLC's control
// bytes escaped; the line's slips name the form to write.
TEST(TypedLine, Texts) {
  const struct {
    const char* Entry;
    std::vector<unsigned char> Bytes;
    const char* Shown;
    const char* Problem;  // part of the line's or the value's problem; "" none
  } cases[] = {
      {"DB5.DBB0: Batch;STRING[4]", {4, 2, 'O', 'K', 'x', 'x'}, "OK", ""},
      {"DB5.DBB0: Batch;STRING[4]", {4, 0, 'x', 'x', 'x', 'x'}, "", ""},
      {"DB5.DBB0: Batch;STRING[4]",
       {4, 4, 0x80, 'a', 0x0D, 0x0A},
       "\xE2\x82\xAC"
       "a\\x0D\\x0A",
       ""},
      {"DB5.DBB0: Batch;STRING[4]",
       {2, 3, 'a', 'b', 'c', 'd'},
       "",
       "not a STRING: its length 3 is above its maximum 2"},
      {"DB5.DBB0: Batch;STRING[4]",
       {9, 7, 'a', 'b', 'c', 'd'},
       "",
       "the STRING holds 7 characters, STRING[4] reads 4: write STRING[9]"},
      {"MB0: Name;WSTRING[2]", {0, 2, 0, 2, 0xD8, 0x3D, 0xDE, 0x00}, "\xF0\x9F\x98\x80", ""},  // a surrogate pair
      {"MB0: Name;WSTRING[2]", {0, 2, 0, 3, 0, 'a', 0, 'b'}, "", "not a WSTRING: its length 3 is above its maximum 2"},
      {"MB0: Letter;CHAR", {0xE4}, "\xC3\xA4", ""},
      {"MB0: Letter;WCHAR", {0x03, 0xA9}, "\xCE\xA9", ""},
      {"MB0: Batch;STRING[0]", {}, "", "STRING[0]: a STRING holds 1 to 254 characters"},
      {"MB0: Batch;STRING[255]", {}, "", "a STRING holds 1 to 254 characters"},
      {"MB0: Batch;WSTRING[16383]", {}, "", "a WSTRING holds 1 to 16382 characters"},
      {"MW0: Batch;STRING[4]", {}, "", "STRING[4] is written at the byte address of its first byte"},
      {"MB0: Batch;STRING[4] warning>3", {}, "", "a STRING[4] is a text: limits, ok=, scale= and counter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    const DecodedLine line = DecodeLine(c.Entry, c.Bytes);
    if (line.Meaning.Problem.empty()) {
      EXPECT_FALSE(line.Shown.IsNumber);
    }
    if (line.Problem.empty()) {
      EXPECT_EQ(line.Shown.Text, c.Shown);
    }
    ExpectProblem(line.Problem, c.Problem);
  }
}

// Without the key line, typed-looking lines stay passed over, as ever.
TEST_F(ProfileReader, TypedLinesNeedTheKeyLine) {
  const std::string lines = "* MW10: Counter\n* E0.3: Limit switch\n* EB1: byte\n* CPU: state\n";
  Read(lines);
  SortChannelTable(profile_.Table, kChannelSlots - 1);
  StripSortKeys(profile_.Table);
  ChannelList list = ChannelListOf(profile_);
  ASSERT_EQ(list.Channels.size(), 1u);
  EXPECT_EQ(list.Channels[0].Name, "EB1: byte");
  EXPECT_FALSE(HasMeaning(list.Channels[0].Meaning));
  // With it they are channels, in order by area and address, the CPU last.
  Read("SPS-Values.: Typed\n" + lines + "* M9.0: bit\n* MB9: its byte\n");
  SortChannelTable(profile_.Table, kChannelSlots - 1);
  StripSortKeys(profile_.Table);
  list = ChannelListOf(profile_);
  std::vector<std::string> names;
  for (const Channel& c : list.Channels) names.push_back(c.Name);
  EXPECT_EQ(names,
            (Lines{"E0.3: Limit switch", "EB1: byte", "MB9: its byte", "M9.0: bit", "MW10: Counter", "CPU: state"}));
}

// A typed data-block value whose name or comment mentions DBB is a typed
// channel like the others, never a byte line that the walk then drops; an
// untyped profile passes it over as ever.
TEST_F(ProfileReader, TypedDataBlockValueThatMentionsDbb) {
  const std::string lines =
      "* DB5.DBW20: Pressure DBB1;INT\n* DB5.DBD30: Flow;REAL copied from DBB30\n* DB5.DBX2.1: Valve DBB2\n"
      "* DB5.DBB4: Mode\n";
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "bytes");
    Read((typed ? "SPS-Values.: Typed\n" : "") + lines);
    SortChannelTable(profile_.Table, kChannelSlots - 1);
    StripSortKeys(profile_.Table);
    const ChannelList list = ChannelListOf(profile_);
    std::vector<std::string> names;
    for (const Channel& c : list.Channels) names.push_back(c.Name + " " + c.Meaning.TypeName);
    const Lines expected = typed ? Lines{"DB5.DBX2.1: Valve DBB2 BOOL", "DB5.DBB4: Mode BYTE",
                                         "DB5.DBW20: Pressure DBB1 INT", "DB5.DBD30: Flow REAL"}
                                 : Lines{"DB5.DBB4: Mode "};
    EXPECT_EQ(names, expected);
  }
}
