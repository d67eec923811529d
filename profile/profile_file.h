#pragma once
// The profile: nine key lines fill ProfileSettings, selected symbol lines
// fill the ChannelTable (each entry led by its 10-character sort key).

#include <functional>
#include <string>

namespace tervalunx {

// Reads CurrentRun().ProfilePath with CurrentRun().SelectionWord and CurrentRun().AreaFilter.
// A file that cannot be opened or read is an UnhandledFailure.
void ReadProfile();

// The same over profile bytes held in memory.
void ReadProfileFromText(const std::string& bytes);

// What a line holds past the characters kept of it (kProfileLineChars): the
// words its rules look for anywhere in the whole line.
struct BeyondCut {
  bool selectionWord = false;  // the selection word occurs there (or straddles the cut)
  bool dbb = false;            // "DBB" occurs there
};

// The table entry for one symbol line, or "" when the line is rejected.
std::string SymbolEntry(const std::string& line, const std::string& selectionWord, const std::string& areaFilter,
                        BeyondCut beyond = {});

// The symbol-line rules in the order they are tested; a line is accepted when
// none fails.
enum class SymbolRule {
  Accepted,
  NotASymbolLine,     // does not begin with "* "
  BitAddress,         // a digit right after the area letter (E0.3)
  NotSelected,        // the selection word does not occur in the line
  OtherArea,          // another area than the area word asks for
  NoDataBlockNumber,  // "* DB" not followed by a digit
  NotAnAreaLetter,    // third character not E, A, M or D
  NoDbb,              // a data-block line without "DBB"
  NotAByte,           // fourth character not B (MW10, a word)
};
SymbolRule FirstFailedSymbolRule(const std::string& line, const std::string& selectionWord,
                                 const std::string& areaFilter, BeyondCut beyond = {});

// Reads the profile at a Windows-form path line by line, each cut to
// kProfileLineChars, with what lies beyond the cut for the symbol-line rules.
void ForEachProfileLine(const std::string& path, const std::string& selectionWord,
                        const std::function<void(const std::string&, BeyondCut)>& each);

// The ten keys, 13 characters each; the key a line begins with, or null.
constexpr const char* kProfileKeys[] = {
    "IP-Addr....: ", "SPS-Rack...: ", "SPS-Slot...: ", "SPS-Type...: ", "SPS-ConTyp.: ",
    "SPS-Local..: ", "SPS-Remote.: ", "SPS-Profile: ", "Description: ", "SPS-Reads..: "};
const char* ProfileKeyOf(const std::string& line);

}  // namespace tervalunx
