#pragma once
// tervalunx-check --import: a profile written from the PLC program's symbol
// table, so that nobody types the channel lines by hand. Reads STEP 7's
// exports (.SDF, .SEQ, .ASC), TIA Portal's PLC tag table saved as CSV or
// exported as a workbook, and the sources of data blocks (.db, .udt, .awl,
// .scl); every symbol becomes a channel line or a comment line saying why it
// cannot be one.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tervalunx {

struct ImportOptions {
  std::string Path;      // the exported symbol table, as the OS takes it
  bool Typed = false;    // --typed: bits, words and double words as typed lines
  std::string Address;   // --address: the PLC's address; "" writes a placeholder
  std::string Encoding;  // --encoding: the code page of a text table ("1251", "utf-8", ...); "" guesses
  std::string Output;    // --output: the profile's file (the caller writes it); "" standard output
  int Db = 0;            // --db: the number of a data block its source names only by its name; 0 none
  // More block sources given after the first (user types); ImportSymbolFile
  // reads OtherPaths into OtherSources (file name, bytes).
  std::vector<std::string> OtherPaths;
  std::vector<std::pair<std::string, std::string>> OtherSources;
};

struct ImportResult {
  std::string Profile;   // the profile's text (standard output); "" when nothing could be read
  std::string Findings;  // what was read and what not, for a person (standard error)
  int Status = 0;        // 0 every symbol imported, 1 some listed as not read, 2 no profile
};

// The profile's comment line that keeps a data block's length as its source
// lays it out, written by the import and read back by the check's --plc;
// and that line read back (nothing for any other line).
std::string BlockLengthComment(int db, int bytes);
std::optional<std::pair<int, int>> BlockLengthOfComment(const std::string& line);

// The import of a table already read; `fileName` gives its kind by its
// extension and the profile's description.
ImportResult ImportSymbolTable(const std::string& fileName, const std::string& content, const ImportOptions& options);

// Reads options.path and imports it.
ImportResult ImportSymbolFile(const ImportOptions& options);

}  // namespace tervalunx
