// Channel lines from the classified symbols: named (cut, numbered, kept
// from meaning words), split over sensors, written as the profile's text.

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "common/text.h"
#include "import/import_steps.h"
#include "profile/typed_value.h"

namespace tervalunx::importing {

// A comment whose first word a typed profile would take for a meaning word
// is set off with "- ".
std::string CommentText(const std::string& comment, bool typed) {
  if (comment.empty() || !typed) return comment;
  ValueMeaning probe;
  ApplyMeaningWords(";" + comment, probe);
  return HasMeaning(probe) || !probe.Problem.empty() ? "- " + comment : comment;
}

std::string LineText(const ChannelLine& c, bool typed) {
  std::string after = c.Meaning;
  for (const std::string& part : {c.Tag, CommentText(c.Comment, typed)}) {
    if (!part.empty()) after += (after.empty() ? "" : " ") + part;
  }
  return "* " + c.Address + ": " + c.Name + (after.empty() ? "" : ";" + after);
}

std::vector<ChannelLine> TypedLines(const std::vector<Importable>& items) {
  std::vector<ChannelLine> lines;
  for (const Importable& item : items) {
    ChannelLine line;
    line.Location = item.Location;
    line.Address = ProfileAddress(item.Location);
    line.Name = OneLine(item.Row->Name);
    line.Meaning = item.TypeWord;
    if (!item.Unit.empty()) line.Meaning += " unit=" + item.Unit;
    line.Comment = item.Row->Comment;
    lines.push_back(line);
  }
  return lines;
}

// One line per byte, naming the symbols it holds ("Start (bit 0), Counter
// (byte 1 of 2)").
std::vector<ChannelLine> ByteLines(const std::vector<Importable>& items) {
  std::map<std::tuple<int, std::int32_t, std::int32_t>, ChannelLine> bytes;
  for (const Importable& item : items) {
    const int size = std::max(item.Location.Size, 1);
    for (int k = 0; k < size; ++k) {
      Place place = item.Location;
      place.Offset += k;
      place.Bit = -1;
      place.Size = 1;
      if (place.Offset > kMaxProgramByteOffset) break;
      ChannelLine& line = bytes[{std::get<0>(OrderOf(place)), place.Db, place.Offset}];
      line.Location = place;
      line.Address = ByteLineAddress(item.Location, place.Offset);
      std::string part = OneLine(item.Row->Name);
      if (item.Location.Bit >= 0) part += " (bit " + std::to_string(item.Location.Bit) + ")";
      if (size > 1) part += " (byte " + std::to_string(k + 1) + " of " + std::to_string(size) + ")";
      // Thousands of symbols on one byte would otherwise gather without end.
      if (line.Name.size() <= kMaxGathered) line.Name += (line.Name.empty() ? "" : ", ") + part;
      const std::string& comment = item.Row->Comment;
      if (!comment.empty() && line.Comment.size() <= kMaxGathered && line.Comment.find(comment) == std::string::npos) {
        line.Comment += (line.Comment.empty() ? "" : " / ") + comment;
      }
    }
  }
  std::vector<ChannelLine> lines;
  for (auto& entry : bytes) lines.push_back(std::move(entry.second));
  return lines;
}

// The sensors' tags: the same width for each, so that none is part of
// another, and a stem no line holds already.
std::string TagStem(const std::vector<ChannelLine>& lines) {
  for (const char* stem : {"Sensor", "Group", "Part", "TvxGroup"}) {
    const bool used = std::any_of(lines.begin(), lines.end(), [&](const ChannelLine& c) {
      return (c.Address + c.Name + c.Comment).find(stem) != std::string::npos;
    });
    if (!used) return stem;
  }
  return "TvxGroupOf";
}

// The group's number in `width` digits at least: tags of one width are
// never part of one another (Sensor10 would select Sensor100).
std::string Numbered(std::size_t n, std::size_t width) {
  const std::string digits = std::to_string(n);
  return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

// A typed line's name whose last words a typed profile reads as meaning
// words ("Speed INT", "Tank unit=bar": blanks are allowed in TIA's names)
// keeps them in parentheses, joined, as one word that is none: "Speed
// (INT)", "Oven (REAL_unit=C)".
std::string NameThatReads(const std::string& address, const std::string& name) {
  if (MeaningWordsInTheName("* " + address + ": " + name).empty()) return name;
  const std::size_t cut = NameBeforeMeaningWords(name);
  std::string words = Trim(name.substr(cut));
  for (char& c : words) {
    if (c == ' ') c = '_';
  }
  return Trim(name.substr(0, cut)) + " (" + words + ")";
}

// Step 3: names cut to fit a channel line and numbered to stay unique; the
// names changed, for the findings.
void NameLines(std::vector<ChannelLine>& lines, bool typed, std::vector<std::string>& cut,
               std::vector<std::string>& renamed, std::vector<std::string>& reworded) {
  std::set<std::string> names;
  // The number each repeated "address: name" tries next, so that thousands
  // of repeats are numbered in one pass each, not from 2 every time.
  std::map<std::string, int> nextNumber;
  for (ChannelLine& line : lines) {
    if (line.Name.empty()) line.Name = line.Address;
    const std::size_t fixed = line.Address.size() + 2 + (line.Meaning.empty() ? 0 : 1 + line.Meaning.size());
    std::string whole = line.Name;
    if (typed) {
      const std::string readable = NameThatReads(line.Address, whole);
      if (readable != whole)
        reworded.push_back(line.Address + ": " + whole + "\" as \"" + line.Address + ": " + readable);
      whole = readable;
    }
    line.Name = CutTo(whole, kEntryBytes - fixed);
    if (line.Name != whole) cut.push_back(line.Address + ": " + whole);
    if (names.insert(line.Address + ": " + line.Name).second) continue;
    renamed.push_back(line.Address + ": " + whole);
    for (int& n = nextNumber.try_emplace(line.Address + ": " + whole, 2).first->second;; ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      line.Name = CutTo(whole, kEntryBytes - fixed - suffix.size()) + suffix;
      if (names.insert(line.Address + ": " + line.Name).second) break;
    }
  }
}

// Step 4: more than a sensor's channels get one tag per group of them, all
// of one width; the groups as the findings list them ("" for one sensor).
std::string SplitIntoSensors(std::vector<ChannelLine>& lines) {
  const std::size_t sensors = (lines.size() + kChannelsPerSensor - 1) / kChannelsPerSensor;
  std::string splitText;
  if (sensors <= 1) return splitText;
  const std::string stem = TagStem(lines);
  const std::size_t width = std::max<std::size_t>(2, std::to_string(sensors).size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].Tag = stem + Numbered(i / kChannelsPerSensor + 1, width);
  }
  for (std::size_t s = 0; s < sensors; ++s) {
    const std::size_t first = s * kChannelsPerSensor;
    const std::size_t last = std::min(lines.size(), first + kChannelsPerSensor) - 1;
    splitText += "    Slct=" + lines[first].Tag + ": " + std::to_string(last - first + 1) + " channels, " +
                 lines[first].Address + " to " + lines[last].Address + "\n";
  }
  return splitText;
}

// Step 5: the profile's text, CR LF.
std::string ProfileText(const std::string& fileName, const ReadTable& table, const std::vector<ChannelLine>& lines,
                        const std::vector<NotRead>& notRead, const ImportOptions& options) {
  const std::string shownName = fileName.substr(fileName.find_last_of("/\\") + 1);
  // TIA Portal's exports: its tag tables and its block sources (.db).
  const std::string suffix = Upper(shownName.substr(std::min(shownName.size(), shownName.find_last_of('.') + 1)));
  const bool tagTable = table.Kind == TableKind::TagCsv || table.Kind == TableKind::TiaSdf ||
                        table.Kind == TableKind::TagXlsx ||
                        (table.Kind == TableKind::BlockSource && shownName.find('.') != std::string::npos &&
                         (suffix == "DB" || suffix == "UDT"));
  std::string p;
  const auto add = [&p](const std::string& line) { p += line + "\r\n"; };
  add("; Written by tervalunx-check --import from " + OneLine(AsUtf8(shownName), true) + ", " + KindName(table.Kind) +
      ": " + std::to_string(table.Symbols.size()) + " symbols, " + std::to_string(lines.size()) + " channel lines.");
  if (options.Address.empty()) {
    add("; Write the PLC's address in the IP-Addr line (" + std::string(kPlaceholderAddress) +
        " is a placeholder), or delete that line and give the sensor Host=%host in its parameters.");
  }
  add(tagTable ? "; An S7-1200 or S7-1500 answers at rack 0, slot 1 and must allow PUT/GET access; an S7-300 at "
                 "slot 2."
               : "; An S7-300 answers at rack 0, slot 2; an S7-400 at its CPU's slot (tervalunx-check --plc finds "
                 "it).");
  add("IP-Addr....: " + (options.Address.empty() ? std::string(kPlaceholderAddress) : options.Address));
  add("SPS-Rack...: 0");
  add(std::string("SPS-Slot...: ") + (tagTable ? "1" : "2"));
  add(std::string("SPS-Type...: ") + (tagTable ? "S7-1500" : "S7-300"));
  add("Description: " + OneLine(CutTo(AsUtf8(Basename(fileName)), kEntryBytes)));
  if (options.Typed) add(std::string(kTypedValuesKey) + kTypedValuesWord);
  for (const auto& block : table.BlockLengths) add(BlockLengthComment(block.first, block.second));
  if (!lines.empty() && !lines.front().Tag.empty()) {
    add("; More than " + std::to_string(kChannelsPerSensor) +
        " channels: one sensor per tag, each with its own Slct= word (Slct=" + lines.front().Tag +
        " to Slct=" + lines.back().Tag + ").");
  }
  add("");
  for (const ChannelLine& line : lines) add(LineText(line, options.Typed));
  if (!notRead.empty()) {
    add("");
    add("; Symbols the sensor cannot read, listed here and not imported:");
    for (const NotRead& n : notRead) {
      const Symbol& s = *n.Row;
      const std::string where = Trim(s.Address + " " + s.Type);
      add("; " + s.Name + (where.empty() ? "" : " (" + where + ")") + ": " + n.Why);
    }
  }
  return p;
}

}  // namespace tervalunx::importing
