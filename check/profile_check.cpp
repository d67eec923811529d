#include "check/profile_check.h"

#include <cctype>
#include <cstdio>

#include "common/failure.h"
#include "common/run_state.h"
#include "common/text.h"
#include "common/text_lines.h"
#include "plc/byte_read.h"
#include "plc/plc_connection.h"
#include "plc/read_plan.h"
#include "profile/channel_table.h"
#include "profile/profile_file.h"
#include "run/startup.h"

namespace tervalunx {

namespace {

// PRTG shows at most this many channels of one sensor.
constexpr std::size_t kPrtgChannels = 50;
// MessageStatistic writes at most this many.
constexpr std::size_t kMessageStatisticChannels = 10;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A key's name without its dots, colon and blank: "IP-Addr", "SPS-Rack".
std::string KeyName(const std::string& key) {
  std::string name;
  for (char c : key) {
    if (c != '.' && c != ':' && c != ' ') name += c;
  }
  return Upper(name);
}

const char* DialectName(OutputDialect dialect) {
  switch (dialect) {
    case OutputDialect::MessageStatistic:
      return "MessageStatistic";
    case OutputDialect::ConText:
      return "ConText";
    default:
      return "PrtgXml";
  }
}

std::string ConnectionTypeText(std::int16_t type) {
  const std::string name = ConnectionTypeName(type);
  return (name.empty() ? "other" : name) + " (" + std::to_string(type) + ")";
}

std::string TsapText(const std::string& text) {
  char number[32];
  const unsigned value = TsapNumber(text);
  std::snprintf(number, sizeof number, "0x%04X (%u)", value, value);
  return Quoted(text) + " = " + number;
}

class Report {
 public:
  void Line(const std::string& text) { text_ += text + "\n"; }
  void Warning(const std::string& text) { findings_ += "  warning: " + text + "\n", ++warnings_; }
  void Error(const std::string& text) { findings_ += "  error: " + text + "\n", ++errors_; }

  ProfileCheck Finish() {
    ProfileCheck check;
    check.report = text_ + "\nFindings\n" + (findings_.empty() ? "  none\n" : findings_);
    if (errors_ > 0) {
      check.report += "\nResult: a run would fail (" + std::to_string(errors_) + " error(s), " +
                      std::to_string(warnings_) + " warning(s))\n";
      check.status = 2;
    } else if (warnings_ > 0) {
      check.report += "\nResult: runs, with " + std::to_string(warnings_) + " warning(s)\n";
      check.status = 1;
    } else {
      check.report += "\nResult: clean\n";
    }
    return check;
  }

 private:
  std::string text_, findings_;
  int warnings_ = 0, errors_ = 0;
};

void CheckWords(const std::vector<std::string>& words, Report& report) {
  const RunState& run = CurrentRun();
  for (const std::string& word : words) {
    for (const char* area : {"Input", "Output", "Merkers", "DBase"}) {
      if (word == area) {
        report.Warning("the area word " + Quoted(word) + " needs its comma (" + Quoted(word + ",") +
                       "): without it no area is chosen");
      }
    }
  }
  if (run.SelectionWord.empty()) {
    report.Warning("no Slct= word: every symbol line is passed over (Slct=All selects all)");
  } else if (run.SelectionWord != "All" && Upper(run.SelectionWord) == "ALL") {
    report.Warning("Slct=" + run.SelectionWord + " is not Slct=All: only lines that contain " +
                   Quoted(run.SelectionWord) + " are selected");
  }
}

void CheckSettings(Report& report) {
  const ProfileSettings& s = CurrentRun().Settings;
  const bool logo = s.PlcType == "LOGO!";
  report.Line("Settings (values as read, between quotes)");
  // The settings a run cannot do without; rack and slot must be numbers.
  const struct {
    const char* key;
    const std::string& value;
    bool number;
  } required[] = {
      {"IP-Addr....: ", s.IpAddress, false}, {"SPS-Rack...: ", s.Rack, true}, {"SPS-Slot...: ", s.Slot, true}};
  for (const auto& field : required) {
    std::int32_t number = 0;
    const bool whole = field.number && ToWholeNumber(field.value, number);
    report.Line("  " + std::string(field.key) + Quoted(field.value) + (whole ? " = " + std::to_string(number) : ""));
    if (field.value.empty()) {
      report.Error(Trim(field.key) + " is missing or empty: the run reports error 1007 and reads nothing");
    } else if (field.number && !whole) {
      report.Error(Trim(field.key) + " " + Quoted(field.value) +
                   " is not a whole number (no blank after it): the run ends with exit status 1 and no document");
    }
  }
  report.Line("  SPS-Type...: " + Quoted(s.PlcType) + (logo ? " (LOGO! mode)" : " (rack and slot mode)"));
  if (logo) {
    report.Line("  SPS-Local..: " + TsapText(s.LocalTsap));
    report.Line("  SPS-Remote.: " + TsapText(s.RemoteTsap));
  } else {
    report.Line("  SPS-ConTyp.: " + ConnectionTypeText(s.ConnectionType));
  }
  report.Line("  SPS-Profile: " + Quoted(s.ProfileName));
  report.Line("  Description: " + Quoted(s.Description));
  report.Line(std::string("  SPS-Reads..: ") + (s.SingleReads ? "single (one request per byte)" : "batched"));
}

std::string PassedOverReason(SymbolRule rule, const std::string& line) {
  const RunState& run = CurrentRun();
  switch (rule) {
    case SymbolRule::BitAddress:
      return "a bit address (a digit right after the area letter); only bytes are read";
    case SymbolRule::NotSelected:
      return run.SelectionWord.empty() ? "no Slct= word selects it"
                                       : "the selection word " + Quoted(run.SelectionWord) + " does not occur in it";
    case SymbolRule::OtherArea:
      return "not in area " + run.AreaFilter + ", which the area word asks for";
    case SymbolRule::NoDataBlockNumber:
      return "no data block number after \"* DB\"";
    case SymbolRule::NotAnAreaLetter:
      return Quoted(Copy(line, 3, 1)) + " is not an area letter (E, A, M or D, upper case)";
    case SymbolRule::NoDbb:
      return "a data-block line without \"DBB\": only bytes (DBB) are read";
    default:
      return "not a byte address: the area letter must be followed by B";
  }
}

// Every line of the file: what it is, and near misses.
void CheckLines(const std::string& path, Report& report) {
  const RunState& run = CurrentRun();
  report.Line("");
  report.Line("Lines");
  std::size_t number = 0, accepted = 0;
  ForEachProfileLine(path, run.SelectionWord, [&](const std::string& line, BeyondCut beyond) {
    const std::string at = "line " + std::to_string(++number);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%5lu  ", static_cast<unsigned long>(number));
    if (const char* key = ProfileKeyOf(line)) {
      report.Line(prefix + std::string("key ") + Trim(key));
      return true;
    }
    const SymbolRule rule = FirstFailedSymbolRule(line, run.SelectionWord, run.AreaFilter, beyond);
    if (rule == SymbolRule::Accepted) {
      ++accepted;
      report.Line(
          prefix + std::string("symbol, accepted") +
          (accepted > kChannelSlots ? " but beyond the table's 1026 entries: passed over" : ": " + Copy(line, 3, 99)));
      return true;
    }
    if (rule == SymbolRule::NotASymbolLine) {
      report.Line(prefix + std::string(Trim(line).empty() ? "blank" : "comment"));
      const std::size_t colon = Pos(":", Copy(line, 1, 20));
      for (const char* key : kProfileKeys) {
        if (colon > 1 && KeyName(Copy(line, 1, static_cast<long long>(colon) - 1)) == KeyName(key)) {
          report.Warning(at + " looks like the key " + Quoted(key) +
                         " but is a comment: a key is exactly these 13 characters, the blank after the colon included");
        }
      }
      if (StartsWith(Trim(line), "*") && !StartsWith(line, "* ")) {
        report.Warning(at + " looks like a symbol line but is a comment: a symbol line begins with \"* \"");
      }
      return true;
    }
    report.Line(prefix + std::string("symbol, passed over: ") + PassedOverReason(rule, line));
    // The words choose lines on purpose; a line that fails a format rule was
    // most likely meant to be read.
    const SymbolRule format = rule == SymbolRule::NotSelected || rule == SymbolRule::OtherArea
                                  ? FirstFailedSymbolRule(line, "All", "")
                                  : rule;
    if (format != SymbolRule::Accepted) {
      report.Warning(at + " is passed over whatever the words: " + PassedOverReason(format, line));
    }
    const std::string letter = Copy(line, 3, 1);
    if (format == SymbolRule::NotAnAreaLetter && (letter == "e" || letter == "a" || letter == "m" || letter == "d")) {
      report.Warning(at + ": the area letter " + Quoted(letter) + " is lower case; write " + Quoted(Upper(letter)));
    }
    if (format == SymbolRule::NoDbb && (Contains(line, "DBX") || Contains(line, "DBW") || Contains(line, "DBD"))) {
      report.Warning(at + ": a data-block bit, word or double word (DBX, DBW, DBD); only bytes (DBB) are read");
    }
    if (rule == SymbolRule::NotSelected && !run.SelectionWord.empty() &&
        Contains(Upper(line), Upper(run.SelectionWord))) {
      report.Warning(at + ": the selection word " + Quoted(run.SelectionWord) +
                     " occurs only in another case; the word is compared case-sensitively");
    }
    return true;
  });
  if (accepted > kChannelSlots) {
    report.Warning(std::to_string(accepted) + " symbol lines accepted: the table holds 1026 and the run reads 1025");
  }
}

// The table as the sensor sorts, strips and walks it.
void CheckChannels(OutputDialect dialect, Report& report) {
  RunState& run = CurrentRun();
  report.Line("");
  report.Line("Channels, in the order the sensor reads them (byte offsets 0-based)");
  std::size_t channels = 0;
  const std::string stop = ForEachWalkStep(run.ChannelTable, [&](const WalkStep& step, std::int32_t db) {
    if (!step.Read) {
      report.Line("         passed over by the walk: " + Quoted(step.Entry) + " (" + step.AreaName +
                  " is not a byte area)");
      return;
    }
    ++channels;
    char line[64];
    std::snprintf(line, sizeof line, "%5lu  %s  DB %-6s byte %-8d  ", static_cast<unsigned long>(channels),
                  step.AreaName.c_str(), step.AreaName == "DB" ? std::to_string(db).c_str() : "-", step.ByteOffset);
    report.Line(line + ChannelNameOf(step.Entry, step.AreaName, db));
    if (step.ByteOffset < 0 || step.ByteOffset > kMaxS7ByteOffset) {
      report.Warning("channel " + std::to_string(channels) + ": byte offset " + std::to_string(step.ByteOffset) +
                     " cannot be read (0 to " + std::to_string(kMaxS7ByteOffset) + ")");
    }
  });
  if (!stop.empty()) {
    report.Error("entry " + Quoted(stop) +
                 " has no address the walk can read (no colon, a blank or another character before it): "
                 "the run stops there in the middle of its document, with exit status 1");
    return;
  }
  if (run.ChannelTable[kWalkedSlots] != kEmptySlot) {
    report.Warning("the table is full: its last entry " + Quoted(run.ChannelTable[kWalkedSlots]) + " is not read");
  }
  if (channels == 0) report.Warning("no channel is read");
  if (dialect == OutputDialect::PrtgXml && channels > kPrtgChannels) {
    report.Warning(std::to_string(channels) +
                   " channels: the monitoring server shows 50 per sensor; split the profile into several "
                   "sensors with Slct= words or area words");
  }
  if (dialect == OutputDialect::MessageStatistic && channels > kMessageStatisticChannels) {
    report.Warning(std::to_string(channels) + " channels: MessageStatistic writes the first 10 only");
  }
}

}  // namespace

ProfileCheck CheckProfile(const std::string& profilePath, const std::vector<std::string>& words) {
  Report report;
  ResetRunState();
  RunState& run = CurrentRun();
  std::vector<const char*> argv = {"tervalunx", profilePath.c_str()};
  for (const std::string& word : words) argv.push_back(word.c_str());
  run.ParameterLine = JoinParameterLine(static_cast<int>(argv.size()), argv.data());
  run.AreaFilter = AreaFilterOf(run.ParameterLine);
  run.SelectionWord = SelectionWordOf(run.ParameterLine);
  run.ProfilePath = profilePath;
  if (argv.size() > 6) report.Warning("more than five arguments: the sensor takes the first five");

  const std::size_t slash = profilePath.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : profilePath.substr(0, slash);
  const bool installed = IsInstallationDirectory(folder);
  const OutputDialect dialect = installed ? DeclaredDialect(folder) : OutputDialect::PrtgXml;

  report.Line("Profile " + profilePath);
  report.Line("Parameter line " + Quoted(run.ParameterLine) + ": selection word " + Quoted(run.SelectionWord) +
              ", area " + (run.AreaFilter.empty() ? std::string("all") : run.AreaFilter));
  report.Line(std::string("Dialect ") + DialectName(dialect) +
              (installed ? " (from Tervalunx.Dialect beside the profile)" : " (no Tervalunx.Dialect beside it)"));
  report.Line("");
  try {
    ReadProfile();
  } catch (const UnhandledFailure& failure) {
    report.Error(std::string("the profile cannot be read: ") + failure.what());
    return report.Finish();
  }
  CheckWords(words, report);
  CheckSettings(report);
  CheckLines(profilePath, report);
  SortChannelTable(run.ChannelTable, kChannelSlots - 1);
  StripSortKeys(run.ChannelTable);
  CheckChannels(dialect, report);
  return report.Finish();
}

std::string CheckUsage() {
  return "usage: tervalunx-check PROFILE [WORD]...\n"
         "\n"
         "Reads PROFILE with the sensor's own code and the words a monitoring server\n"
         "would pass (Slct=..., Input, Output, Merkers, DBase,) and reports the\n"
         "settings as read, what each line is (and why a symbol line is passed\n"
         "over), near misses, and the channels in the order the sensor reads them.\n"
         "It touches no PLC and no trace file.\n"
         "\n"
         "Exit status: 0 the profile runs clean, 1 warnings only, 2 a run would\n"
         "fail (error 1007, a rack or slot that is no number, an entry that stops\n"
         "the run), or the profile cannot be read.\n";
}

}  // namespace tervalunx
