#include "check/profile_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <map>

#include "check/plc_probe.h"
#include "check/symbol_import.h"
#include "common/failure.h"
#include "common/text.h"
#include "common/text_lines.h"
#include "common/version.h"
#include "platform/platform.h"
#include "plc/byte_read.h"
#include "plc/plc_connection.h"
#include "plc/read_plan.h"
#include "profile/channel_table.h"
#include "profile/profile_file.h"
#include "profile/typed_value.h"
#include "report/dialect.h"
#include "run/startup.h"

namespace tervalunx {

namespace {

// The monitoring server shows at most this many channels of one sensor.
constexpr std::size_t kPrtgChannels = 50;
// MessageStatistic writes at most this many.
constexpr std::size_t kMessageStatisticChannels = 10;

// A key's name without its dots, colon and blank, upper case: "IP-ADDR".
std::string KeyName(const std::string& key) {
  std::string name;
  for (char c : key) {
    if (c != '.' && c != ':' && c != ' ') name += c;
  }
  return Upper(name);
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

// A text as a person can read it back: a tab as <TAB>, other control bytes
// as \xHH, so that a proposed line holds nothing invisible.
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\t' ? std::string("<TAB>") : std::string(1, c);
  return EscapeControlBytes(shown);
}

// The value's first word: from its first character above the blank up to
// the next blank, control character or ";".
std::string FirstWordOf(const std::string& value) {
  std::size_t at = 0;
  while (at < value.size() && static_cast<unsigned char>(value[at]) <= 32) ++at;
  std::size_t end = at;
  while (end < value.size() && static_cast<unsigned char>(value[end]) > 32 && value[end] != ';') ++end;
  return value.substr(at, end - at);
}

// Why a value whose first word would do is not taken: the tab or the text
// after the word.
std::string WhyNotTaken(const std::string& value, const std::string& word) {
  if (Contains(value, "\t")) return "a tab stands in it (a value follows the key's colon and one blank)";
  const std::string rest = Trim(value.substr(value.find(word) + word.size()));
  if (!rest.empty())
    return "text follows it; a comment belongs on a line of its own (any line that begins with neither a key nor "
           "\"* \")";
  if (!value.empty() && static_cast<unsigned char>(value[0]) <= 32) return "a blank stands before it";
  return "a blank stands after it, and the sensor counts it";
}

// "hh.hh", the form the sensor reads, of a TSAP written otherwise (0x0100,
// 1.0, 0100); "" when it cannot be read as a TSAP at all.
std::string TsapFormOf(const std::string& text) {
  std::string t = Trim(text);
  if (StartsWith(Upper(t), "0X")) t = t.substr(2);
  if (StartsWith(t, "$")) t = t.substr(1);
  const auto hex = [](const std::string& part) {
    return !part.empty() && part.size() <= 2 &&
           std::all_of(part.begin(), part.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  };
  const auto two = [](const std::string& part) { return Upper(part.size() == 1 ? "0" + part : part); };
  const std::size_t separator = t.find_first_of(".: ");
  if (separator != std::string::npos) {
    const std::string high = t.substr(0, separator), low = t.substr(separator + 1);
    return hex(high) && hex(low) ? two(high) + "." + two(low) : "";
  }
  if (t.size() < 3 || t.size() > 4 ||
      !std::all_of(t.begin(), t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return "";
  t = std::string(4 - t.size(), '0') + t;
  return Upper(t.substr(0, 2)) + "." + Upper(t.substr(2));
}

// Addresses of the documentation ranges (RFC 5737), which no PLC has: the
// examples' placeholders.
bool IsDocumentationAddress(const std::string& address) {
  return StartsWith(address, "192.0.2.") || StartsWith(address, "198.51.100.") || StartsWith(address, "203.0.113.");
}

std::string LineNumber(std::size_t number) {
  return "line " + std::to_string(number);
}

// The first bytes of a file; a file that cannot be opened or read, or is no
// regular file, is an UnhandledFailure as for the sensor.
std::string FirstBytes(const std::string& path) {
  platform::File file = platform::OpenForReading(path);
  std::string bytes(512, '\0');
  bytes.resize(platform::ReadBytes(file, &bytes[0], bytes.size()));
  return bytes;
}

// UTF-16 ("Unicode" in Notepad): a byte-order mark, or text whose every
// other byte is NUL.
bool LooksLikeUtf16(const std::string& bytes) {
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return true;
  std::size_t pairs = bytes.size() / 2, nulPairs = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if ((bytes[i] == '\0') != (bytes[i + 1] == '\0')) ++nulPairs;
  }
  return pairs >= 8 && nulPairs * 10 >= pairs * 8;
}

// False when the sensor would end at start-up.
bool CheckInstallation(Invocation& run, Report& report) {
  report.Line("Installation");
  report.Line("  start folder " + Quoted(run.StartDirectory));
  std::vector<std::string> lookedIn;
  std::string error;
  try {
    error = LocateHomeDirectory(run, &lookedIn);
  } catch (const UnhandledFailure& failure) {
    report.Error(std::string(failure.what()) +
                 ": the sensor ends at once with exit status 1 and no output; make it a plain text file");
    return false;
  }
  if (error.empty() && run.HomeDirectory == run.StartDirectory) {
    const std::string line = DialectLineOf(run.HomeDirectory);
    report.Line("  " + std::string(kDialectFileName) + " found in the start folder, first line " + Quoted(line) +
                ": output " + DialectName(run.Dialect));
    const std::string word = Trim(line);
    if (std::find(std::begin(kDialectWords), std::end(kDialectWords), word) == std::end(kDialectWords)) {
      std::string fix = kDialectWords[0];
      for (const char* known : kDialectWords) {
        if (Upper(word) == Upper(known)) fix = known;
      }
      report.Warning(std::string(kDialectFileName) + " holds " + Quoted(word) +
                     ", which is none of PrtgXml, MessageStatistic, ConText (the case counts): the sensor writes "
                     "PrtgXml; write the line " +
                     Quoted(fix));
    }
    return true;
  }
  report.Line("  no " + std::string(kDialectFileName) +
              " in the start folder: the sensor writes PrtgXml and looks for its home through " + kPrtgPathFile +
              " (here " + platform::NativePath(kPrtgPathFile) + ")");
  for (std::size_t i = 1; i < lookedIn.size(); ++i) report.Line("  looked in " + Quoted(lookedIn[i]));
  const std::string hidden = run.StartDirectory + "\\" + kDialectFileName + ".txt";
  if (platform::FileExists(hidden)) {
    // Windows hides known extensions: "Tervalunx.Dialect" in Explorer may be a .txt file.
    report.Error("the start folder holds " + Quoted(std::string(kDialectFileName) + ".txt") + ", not " +
                 Quoted(kDialectFileName) + " (Windows hides the extension .txt): rename it to " +
                 Quoted(kDialectFileName) + ", in a command prompt: ren " + kDialectFileName + ".txt " +
                 kDialectFileName);
  }
  if (!error.empty()) {
    report.Error("the sensor prints " + Quoted(Trim(error)) + " and reads nothing. Start it in the folder that " +
                 "holds " + kDialectFileName + " (the sensor's folder; in the monitoring server that is the " +
                 "Custom Sensors\\ExeXml folder), or put " + kDialectFileName + " into the start folder");
    return false;
  }
  report.Line("  home folder " + Quoted(run.HomeDirectory) + " (" + kDialectFileName + " found there)");
  return true;
}

// Encoding and kind of the profile file, before it is read as the sensor reads it.
bool CheckProfileFile(const Invocation& run, Report& report) {
  report.Line("  profile " + Quoted(run.ProfilePath) + " (here " + platform::NativePath(run.ProfilePath) + ")");
  if (!platform::FileExists(run.ProfilePath)) {
    report.Error("the sensor prints " + Quoted("Error 1006: Profile " + run.ProfilePath + " missing...") +
                 ": no profile of that name in the home folder; check the name (the case counts on Linux) or copy "
                 "the profile there");
    return false;
  }
  std::string bytes;
  try {
    bytes = FirstBytes(run.ProfilePath);
  } catch (const UnhandledFailure& failure) {
    report.Error(std::string(failure.what()) +
                 ": the sensor ends at once with exit status 1 and no output; make the profile a plain text file");
    return false;
  }
  if (LooksLikeUtf16(bytes)) {
    report.Error(
        "the profile is saved as UTF-16 (Notepad calls it \"Unicode\"): the sensor sees no address and no "
        "channel line in it and reports error 1007. Save it as ANSI or UTF-8");
    return false;
  }
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    report.Line("  saved as UTF-8 with a byte-order mark: the sensor skips the mark");
  }
  return true;
}

void CheckWords(const Invocation& run, const std::vector<std::string>& words, Report& report) {
  report.Line("");
  report.Line("Command line " + Quoted(run.ParameterLine) + ": selection word " + Quoted(run.SelectionWord) +
              ", area " + (run.AreaFilter.empty() ? std::string("all") : run.AreaFilter));
  if (words.size() > 5) report.Warning("more than five arguments: the sensor takes the first five");
  for (const std::string& word : words) {
    for (const char* area : {"Input", "Output", "Merkers", "DBase"}) {
      if (word == area) {
        report.Warning("the area word " + Quoted(word) + " has no comma: the sensor reads every area; write " +
                       Quoted(word + ","));
      }
    }
  }
  std::vector<std::string> areaWords;
  for (const char* area : {" Input,", " Output,", " Merkers,", " DBase,"}) {
    if (Contains(run.ParameterLine, area)) areaWords.push_back(Trim(area));
  }
  if (areaWords.size() > 1) {
    std::string all;
    for (const std::string& w : areaWords) all += (all.empty() ? "" : " ") + w;
    report.Warning("several area words (" + all + "): only one area is read, " + Quoted(run.AreaFilter) +
                   " (DBase, over Merkers, over Output, over Input,); for several areas leave the area words out "
                   "and choose the lines with Slct=, or run one sensor per area");
  }
  if (Pos("Slct=", Copy(run.ParameterLine, static_cast<long long>(Pos("Slct=", run.ParameterLine)) + 5, 1LL << 30)) !=
      0) {
    report.Warning("several Slct= words: only the first counts, " + Quoted("Slct=" + run.SelectionWord) +
                   "; one sensor reads one selection, so give each its own parameters");
  }
  for (const std::string& word : words) {
    if (Upper(word.substr(0, 5)) == "HOST=" && word.compare(0, 5, "Host=") != 0 && run.Host.empty()) {
      report.Warning(Quoted(word) + ": the sensor takes only " + Quoted("Host=") +
                     " (the case counts) and reads the profile's address instead; write " +
                     Quoted("Host=" + word.substr(5)));
    }
  }
  if (run.SelectionWord.empty()) {
    report.Warning("no Slct= word: the sensor reads no channel; add " + Quoted("Slct=All") + " to the parameters");
  } else if (run.SelectionWord != "All" && Upper(run.SelectionWord) == "ALL") {
    report.Warning("Slct=" + run.SelectionWord + " is not Slct=All: only lines that contain " +
                   Quoted(run.SelectionWord) + " are read; write " + Quoted("Slct=All") + " for all of them");
  }
}

// Where each key's value came from: the line that set it last.
using KeyLines = std::map<std::string, std::size_t>;

// The word after Host= in the parameters, resolved once per check run.
struct HostWord {
  std::string host;     // "" none
  std::string address;  // what a run connects to; "" with `problem` set when it resolves to none
  std::string problem;
};

// `host`: the parameters' Host= word, used instead of the profile's address.
void CheckSettings(const ProfileSettings& s, const HostWord& hostWord, const KeyLines& keyLines, Report& report) {
  const std::string& host = hostWord.host;
  const bool logo = IsLogo(s);
  report.Line("");
  report.Line("Settings (values as read, between quotes)");
  const struct {
    const char* key;
    const std::string& value;
    bool number;
    const char* example;
  } required[] = {{"IP-Addr....: ", s.IpAddress, false, "192.168.0.1"},
                  {"SPS-Rack...: ", s.Rack, true, "0"},
                  {"SPS-Slot...: ", s.Slot, true, "2"}};
  const auto at = [&](const char* key) {
    const auto found = keyLines.find(key);
    return found == keyLines.end() ? std::string() : LineNumber(found->second) + ": ";
  };
  // The sensor's own rule says which are missing (error 1007).
  const std::vector<std::string> missing = MissingSettings(s, !host.empty());
  for (const auto& field : required) {
    std::int32_t number = 0;
    const auto valid = [&](const std::string& text) {
      return field.number ? ToWholeNumber(text, number) : ConnectionAddressOf(text) != kRejectedAddress;
    };
    const bool whole = field.number && ToWholeNumber(field.value, number);
    // The address as the sensor connects to it, where that differs from the text.
    const std::string address = field.number ? std::string() : ConnectionAddressOf(field.value);
    const bool rewritten = !address.empty() && address != kRejectedAddress && address != field.value;
    report.Line("  " + std::string(field.key) + Quoted(Shown(field.value)) +
                (whole ? " = " + std::to_string(number) : "") + (rewritten ? " = " + address : ""));
    if (!field.number && !host.empty()) {
      const std::string& problem = hostWord.problem;
      const std::string& used = hostWord.address;
      report.Line("  Host=" + host +
                  " in the parameters: " + (used.empty() ? std::string("no address") : "the run connects to " + used) +
                  " instead of the IP-Addr line");
      if (!problem.empty()) report.Error("the sensor reports " + Quoted("Unit Connection: " + problem));
      continue;
    }
    if (std::find(missing.begin(), missing.end(), field.key) != missing.end()) {
      report.Error("no " + Quoted(field.key) + " line with a value: the sensor prints error 1007 and reads " +
                   "nothing; add a line such as " + Quoted(std::string(field.key) + field.example) +
                   (field.number ? ""
                                 : ", or give the sensor " + Quoted("Host=%host") +
                                       " in the monitoring server's parameters (one profile for many machines)"));
      continue;
    }
    if (valid(field.value)) {
      if (!field.number && IsDocumentationAddress(address)) {
        report.Error(at(field.key) + "IP-Addr " + address +
                     " is the example's placeholder (a documentation address that no PLC has): write your PLC's "
                     "address, as " +
                     Quoted(std::string(field.key) + field.example));
      }
      continue;
    }
    const std::string dotted = field.number ? std::string(kRejectedAddress) : DottedDecimalOf(field.value);
    if (dotted != kRejectedAddress) {
      report.Error(at(field.key) + NotAHostProblem("IP-Addr " + Quoted(Shown(field.value)), dotted) + ", as " +
                   Quoted(std::string(field.key) + field.example) +
                   "; as written the sensor reports \"Unit Connection: SPS TCP : Invalid address\"");
      continue;
    }
    const std::string word = FirstWordOf(field.value);
    const std::string consequence =
        field.number ? "is not a whole number: the sensor ends with exit status 1 and no output"
                     : "is not an IPv4 address written as four numbers from 0 to 255 with points between them: the "
                       "sensor reports \"Unit Connection: SPS TCP : Invalid address\"";
    if (!word.empty() && valid(word)) {
      report.Error(at(field.key) + Trim(field.key) + " " + Quoted(Shown(field.value)) + " " + consequence + "; " +
                   WhyNotTaken(field.value, word) + "; write " + Quoted(std::string(field.key) + word));
    } else {
      report.Error(at(field.key) + Trim(field.key) + " " + Quoted(Shown(field.value)) + " " + consequence +
                   "; write it as " + Quoted(std::string(field.key) + field.example) +
                   (field.number ? "" : " with the PLC's address"));
    }
  }
  report.Line("  SPS-Type...: " + Quoted(s.PlcType) + (logo ? " (LOGO! mode)" : " (rack and slot mode)"));
  if (!logo && StartsWith(Upper(Trim(s.PlcType)), "LOGO")) {
    report.Warning(at("SPS-Type...: ") + "SPS-Type " + Quoted(s.PlcType) +
                   " is not exactly LOGO!: the sensor connects by rack and slot and ignores the TSAP lines; write " +
                   Quoted("SPS-Type...: LOGO!"));
  }
  std::int32_t slot = 0;
  if (!logo && (Contains(s.PlcType, "1200") || Contains(s.PlcType, "1500")) && ToWholeNumber(s.Slot, slot) &&
      slot > 1) {
    report.Warning(at("SPS-Slot...: ") + "an " + Trim(s.PlcType) + " answers at slot 1 (or 0), not at slot " +
                   std::to_string(slot) + "; write " + Quoted("SPS-Slot...: 1"));
  }
  if (logo) {
    report.Line("  SPS-Local..: " + TsapText(s.LocalTsap));
    report.Line("  SPS-Remote.: " + TsapText(s.RemoteTsap));
    const struct {
      const char* key;
      const std::string& value;
    } tsaps[] = {{"SPS-Local..: ", s.LocalTsap}, {"SPS-Remote.: ", s.RemoteTsap}};
    for (const auto& tsap : tsaps) {
      const std::string form = TsapFormOf(tsap.value);
      if (form == tsap.value) continue;
      char number[16];
      std::snprintf(number, sizeof number, "0x%04X", TsapNumber(tsap.value));
      // Another separator is read right (the third character is skipped).
      const bool readRight = !form.empty() && TsapNumber(form) == TsapNumber(tsap.value);
      const auto finding = readRight ? &Report::Warning : &Report::Error;
      (report.*
       finding)(at(tsap.key) + Trim(tsap.key) + " " + Quoted(Shown(tsap.value)) +
                " is not written hh.hh (two hexadecimal digits, a point, two more), the form the sensor reads: it "
                "reads " +
                number + "; write " + Quoted(std::string(tsap.key) + (form.empty() ? "01.00" : form)) +
                (form.empty() ? " with the module's TSAP" : ""));
    }
  } else {
    report.Line("  SPS-ConTyp.: " + ConnectionTypeText(s.ConnectionType));
    if (s.ConnectionType == 0) {
      report.Warning(at("SPS-ConTyp.: ") +
                     "the connection type's first letter is none of P, O, S (upper case): the sensor asks for "
                     "connection type 0, none of PG, OP and S7 Basic; write " +
                     Quoted("SPS-ConTyp.: PG"));
    }
    for (const char* key : {"SPS-Local..: ", "SPS-Remote.: "}) {
      if (keyLines.count(key) != 0) {
        report.Warning(at(key) + Trim(key) + " is ignored: TSAPs count only with " + Quoted("SPS-Type...: LOGO!"));
      }
    }
  }
  report.Line("  SPS-Profile: " + Quoted(s.ProfileName));
  report.Line("  Description: " + Quoted(s.Description));
  report.Line(std::string("  SPS-Reads..: ") + (s.SingleReads ? "single (one request per byte)" : "batched"));
}

std::string PassedOverReason(const Invocation& run, SymbolRule rule, const std::string& line) {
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

// A line that is no key but begins like one: the key it looks like, or null.
const char* NearKey(const std::string& line) {
  std::string name;
  for (char c : line) {
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-') break;
    name += c;
  }
  if (name.size() < 4) return nullptr;
  for (const char* key : kProfileKeys) {
    if (Upper(name) == KeyName(key)) return key;
  }
  return nullptr;
}

// The line to write for a near miss: the key, then the value that followed
// the name, its dots, colon and blanks.
std::string FixedKeyLine(const char* key, const std::string& line) {
  std::size_t at = 0;
  while (at < line.size() && (std::isalpha(static_cast<unsigned char>(line[at])) || line[at] == '-')) ++at;
  while (at < line.size() && (line[at] == '.' || line[at] == ':' || static_cast<unsigned char>(line[at]) <= 32)) ++at;
  return key + line.substr(at);
}

struct LineVerdict {
  std::string text;   // what the Lines section says of it
  std::string entry;  // the channel entry it gave (without its sort key); "" when none
};

// The word of `line` around the first occurrence of `word` when that occurs
// only inside longer words (a letter or digit next to it); "" when it stands
// alone somewhere.
std::string LongerWordAround(const std::string& line, const std::string& word) {
  const auto inWord = [&](std::size_t i) {
    return i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]));
  };
  std::string longer;
  for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
    const bool before = at > 0 && inWord(at - 1), after = inWord(at + word.size());
    if (!before && !after) return "";
    if (longer.empty()) {
      std::size_t from = at, to = at + word.size();
      while (from > 0 && inWord(from - 1)) --from;
      while (inWord(to)) ++to;
      longer = line.substr(from, to - from);
    }
  }
  return longer;
}

// Every line of the profile: what it is, and near misses.
// A typed address as a technician may write it otherwise: TIA's "%" before
// it, the English I and Q letters. The address to write, or "" when none.
std::string GermanTypedAddress(std::string address) {
  if (StartsWith(address, "%")) address = address.substr(1);
  if (!address.empty() && (address[0] == 'I' || address[0] == 'Q')) address[0] = address[0] == 'I' ? 'E' : 'A';
  return ParseTypedAddress(address) ? address : std::string();
}

// The meaning words of a typed profile's line as the sensor reads them,
// where a technician may mean otherwise: a unit written with blanks ends at
// the first one, the rest is comment.
void CheckMeaningWords(const std::string& at, const std::string& line, Report& report) {
  const std::string entry = Copy(line, 3, 999);
  const std::size_t semicolon = entry.find(';');
  if (semicolon == std::string::npos) return;
  std::vector<std::string> words;
  std::string word;
  for (const char c : entry.substr(semicolon + 1) + " ") {
    if (static_cast<unsigned char>(c) > 32) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  for (std::size_t i = 0; i + 1 < words.size() && IsMeaningWord(words[i]); ++i) {
    if (!StartsWith(words[i], "unit=") || IsMeaningWord(words[i + 1])) continue;
    std::string rest;
    for (std::size_t k = i + 1; k < words.size(); ++k) rest += (rest.empty() ? "" : " ") + words[k];
    report.Note(at + ": the unit ends at the blank: the sensor shows the unit " + Quoted(words[i].substr(5)) +
                " and takes " + Quoted(rest) + " as comment; a unit cannot hold a blank (join its words, as " +
                Quoted("unit=" + words[i].substr(5) + "_" + words[i + 1]) + ", if they belong to it)");
    return;
  }
}

// Near misses of typed lines, for a line the byte rules pass over; true when
// the line was named as one.
bool CheckTypedLine(const std::string& at, const std::string& line, bool typedProfile, Report& report) {
  const std::string entry = Copy(line, 3, 999);
  const std::size_t colon = entry.find(':');
  if (colon == std::string::npos) return false;
  const std::string address = entry.substr(0, colon);
  std::string compact;
  for (const char c : address) {
    if (static_cast<unsigned char>(c) > 32) compact += c;
  }
  if (typedProfile && compact != address && !GermanTypedAddress(compact).empty()) {
    report.Warning(at + ": the address " + Quoted(address) + " has a blank in it, so the sensor passes the line " +
                   "over; write " + Quoted("* " + GermanTypedAddress(compact) + entry.substr(colon)));
    return true;
  }
  const std::string german = GermanTypedAddress(address);
  // A byte as the sensor writes it is no typed line, whatever befell it.
  if (german.empty() ||
      (german == address && (typedProfile || ParseTypedAddress(german)->Value.Kind == ValueKind::Plain)))
    return false;
  if (german != address) {
    report.Warning(at + ": " + Quoted(address) + " is written as TIA Portal or in English; the sensor takes the " +
                   "German form (E inputs, A outputs, M flags, no %); write " +
                   Quoted("* " + german + entry.substr(colon)));
  } else {
    report.Warning(at + " names a bit, word, double word or the CPU state: the sensor reads it only in a profile " +
                   "with the line " + Quoted(std::string(kTypedValuesKey) + kTypedValuesWord) + "; add that line");
  }
  return true;
}

std::vector<LineVerdict> CheckLines(const Invocation& run, bool typedProfile, KeyLines& keyLines, Report& report) {
  std::vector<LineVerdict> verdicts;
  std::size_t accepted = 0;
  std::string partlySelected;  // lines the selection word picks inside longer words
  ForEachProfileLine(run.ProfilePath, run.SelectionWord, [&](const std::string& line, BeyondCut beyond) {
    const std::string at = LineNumber(verdicts.size() + 1);
    LineVerdict verdict;
    if (const char* key = ProfileKeyOf(line)) {
      keyLines[key] = verdicts.size() + 1;
      verdict.text = std::string("setting ") + Trim(key);
      verdicts.push_back(verdict);
      return;
    }
    const SymbolRule rule = FirstFailedSymbolRule(line, run.SelectionWord, run.AreaFilter, beyond);
    if (rule == SymbolRule::Accepted) {
      const std::string longer =
          run.SelectionWord == "All" ? std::string() : LongerWordAround(Copy(line, 1, 1001), run.SelectionWord);
      if (!longer.empty()) partlySelected += (partlySelected.empty() ? "" : ", ") + at + " (" + Quoted(longer) + ")";
      ++accepted;
      if (accepted > kChannelSlots) {
        verdict.text = "channel line, not read: beyond the 1025 channels a run reads";
      } else {
        verdict.text = "channel line: " + Copy(line, 3, 99);
        verdict.entry = Copy(line, 3, 99);
        if (typedProfile) CheckMeaningWords(at, line, report);
      }
      verdicts.push_back(verdict);
      return;
    }
    if (rule == SymbolRule::NotASymbolLine) {
      verdict.text = Trim(line).empty() ? "blank" : "comment";
      verdicts.push_back(verdict);
      if (const char* key = NearKey(line)) {
        const bool tab = Contains(Copy(line, 1, 14), "\t");
        report.Warning(at + " " + Quoted(Shown(Copy(line, 1, 40))) + " looks like the setting " + Trim(key) +
                       " but is not one (the name, dots to 12 characters, a colon and a blank" +
                       (tab ? "; a tab stands where the blank must be" : "") + "): the sensor ignores it; write " +
                       Quoted(FixedKeyLine(key, Copy(line, 1, 112))));
      } else if (StartsWith(Trim(line), "*") && !StartsWith(line, "* ")) {
        report.Warning(at + " looks like a channel line but the sensor ignores it: a channel line begins with " +
                       "an asterisk and one blank, " + Quoted("* " + Trim(Copy(Trim(line), 2, 120))));
      }
      return;
    }
    if (typedProfile && ParseTypedAddress(Copy(line, 3, 999).substr(0, Copy(line, 3, 999).find(':')))) {
      if (IsSelected(line, run.SelectionWord, run.AreaFilter, beyond)) {
        verdict.text = "typed channel line: " + Copy(line, 3, 99);
        CheckMeaningWords(at, line, report);
      } else {
        // Another sensor's line, as in a profile split over sensors by Slct= words.
        const bool otherArea = IsSelected(line, run.SelectionWord, "", beyond);
        verdict.text = "typed channel line, not read: " +
                       PassedOverReason(run, otherArea ? SymbolRule::OtherArea : SymbolRule::NotSelected, line);
      }
      verdicts.push_back(verdict);
      return;
    }
    verdict.text = "channel line, not read: " + PassedOverReason(run, rule, line);
    verdicts.push_back(verdict);
    const bool chosen = rule != SymbolRule::NotSelected && rule != SymbolRule::OtherArea;
    if (chosen && CheckTypedLine(at, line, typedProfile, report)) return;
    // The words choose lines on purpose; a line that fails a format rule was
    // most likely meant to be read.
    const SymbolRule format = rule == SymbolRule::NotSelected || rule == SymbolRule::OtherArea
                                  ? FirstFailedSymbolRule(line, "All", "")
                                  : rule;
    if (format != SymbolRule::Accepted) {
      report.Warning(at + " is never read, whatever the words: " + PassedOverReason(run, format, line));
    }
    const std::string letter = Copy(line, 3, 1);
    if (format == SymbolRule::NotAnAreaLetter && (letter == "e" || letter == "a" || letter == "m" || letter == "d")) {
      report.Warning(at + ": the area letter " + Quoted(letter) + " is lower case; write " +
                     Quoted("* " + Upper(Copy(line, 3, 2)) + Copy(line, 5, 120)));
    }
    if (format == SymbolRule::NotAnAreaLetter && (Upper(letter) == "I" || Upper(letter) == "Q") &&
        Upper(Copy(line, 4, 1)) == "B") {
      const std::string german = Upper(letter) == "I" ? "E" : "A";
      report.Warning(at + ": " + Quoted(Copy(line, 3, 2)) + " is the English " + (german == "E" ? "input" : "output") +
                     " byte; the sensor takes the German letters (E inputs, " + "A outputs, M flags); write " +
                     Quoted("* " + german + "B" + Copy(line, 5, 120)));
    }
    if (format == SymbolRule::NoDbb && (Contains(line, "DBX") || Contains(line, "DBW") || Contains(line, "DBD"))) {
      report.Warning(at + ": a data-block bit, word or double word (DBX, DBW, DBD); only bytes (DBB) are read");
    }
    if (rule == SymbolRule::NotSelected && !run.SelectionWord.empty() &&
        Contains(Upper(line), Upper(run.SelectionWord))) {
      report.Warning(at + ": the selection word " + Quoted(run.SelectionWord) +
                     " occurs only in another case; the sensor compares the case too");
    }
  });
  if (accepted > kChannelSlots) {
    report.Warning(std::to_string(accepted) + " channel lines: a run reads the first 1025; split the profile");
  }
  if (!partlySelected.empty()) {
    report.Warning("Slct=" + run.SelectionWord + " also selects lines in which " + Quoted(run.SelectionWord) +
                   " is only part of a longer word: " + partlySelected +
                   "; if they are not meant, give the lines a tag of their own after \";\" (such as \";" +
                   run.SelectionWord + ";\") and select that");
  }
  return verdicts;
}

// The channels of a profile's table as the sensor sorts and reads them.
ChannelList ChannelsOf(Profile& profile) {
  SortChannelTable(profile.Table, kChannelSlots - 1);
  StripSortKeys(profile.Table);
  return ChannelListOf(profile);
}

// What a typed channel's words give it, as the check explains it.
std::string MeaningText(const Meaning& v) {
  std::string text = v.TypeName;
  if (v.Kind == ValueKind::Bit) text += " bit " + std::to_string(v.Bit);
  if (v.Size > 0) text += ", " + std::to_string(v.Size) + (v.Size == 1 ? " byte" : " bytes");
  text += ", unit " + (v.Unit.empty() ? std::string("/xDec") : v.Unit);
  const auto number = [](double d) {
    char n[40];
    std::snprintf(n, sizeof n, "%.15g", d);
    return std::string(n);
  };
  if (v.Scaled)
    text += ", scale " + number(v.RawLow) + ".." + number(v.RawHigh) + " -> " + number(v.Low) + ".." + number(v.High);
  if (v.ErrorAbove) text += ", error above " + number(*v.ErrorAbove);
  if (v.WarningAbove) text += ", warning above " + number(*v.WarningAbove);
  if (v.WarningBelow) text += ", warning below " + number(*v.WarningBelow);
  if (v.ErrorBelow) text += ", error below " + number(*v.ErrorBelow);
  if (v.OkState >= 0) text += ", OK when " + std::to_string(v.OkState);
  if (v.Kind == ValueKind::CpuState) text += ", 1 RUN, 0 STOP, 2 other";
  return text;
}

// The line to write for a type too wide for its address (MW20;REAL -> MD20).
std::string FixOf(const Channel& c) {
  const Meaning& v = c.Value;
  const std::size_t needs = v.Problem.find(" needs a double word");
  if (needs == std::string::npos || c.Value.Kind == ValueKind::CpuState) return "";
  const std::string entry = c.Entry;
  const std::string rest = entry.substr(entry.find(':'));
  const std::string address =
      c.Address.Area == 'D' ? "DB" + std::to_string(c.Address.Db) + ".DBD" : std::string(1, c.Address.Area) + "D";
  return "; write " + Quoted("* " + address + std::to_string(c.Address.Offset) + rest);
}

void ReportChannels(const ChannelList& list, const ChannelSlots& table, OutputDialect dialect, Report& report) {
  const std::vector<Channel>& channels = list.Channels;
  const std::string& stop = list.StopEntry;
  report.Line("");
  report.Line("Channels, in the order the sensor reads them (byte offsets count from 0)");
  std::size_t number = 0;
  for (const Channel& c : channels) {
    ++number;
    char line[96];
    const std::string area = c.AreaName;
    std::snprintf(line, sizeof line, "%5lu  %s  DB %-6s byte %-8d  ", static_cast<unsigned long>(number), area.c_str(),
                  c.Address.Area == 'D' ? std::to_string(c.Address.Db).c_str() : "-", c.Address.Offset);
    report.Line(line + c.Name + (HasMeaning(c.Value) ? "  [" + MeaningText(c.Value) + "]" : ""));
    if (!c.Value.Problem.empty()) {
      report.Error("channel " + std::to_string(number) + " " + Quoted(c.Name) + ": " + c.Value.Problem +
                   ": the channel reports that as an error" + FixOf(c));
    }
    if (c.Address.Offset < 0 || c.Address.Offset > kMaxS7ByteOffset) {
      report.Error("channel " + std::to_string(number) + " " + Quoted(c.Name) + ": byte " +
                   std::to_string(c.Address.Offset) + " cannot be addressed (0 to " + std::to_string(kMaxS7ByteOffset) +
                   "): the channel reports an error");
    }
  }
  for (const std::string& entry : list.PassedOver) {
    report.Line("         not read: " + Quoted(entry) + " (not a byte area)");
  }
  std::map<std::string, int> names;
  for (const Channel& c : channels) ++names[c.Name];
  for (const auto& name : names) {
    if (name.second < 2) continue;
    report.Warning("the channel name " + Quoted(name.first) + " stands " + std::to_string(name.second) +
                   " times: the monitoring server keeps one channel per name, so the values mix in one graph; "
                   "give each line a name of its own");
  }
  if (!stop.empty()) {
    // Without a colon the address most likely ends at the first blank.
    const std::size_t blank = stop.find(' ');
    const std::string fix = !Contains(stop, ":") && blank != std::string::npos
                                ? Quoted("* " + stop.substr(0, blank) + ": " + Trim(stop.substr(blank)))
                                : Quoted("* MB12: name") + " or " + Quoted("* DB5.DBB20: name");
    report.Error("the channel line " + Quoted(stop) +
                 " has no byte address the sensor can read (no colon, or a blank or another character before it): "
                 "the run stops there in the middle of its output, with exit status 1; write it as " +
                 fix);
    return;
  }
  if (table[kWalkedSlots] != kEmptySlot) {
    report.Warning("more than 1025 channels: the last one, " + Quoted(table[kWalkedSlots]) +
                   ", is not read; split the profile");
  }
  if (channels.empty()) report.Warning("the run reads no channel");
  if (dialect == OutputDialect::PrtgXml && channels.size() > kPrtgChannels) {
    report.Warning(std::to_string(channels.size()) +
                   " channels: the monitoring server takes 50 per sensor; split them over several sensors with "
                   "Slct= words or area words");
  }
  if (dialect == OutputDialect::MessageStatistic && channels.size() > kMessageStatisticChannels) {
    std::string dropped;
    for (std::size_t i = kMessageStatisticChannels; i < channels.size(); ++i) {
      if (i == kMessageStatisticChannels + 5 && channels.size() > kMessageStatisticChannels + 6) {
        dropped += ", ... (" + std::to_string(channels.size() - i) + " more)";
        break;
      }
      dropped += (dropped.empty() ? "" : ", ") + Quoted(channels[i].Name);
    }
    const std::size_t sensors = (channels.size() + kMessageStatisticChannels - 1) / kMessageStatisticChannels;
    report.Warning(std::to_string(channels.size()) + " channels: MessageStatistic writes the first 10 only, so " +
                   dropped + " never show; split the lines over " + std::to_string(sensors) +
                   " sensors: give each group of 10 a tag of its own after \";\" (such as " +
                   Quoted("* " + channels[kMessageStatisticChannels].Name + ";Part2") + ") and run a sensor per tag (" +
                   Quoted("Slct=Part1") + ", " + Quoted("Slct=Part2") + (sensors > 2 ? ", ..." : "") + ")");
  }
}

// The Lines section, after the channels are known: the line a run stops at
// says so instead of "channel line".
void ReportLines(const std::vector<LineVerdict>& verdicts, const std::string& stop, Report& report) {
  report.Line("");
  report.Line("Lines");
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%5lu  ", static_cast<unsigned long>(i + 1));
    const LineVerdict& v = verdicts[i];
    const bool stops = !stop.empty() && !v.entry.empty() && v.entry == stop;
    report.Line(prefix + (stops ? "channel line, the run stops here: " + v.entry : v.text));
  }
}

// Channel names against an earlier profile read with the same words.
void CompareWith(const Invocation& run, const std::string& oldPath, const std::vector<Channel>& now, Report& report) {
  std::vector<Channel> before;
  try {
    Profile old = ReadProfile(oldPath, run.SelectionWord, run.AreaFilter);
    before = ChannelsOf(old).Channels;
  } catch (const UnhandledFailure& failure) {
    report.Error(std::string("the earlier profile cannot be read: ") + failure.what());
    return;
  }
  report.Line("");
  report.Line("Compared with " + oldPath);
  const auto named = [](const std::vector<Channel>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const Channel& c) { return c.Name == name; });
  };
  std::size_t changes = 0;
  for (const Channel& c : now) {
    if (named(before, c.Name)) continue;
    const auto old = std::find_if(before.begin(), before.end(),
                                  [&](const Channel& b) { return b.Address == c.Address && !named(now, b.Name); });
    ++changes;
    if (old != before.end()) {
      report.Line("  renamed: " + Quoted(old->Name) + " -> " + Quoted(c.Name));
      report.Warning("channel " + Quoted(old->Name) + " is now " + Quoted(c.Name) +
                     ": the monitoring server makes it a new channel, and its history stays with the old name");
    } else {
      report.Line("  gained: " + Quoted(c.Name) + " (the monitoring server adds a channel)");
    }
  }
  for (const Channel& b : before) {
    if (named(now, b.Name)) continue;
    const bool renamed = std::any_of(
        now.begin(), now.end(), [&](const Channel& c) { return c.Address == b.Address && !named(before, c.Name); });
    if (renamed) continue;
    ++changes;
    report.Line("  lost: " + Quoted(b.Name));
    report.Warning("channel " + Quoted(b.Name) +
                   " is no longer read: the monitoring server keeps it, without new values");
  }
  if (changes == 0) report.Line("  the same channel names");
}

void CheckTheProfile(const Invocation& run, const CheckOptions& options, Report& report) {
  const std::vector<std::string> words(
      options.arguments.size() > 1 ? options.arguments.begin() + 1 : options.arguments.end(), options.arguments.end());
  if (!CheckProfileFile(run, report)) return;
  CheckWords(run, words, report);
  KeyLines keyLines;
  std::vector<LineVerdict> verdicts;
  Profile profile;
  try {
    profile = ReadProfile(run.ProfilePath, run.SelectionWord, run.AreaFilter);
    verdicts = CheckLines(run, profile.Settings.TypedValues, keyLines, report);
  } catch (const UnhandledFailure& failure) {
    report.Error(std::string(failure.what()) + ": the sensor ends with exit status 1 and no output");
    return;
  }
  HostWord hostWord;
  hostWord.host = run.Host;
  if (!run.Host.empty()) hostWord.address = HostAddressOf(run.Host, hostWord.problem);
  CheckSettings(profile.Settings, hostWord, keyLines, report);
  const ChannelList channels = ChannelsOf(profile);
  ReportLines(verdicts, channels.StopEntry, report);
  ReportChannels(channels, profile.Table, run.Dialect, report);
  if (!options.againstProfile.empty()) CompareWith(run, options.againstProfile, channels.Channels, report);
  if (!options.probePlc) return;
  ProfileSettings settings = profile.Settings;
  if (!run.Host.empty()) settings.IpAddress = hostWord.address;
  std::int32_t rack = 0, slot = 0;
  if (settings.IpAddress.empty() || !ToWholeNumber(settings.Rack, rack) || !ToWholeNumber(settings.Slot, slot)) {
    report.Line("");
    report.Line("PLC: not probed, the settings above must be mended first");
    return;
  }
  report.PlcProbed();
  std::vector<ByteAddress> targets;
  // A value's last byte, so that the test read of its area covers it whole.
  for (const ReadRange& value : ValuesToReadAhead(channels)) {
    ByteAddress last = value.First;
    last.Offset += value.Length - 1;
    targets.push_back(last);
  }
  ProbePlc(settings, rack, slot, targets, channels.Channels, run.Traced, report);
}

}  // namespace

ProfileCheck RunCheck(const CheckOptions& options) {
  Report report;
  std::vector<const char*> argv = {"tervalunx"};
  for (const std::string& argument : options.arguments) argv.push_back(argument.c_str());
  Invocation run = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options.startDirectory);
  if (CheckInstallation(run, report)) CheckTheProfile(run, options, report);
  return report.Finish();
}

std::string CheckUsage() {
  return "usage: tervalunx-check [--plc] [--against OLD.Prf] PROFILE [WORD]...\n"
         "       tervalunx-check --import TABLE [--typed] [--address ADDRESS] [--encoding CODEPAGE]\n"
         "                       [--output NAME.Prf]\n"
         "\n"
         "Run it in the folder the sensor starts in, with the profile's name and the\n"
         "words the monitoring server passes (Slct=All, Input, ...). It finds the home\n"
         "folder as the sensor does (Tervalunx.Dialect in the start folder, else the\n"
         "search through C:\\Prtg_Path.Txt), reads the profile with the sensor's own\n"
         "code and reports the settings, what each line is, near misses with the\n"
         "line to write instead, and the channels in the order the sensor reads them.\n"
         "\n"
         "  --plc            also probe the PLC with the profile's settings: port 102,\n"
         "                   the connection (and which rack, slot or TSAPs work when\n"
         "                   it is refused), the PDU, what the CPU says of itself,\n"
         "                   one test read per area and data block, and the time one\n"
         "                   poll takes. Reads only, never writes; at most about 30 s.\n"
         "  --against OLD    the channel names gained, lost and renamed since the\n"
         "                   profile OLD (a path), read with the same words.\n"
         "  --import TABLE   write a profile from the PLC program's symbol table to\n"
         "                   standard output, what was read and what not to standard\n"
         "                   error. TABLE: STEP 7's export (.sdf, .seq, .asc) or a TIA\n"
         "                   Portal PLC tag table saved as CSV (, or ; or tab) or its\n"
         "                   own SDF; UTF-8, UTF-16 with its mark, or a code page.\n"
         "  --typed          with --import: bits, words and double words as typed\n"
         "                   lines (SPS-Values.: Typed); without it one line per byte.\n"
         "  --address ADDR   with --import: the PLC's address (else a placeholder).\n"
         "  --encoding CP    with --import: the table's code page, 1250, 1251, 1252,\n"
         "                   1253 or utf-8 (else UTF-8 when it is, or 1252).\n"
         "  --output FILE    with --import: write the profile to FILE, only when one\n"
         "                   results (an earlier FILE stays otherwise).\n"
         "  --help, --version\n"
         "\n"
         "It writes no trace file. Exit status: 0 clean, 1 warnings only, 2 a run\n"
         "would fail or a channel would report an error.\n";
}

int CheckMain(int argc, const char* const* argv) {
  CheckOptions options;
  ImportOptions importing;
  std::string output;  // --output: the profile's file; "" standard output
  int i = 1;
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h" || option == "/?") {
      std::fputs(CheckUsage().c_str(), stdout);
      return 0;
    }
    if (option == "--version") {
      std::printf("tervalunx-check %s (%s)\n", kProgramVersion, kProgramDate);
      return 0;
    }
    if (option == "--plc") {
      options.probePlc = true;
    } else if (option == "--import" && i + 1 < argc) {
      importing.path = argv[++i];
    } else if (option == "--typed") {
      importing.typed = true;
    } else if (option == "--address" && i + 1 < argc) {
      importing.address = argv[++i];
    } else if (option == "--encoding" && i + 1 < argc) {
      importing.encoding = argv[++i];
    } else if (option == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else if (option == "--against" && i + 1 < argc) {
      options.againstProfile = argv[++i];
    } else if (option == "--import" || option == "--address" || option == "--against" || option == "--encoding" ||
               option == "--output") {
      std::fprintf(stderr, "tervalunx-check: %s needs a value after it\n%s", option.c_str(), CheckUsage().c_str());
      return 2;
    } else if (option.rfind("--", 0) == 0) {
      std::fprintf(stderr, "tervalunx-check: unknown option %s\n%s", option.c_str(), CheckUsage().c_str());
      return 2;
    } else {
      break;
    }
  }
  if (!importing.path.empty() && i == argc) {
    const ImportResult imported = ImportSymbolFile(importing);
    std::fputs(imported.findings.c_str(), stderr);
    if (output.empty()) {
      std::fputs(imported.profile.c_str(), stdout);
      return std::fflush(stdout) == 0 ? imported.status : 2;
    }
    // Only a profile that results is written; an earlier one stays otherwise.
    if (imported.profile.empty()) {
      std::fprintf(stderr, "tervalunx-check: %s not written\n", output.c_str());
      return imported.status;
    }
    if (!platform::ReplaceFileWith(output, imported.profile)) {
      std::fprintf(stderr, "tervalunx-check: cannot write %s: check the folder and that no program holds the file\n",
                   output.c_str());
      return 2;
    }
    std::fprintf(stderr, "tervalunx-check: profile written to %s\n", output.c_str());
    return imported.status;
  }
  if (i >= argc || !importing.path.empty() || importing.typed || !importing.address.empty() ||
      !importing.encoding.empty() || !output.empty()) {
    std::fputs(CheckUsage().c_str(), stderr);
    return 2;
  }
  options.arguments.assign(argv + i, argv + argc);
  options.startDirectory = platform::CurrentDirectory();
  const ProfileCheck check = RunCheck(options);
  std::fputs(check.report.c_str(), stdout);
  return std::fflush(stdout) == 0 ? check.status : 2;
}

}  // namespace tervalunx
