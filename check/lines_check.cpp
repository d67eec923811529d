// Every line of the profile: what it is, near misses, and the Lines section.

#include <cctype>
#include <cstdio>

#include "check/check_parts.h"
#include "common/text.h"
#include "import/symbol_import.h"

namespace tervalunx::checks {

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
  if (!address.empty()) address[0] = ProfileLetter(address[0]);
  return ParseTypedAddress(address) ? address : std::string();
}

// The meaning words of a typed profile's line as the sensor reads them,
// where a technician may mean otherwise: a unit written with blanks ends at
// the first one, the rest is comment.
void CheckMeaningWords(const std::string& at, const std::string& line, Report& report) {
  const std::optional<std::string> meaningWords = MeaningWordsOfEntry(Copy(line, 3, 999));
  if (!meaningWords) return;
  std::vector<std::string> words;
  std::string word;
  for (const char c : *meaningWords + " ") {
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
      (german == address && (typedProfile || ParseTypedAddress(german)->Meaning.Kind == ValueKind::Plain)))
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

std::vector<LineVerdict> CheckLines(const Invocation& run, const ProfileSettings& settings, KeyLines& keyLines,
                                    Report& report) {
  const bool typedProfile = settings.TypedValues;
  std::vector<LineVerdict> verdicts;
  std::size_t accepted = 0;
  std::string partlySelected;  // lines the selection word picks inside longer words
  ForEachProfileLine(run.ProfilePath, run.SelectionWord, [&](const std::string& line, BeyondCut beyond) {
    const std::string at = LineNumber(verdicts.size() + 1);
    LineVerdict verdict;
    if (const char* key = ProfileKeyOf(line)) {
      keyLines[key] = verdicts.size() + 1;
      verdict.Text = std::string("setting ") + Trim(key);
      verdicts.push_back(verdict);
      return;
    }
    const SymbolRule rule = FirstFailedSymbolRule(line, run.SelectionWord, run.AreaFilter, beyond);
    if (rule == SymbolRule::Accepted) {
      const std::string longer =
          run.SelectionWord == "All" ? std::string() : LongerWordAround(Copy(line, 1, 1001), run.SelectionWord);
      if (!longer.empty()) partlySelected += (partlySelected.empty() ? "" : ", ") + at + " (" + Quoted(longer) + ")";
      const bool taken = !TableFull(accepted);
      ++accepted;
      if (!taken) {
        verdict.Text = "channel line, not read: beyond the 1025 channels a run reads";
      } else {
        verdict.Text = "channel line: " + Copy(line, 3, 99);
        verdict.Entry = Copy(line, 3, 99);
        if (typedProfile) CheckMeaningWords(at, line, report);
      }
      verdicts.push_back(verdict);
      return;
    }
    if (rule == SymbolRule::NotASymbolLine) {
      verdict.Text = Trim(line).empty() ? "blank" : "comment";
      verdict.BlockLength = BlockLengthOfComment(line);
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
    if (typedProfile && TypedAddressIn(Copy(line, 3, 999), settings)) {
      if (IsSelected(line, run.SelectionWord, run.AreaFilter, beyond)) {
        verdict.Text = "typed channel line: " + Copy(line, 3, 99);
        CheckMeaningWords(at, line, report);
      } else {
        // Another sensor's line, as in a profile split over sensors by Slct= words.
        const bool otherArea = IsSelected(line, run.SelectionWord, "", beyond);
        verdict.Text = "typed channel line, not read: " +
                       PassedOverReason(run, otherArea ? SymbolRule::OtherArea : SymbolRule::NotSelected, line);
      }
      verdicts.push_back(verdict);
      return;
    }
    verdict.Text = "channel line, not read: " + PassedOverReason(run, rule, line);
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

// The Lines section, after the channels are known: the line a run stops at
// says so instead of "channel line".
void ReportLines(const std::vector<LineVerdict>& verdicts, const std::string& stop, Report& report) {
  report.Line("");
  report.Line("Lines");
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%5lu  ", static_cast<unsigned long>(i + 1));
    const LineVerdict& v = verdicts[i];
    const bool stops = !stop.empty() && !v.Entry.empty() && v.Entry == stop;
    report.Line(prefix + (stops ? "channel line, the run stops here: " + v.Entry : v.Text));
  }
}

}  // namespace tervalunx::checks
