// STEP 7's symbol tables (SDF, SEQ, ASC) and TIA Portal's SDF as symbols.

#include "common/text.h"
#include "import/import_steps.h"

namespace tervalunx::importing {

// SDF: "symbol","address","type","comment", each field padded with blanks.
std::vector<Symbol> SdfSymbols(const std::string& text, std::vector<std::string>& notUnderstood) {
  std::vector<Symbol> symbols;
  for (const Record& r : DelimitedRecords(text, ',')) {
    if (r.Fields.size() < 2) {
      notUnderstood.push_back("line " + std::to_string(r.Line) + ": not \"symbol\",\"address\",\"type\",\"comment\"");
      continue;
    }
    symbols.push_back({r.Line, Trim(r.Fields[0]), Trim(r.Fields[1]), FieldAt(r.Fields, 2), FieldAt(r.Fields, 3)});
  }
  return symbols;
}

// TIA Portal's SDF: name, address, type, three HMI flags, comment, "", a flag.
std::vector<Symbol> TiaSdfSymbols(const std::string& text, std::vector<std::string>& notUnderstood) {
  std::vector<Symbol> symbols;
  for (const Record& r : DelimitedRecords(text, ',')) {
    if (r.Fields.size() != 9) {
      notUnderstood.push_back("line " + std::to_string(r.Line) + ": not the nine fields of TIA Portal's SDF");
      continue;
    }
    symbols.push_back({r.Line, Trim(r.Fields[0]), Trim(r.Fields[1]), Trim(r.Fields[2]), Trim(r.Fields[6])});
  }
  return symbols;
}

// SEQ: [TAB] address TAB symbol TAB comment; lines that begin with ";" are
// comments of the file.
std::vector<Symbol> SeqSymbols(const std::string& text, std::vector<std::string>& notUnderstood) {
  std::vector<Symbol> symbols;
  for (const auto& [number, line] : Lines(text)) {
    if (StartsWith(Trim(line), ";")) continue;
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (true) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(Trim(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at)));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (!fields.empty() && fields[0].empty()) fields.erase(fields.begin());
    if (fields.size() < 2 || fields[1].empty()) {
      notUnderstood.push_back("line " + std::to_string(number) + ": not address TAB symbol TAB comment");
      continue;
    }
    std::string comment = fields.size() > 2 ? fields[2] : "";
    if (StartsWith(comment, ";")) comment = Trim(comment.substr(1));
    symbols.push_back({number, fields[1], fields[0], "", comment});
  }
  return symbols;
}

// ASC: the record's length, a comma, then fixed columns: the symbol in 24
// characters, address and type in the next 22, the comment in the rest.
std::vector<Symbol> AscSymbols(const std::string& text, std::vector<std::string>& notUnderstood) {
  std::vector<Symbol> symbols;
  for (const auto& [number, line] : Lines(text)) {
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || !AllDigits(Trim(line.substr(0, comma)))) {
      notUnderstood.push_back("line " + std::to_string(number) + ": not a record length and a comma");
      continue;
    }
    const std::string record = line.substr(comma + 1);
    Symbol symbol;
    symbol.Line = number;
    symbol.Name = Trim(record.substr(0, 24));
    const std::string middle = record.size() > 24 ? record.substr(24, 22) : "";
    symbol.Comment = record.size() > 46 ? Trim(record.substr(46)) : "";
    // "Q       0.0 BOOL", "T 2 TIMER", "MW     20 INT": the operand, its
    // number, then the type.
    std::vector<std::string> words;
    for (std::size_t at = 0; at < middle.size();) {
      while (at < middle.size() && middle[at] == ' ') ++at;
      std::size_t end = at;
      while (end < middle.size() && middle[end] != ' ') ++end;
      if (end > at) words.push_back(middle.substr(at, end - at));
      at = end;
    }
    std::size_t taken = words.empty() ? 0 : 1;
    if (words.size() > 1 && std::isalpha(static_cast<unsigned char>(words[0].back())) &&
        std::isdigit(static_cast<unsigned char>(words[1][0]))) {
      taken = 2;
    }
    for (std::size_t i = 0; i < taken; ++i) symbol.Address += words[i];
    for (std::size_t i = taken; i < words.size(); ++i) symbol.Type += (i > taken ? " " : "") + words[i];
    if (symbol.Name.empty()) {
      notUnderstood.push_back("line " + std::to_string(number) + ": no symbol in the first 24 characters");
      continue;
    }
    symbols.push_back(symbol);
  }
  return symbols;
}

}  // namespace tervalunx::importing
