#pragma once
// The profile: nine key lines fill ProfileSettings, selected symbol lines
// fill the ChannelTable (each entry led by its 10-character sort key).

#include <string>

namespace tervalunx {

// Reads CurrentRun().ProfilePath with CurrentRun().SelectionWord and CurrentRun().AreaFilter.
// A file that cannot be opened or read is an UnhandledFailure.
void ReadProfile();

// The same over profile bytes held in memory.
void ReadProfileFromText(const std::string& bytes);

// The table entry for one symbol line, or "" when the line is rejected.
std::string SymbolEntry(const std::string& line, const std::string& selectionWord, const std::string& areaFilter);

}  // namespace tervalunx
