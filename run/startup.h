#pragma once
// Start-up: ParameterLine, OutputDialect and HomeDirectory, ProfilePath,
// AreaFilter, SelectionWord and the trace log.

#include <string>
#include <vector>

#include "common/run_state.h"

namespace tervalunx {

// The file in a folder that makes the folder an installation directory; its
// first line, trimmed, names the OutputDialect.
constexpr const char* kDialectFileName = "Tervalunx.Dialect";
constexpr const char* kPrtgPathFile = "C:\\Prtg_Path.Txt";

// Runs start-up on the command line. True when the run goes on with the
// profile; false when start-up has ended the run (its output is written).
bool RunStartup(int argc, const char* const* argv);

// True when `folder` (Windows form) holds the dialect file.
bool IsInstallationDirectory(const std::string& folder);
// The first line of the dialect file in `folder`, as read (a byte-order
// mark skipped, nothing trimmed).
std::string DialectLineOf(const std::string& folder);
// The dialect that the dialect file in `folder` declares.
OutputDialect DeclaredDialect(const std::string& folder);

// Settles run.Dialect and run.HomeDirectory from run.StartDirectory: the
// start folder when it is an installation directory, else the search
// through C:\Prtg_Path.Txt. "" when found, else the start-up error's text.
// Every folder tested as an installation directory is added to `lookedIn`.
std::string LocateHomeDirectory(RunState& run, std::vector<std::string>* lookedIn = nullptr);

// Joins arguments 1 to 5 as the ParameterLine does.
std::string JoinParameterLine(int argc, const char* const* argv);
// The AreaLetter chosen by the area words of a ParameterLine, or "".
std::string AreaFilterOf(const std::string& parameterLine);
// The word after the first "Slct=", up to a blank, at most 99 characters.
std::string SelectionWordOf(const std::string& parameterLine);

}  // namespace tervalunx
