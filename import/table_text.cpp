// The table as text: records and lines, the separator and the columns of
// a tag table, code pages, and fields made one line of profile text.

#include <algorithm>

#include "common/text.h"
#include "import/import_steps.h"

namespace tervalunx::importing {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A text for one line: no control characters, no ";" (it would end the
// channel's name).
std::string OneLine(const std::string& text, bool keepSemicolons) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 32 || byte == 127 ? ' ' : (!keepSemicolons && c == ';') ? ',' : c;
  }
  return Trim(out);
}

// At most `bytes` bytes of UTF-8 text, cut between characters, "..." where cut.
std::string CutTo(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  return (bytes > 3 ? LeadingBytes(text, bytes - 3) : std::string()) + "...";
}

std::vector<Record> DelimitedRecords(const std::string& text, char separator) {
  std::vector<Record> records;
  Record record;
  std::string field;
  bool quoted = false, fieldStarted = false;
  int line = 1;
  record.Line = 1;
  const auto addField = [&] {
    if (record.Fields.size() < kMaxFields) record.Fields.push_back(field);
  };
  const auto endRecord = [&] {
    addField();
    const bool blank = record.Fields.size() == 1 && Trim(record.Fields[0]).empty();
    if (!blank) records.push_back(record);
    record = Record();
    field.clear();
    fieldStarted = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else if (c != '\r') {
        field += c;
      }
      continue;
    }
    if (c == '"' && (!fieldStarted || Trim(field).empty())) {
      field.clear();
      quoted = fieldStarted = true;
    } else if (c == separator) {
      addField();
      field.clear();
      fieldStarted = false;
    } else if (c == '\n') {
      endRecord();
      record.Line = line;
      if (records.size() > kMaxTableRows) return records;
    } else if (c != '\r') {
      field += c;
      fieldStarted = true;
    }
  }
  if (fieldStarted || !record.Fields.empty()) endRecord();
  return records;
}

// The lines that hold more than blanks, with their numbers (from 1); at
// most one more than a table may have, so that the caller can refuse it.
std::vector<std::pair<int, std::string>> Lines(const std::string& text, std::size_t atMost) {
  std::vector<std::pair<int, std::string>> lines;
  std::size_t at = 0;
  int number = 1;
  while (at < text.size() && lines.size() < atMost) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Trim(line).empty()) lines.emplace_back(number, line);
    ++number;
    at = end + 1;
  }
  return lines;
}

// Tab, ";" or "," as the header line separates its fields (Excel writes ";"
// where the decimal separator is a comma).
char SeparatorOf(const std::string& header) {
  std::size_t best = 0;
  char separator = ',';
  for (const char candidate : {',', ';', '\t'}) {
    std::size_t count = 0;
    bool quoted = false;
    for (const char c : header) {
      if (c == '"') quoted = !quoted;
      if (!quoted && c == candidate) ++count;
    }
    if (count > best) best = count, separator = candidate;
  }
  return separator;
}

// TIA Portal's column names, English and German.
int ColumnOf(const std::vector<std::string>& header, std::initializer_list<const char*> names) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    for (const char* name : names) {
      if (Upper(Trim(header[i])) == Upper(name)) return static_cast<int>(i);
    }
  }
  return -1;
}

TagColumns TagColumnsOf(const std::vector<std::string>& header) {
  TagColumns c;
  c.Name = ColumnOf(header, {"Name"});
  c.Address = ColumnOf(header, {"Logical Address", "Logische Adresse", "Address", "Adresse"});
  c.Type = ColumnOf(header, {"Data Type", "Datentyp"});
  c.Comment = ColumnOf(header, {"Comment", "Kommentar"});
  return c;
}

std::string FieldAt(const std::vector<std::string>& fields, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < fields.size() ? Trim(fields[index]) : std::string();
}

std::string FirstLineOf(const std::string& text) {
  const auto lines = Lines(text, 1);
  return lines.empty() ? std::string() : lines[0].second;
}

// Text that is no UTF-8 and that, read as Windows-1252, shows letters that
// Western words seldom have: runs of À to ÿ (Cyrillic in 1251) or ¹ ³ ¿ œ
// inside words (Polish in 1250). A hint naming --encoding; "" when it reads
// as Western text.
std::string OtherCodePageHint(const std::string& text) {
  std::size_t run = 0, runs = 0, central = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    run = byte >= 0xC0 ? run + 1 : 0;
    if (run == 3) ++runs;
    const bool afterLetter = i > 0 && std::isalpha(static_cast<unsigned char>(text[i - 1]));
    if (afterLetter && (byte == 0xB9 || byte == 0xB3 || byte == 0xBF || byte == 0x9C || byte == 0x9F)) ++central;
  }
  if (runs > 0) {
    return "the text looks like Cyrillic (runs of letters from \"À\" to \"ÿ\" as Windows-1252 reads it): if names "
           "or comments look wrong, import again with --encoding 1251";
  }
  if (central > 0) {
    return "the text looks like a Central European language (\"¹\", \"³\", \"¿\" inside words as Windows-1252 "
           "reads it): if names or comments look wrong, import again with --encoding 1250";
  }
  return std::string();
}

// UTF-8 text with a few broken bytes (a name typed in another program,
// one byte of Windows-1252 pasted in): the lines that hold them, from 1.
// Nothing when the text is valid UTF-8, or when its broken bytes are as many
// as its letters beyond ASCII, as in Windows-1252 text.
std::optional<std::vector<int>> BrokenUtf8Lines(const std::string& text, bool markedUtf8) {
  std::size_t letters = 0, broken = 0;
  std::vector<int> lines;
  int line = 1;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8Length(text, at, code);
    if (length == 0) {
      ++broken;
      if (lines.empty() || lines.back() != line) lines.push_back(line);
      ++at;
      continue;
    }
    if (length > 1) ++letters;
    if (text[at] == '\n') ++line;
    at += length;
  }
  if (broken == 0 || (!markedUtf8 && letters <= broken)) return std::nullopt;
  return lines;
}

std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

// Columns are cut in the file's own bytes; the profile is UTF-8, and no
// field brings a line end or another control character into it.
void AsProfileText(ReadTable& table) {
  for (Symbol& symbol : table.Symbols) {
    for (std::string* field : {&symbol.Name, &symbol.Address, &symbol.Type, &symbol.Comment}) {
      *field = OneLine(FromCodePage(*field, table.CodePage), true);
    }
  }
}

}  // namespace tervalunx::importing
