#pragma once
// Data blocks from their own source: TIA Portal's "generate source from
// blocks" (.db, .udt) and STEP 7's AWL and SCL sources (.awl, .scl). A block
// with standard access is laid out as the CPU lays it out, and each
// elementary member becomes a symbol at its absolute address, named by its
// path (Tank[2].Level), so that the import's steps turn it into typed lines.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "import/import_steps.h"

namespace tervalunx::importing {

// A source text, UTF-8, and the file it came from (for the findings).
struct SourceText {
  std::string FileName;
  std::string Text;
};

// What the sources give: the symbols of every data block that can be laid
// out, the blocks passed over with the reason, and each block's length.
struct SourceBlocks {
  std::vector<Symbol> Symbols;
  std::vector<std::string> PassedOver;
  std::vector<std::pair<int, int>> Lengths;  // data block number, bytes
};

// Bounds on what a source may ask for: nesting of STRUCTs, arrays and user
// types, and the bytes a data block with standard access holds.
inline constexpr int kMaxSourceNesting = 24;
inline constexpr int kMaxBlockBytes = 65536;

// True when the text looks like a block source (its first word DATA_BLOCK,
// TYPE, FUNCTION_BLOCK, ... after comments and attributes).
bool LooksLikeBlockSource(const std::string& text);

// The user types a source names in quotes: as a member's type ("Tank" in
// `Left : "Tank";`), the files to look for beside it (Tank.udt), and those
// it defines (`TYPE "Tank"`); each once, in order. Used names that could
// leave the folder (a slash, a backslash, a leading point) are left out.
// Nothing when the text cannot be read.
struct UserTypeNames {
  std::vector<std::string> Used, Defined;
};
UserTypeNames UserTypesOf(const std::string& text);

// The data blocks of `sources` (user types may come from any of them; the
// blocks are taken from the last, the file imported), numbered by
// "DATA_BLOCK DB12" or, for a block named only by its name, by a symbol
// table's `numbers` (name, number) or else `dbNumber` (--db; 0 none), which
// numbers the first such block. The reason when no block can be laid out.
Result<SourceBlocks> ReadBlockSources(const std::vector<SourceText>& sources, int dbNumber,
                                      const std::map<std::string, int>& numbers = {});

}  // namespace tervalunx::importing
