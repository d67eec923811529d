#pragma once
// Start-up: what the command line and the installation say of the run, as
// one value that the sensor and the check get from the same code.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "report/dialect.h"

namespace tervalunx {

// The file in a folder that makes the folder an installation directory; its
// first line, trimmed, names the OutputDialect.
constexpr const char* kDialectFileName = "Tervalunx.Dialect";
constexpr const char* kPrtgPathFile = "C:\\Prtg_Path.Txt";

// What start-up settles before the profile is read.
struct Invocation {
  std::string StartDirectory;       // current directory at start, as the OS reports it
  std::string ProfileArgument;      // command-line argument 1 unchanged; "" when missing
  std::string ParameterLine;        // arguments 1-5 joined by a blank, trimmed after each join
  std::string AreaFilter;           // "" (no filter) or one AreaLetter E, A, M, D
  std::string SelectionWord;        // word after "Slct=", at most 99 characters; "" selects nothing
  bool Traced = false;              // the ParameterLine holds "Profiler.Prf"
  std::optional<std::string> Host;  // word after "Host=": the PLC's address (or name) instead of the profile's
  OutputDialect Dialect = OutputDialect::PrtgXml;  // settled with the home directory
  std::string HomeDirectory;                       // Windows-form folder of profiles and trace; "" until found
  std::string ProfilePath;                         // HomeDirectory + "\" + ProfileArgument, once the home is found
};

// The words of the command line (arguments 1 to 5 of argv), with the start
// folder; home, dialect and profile path are not looked for yet.
Invocation ParseCommandLine(int argc, const char* const* argv, const std::string& startDirectory);

// Settles the dialect, the home directory and the profile path of
// `invocation` from its start folder: the start folder when it is an
// installation directory, else the search through C:\Prtg_Path.Txt; the
// start-up error's text when neither gives one. Every folder tested as an
// installation directory is added to `lookedIn`.
Outcome LocateHomeDirectory(Invocation& invocation, std::vector<std::string>* lookedIn = nullptr);

// Why start-up ends the run before its profile is read: a start-up error,
// or the trace file wanted cannot be created.
struct StartupFailure {
  bool TraceFile = false;
  std::string Message;  // the start-up error; "" for the trace file
};

// What start-up settles: the invocation (its dialect too, in which a
// failure is written) and, when the run ends here, why. The trace file is
// opened when the run goes on.
struct Startup {
  Invocation Run;
  std::optional<StartupFailure> Failure;
};
Startup RunStartup(int argc, const char* const* argv);

// True when `folder` (Windows form) holds the dialect file.
bool IsInstallationDirectory(const std::string& folder);
// The first line of the dialect file in `folder`, as read (a byte-order
// mark skipped, nothing trimmed).
std::string DialectLineOf(const std::string& folder);

// Joins arguments 1 to 5 as the ParameterLine does.
std::string JoinParameterLine(int argc, const char* const* argv);
// The AreaLetter chosen by the area words of a ParameterLine, or "".
std::string AreaFilterOf(const std::string& parameterLine);
// The word after the first "Slct=", up to a blank, at most 99 characters.
std::string SelectionWordOf(const std::string& parameterLine);
// The word after the first "Host=", the same way but whole, however long;
// "" when nothing follows it (a monitoring server's host without an
// address), nothing without "Host=".
std::optional<std::string> HostWordOf(const std::string& parameterLine);

}  // namespace tervalunx
