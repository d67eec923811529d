#include "run/startup.h"

#include "common/text.h"
#include "common/text_lines.h"
#include "platform/file_lines.h"
#include "platform/platform.h"
#include "plc/plc_connection.h"
#include "report/trace_log.h"

namespace tervalunx {

bool IsInstallationDirectory(const std::string& folder) {
  return platform::FileExists(folder + "\\" + kDialectFileName);
}

std::string DialectLineOf(const std::string& folder) {
  std::string first;
  platform::ForEachFileLine(folder + "\\" + kDialectFileName, kPathLineChars, [&](const std::string& line) {
    first = line;
    return false;  // only the first line counts
  });
  return first;
}

Outcome LocateHomeDirectory(Invocation& run, std::vector<std::string>* lookedIn) {
  const auto tested = [&](const std::string& folder) {
    if (lookedIn != nullptr) lookedIn->push_back(folder);
    return IsInstallationDirectory(folder);
  };
  if (tested(run.StartDirectory)) {
    run.HomeDirectory = run.StartDirectory;
    run.ProfilePath = run.HomeDirectory + "\\" + run.ProfileArgument;
    run.Dialect = DialectOfWord(Trim(DialectLineOf(run.StartDirectory)));
    return Done{};
  }
  run.Dialect = OutputDialect::PrtgXml;
  run.HomeDirectory.clear();
  if (!platform::FileExists(kPrtgPathFile)) return Outcome::Failure("Error 1002: File \"C:\\Prtg_Path.Txt\" not found");
  std::string base;
  platform::ForEachFileLine(kPrtgPathFile, kPathLineChars, [&](const std::string& line) {
    base = line;
    return true;
  });
  if (!Contains(base, ":")) return Outcome::Failure("Error 1003: Invalid Path within Prtg_Path.Txt found");
  if (base.back() != '\\') base += '\\';
  static const char* const kCandidates[] = {
      "PRTG Network Monitor\\Custom Sensors\\ExeXml",
      "Custom Sensors\\ExeXml",
      "Programme\\PRTG Network Monitor\\Custom Sensors\\ExeXml",
      "Program Files\\PRTG Network Monitor\\Custom Sensors\\ExeXml",
      "Program Files (x86)\\PRTG Network Monitor\\Custom Sensors\\ExeXml",
      "Programme (x86)\\PRTG Network Monitor\\Custom Sensors\\ExeXml",
  };
  for (const char* candidate : kCandidates) {
    if (tested(base + candidate)) {
      run.HomeDirectory = base + candidate;
      run.ProfilePath = run.HomeDirectory + "\\" + run.ProfileArgument;
      return Done{};
    }
  }
  return Outcome::Failure("Error 1004: Invalid Starting-Path - ");
}

std::string JoinParameterLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i <= 5 && i < argc; ++i) {
    const std::string argument = argv[i] != nullptr ? argv[i] : "";
    if (!argument.empty()) line = Trim(line + " " + argument);
  }
  return line;
}

std::string AreaFilterOf(const std::string& parameterLine) {
  // Later tests win, so the order gives D over M over A over E.
  std::string filter;
  if (Contains(parameterLine, " Input,")) filter = "E";
  if (Contains(parameterLine, " Output,")) filter = "A";
  if (Contains(parameterLine, " Merkers,")) filter = "M";
  if (Contains(parameterLine, " DBase,")) filter = "D";
  return filter;
}

namespace {

// The text after the first `word`, up to a blank, at most `limit` characters.
std::string WordAfter(const std::string& parameterLine, const std::string& word, long long limit = 99) {
  const std::size_t at = Pos(word, parameterLine);
  if (at == 0) return std::string();
  const std::string rest = Copy(parameterLine, static_cast<long long>(at + word.size()), limit) + " ";
  return Copy(rest, 1, static_cast<long long>(Pos(" ", rest)) - 1);
}

}  // namespace

std::string SelectionWordOf(const std::string& parameterLine) {
  return WordAfter(parameterLine, "Slct=");
}

std::optional<std::string> HostWordOf(const std::string& parameterLine) {
  if (Pos("Host=", parameterLine) == 0) return std::nullopt;
  // The word whole, however long: a host name may be 253 characters long
  // (and a final point), and one longer is refused, never cut to another
  // name (a cut "127.0.4.000...010" would be 127.0.4.1).
  return WordAfter(parameterLine, "Host=", static_cast<long long>(parameterLine.size()));
}

Invocation ParseCommandLine(int argc, const char* const* argv, const std::string& startDirectory) {
  Invocation invocation;
  invocation.StartDirectory = startDirectory;
  invocation.ParameterLine = JoinParameterLine(argc, argv);
  invocation.ProfileArgument = (argc > 1 && argv[1] != nullptr) ? argv[1] : "";
  invocation.AreaFilter = AreaFilterOf(invocation.ParameterLine);
  invocation.SelectionWord = SelectionWordOf(invocation.ParameterLine);
  invocation.Traced = Contains(invocation.ParameterLine, kTraceWord);
  invocation.Host = HostWordOf(invocation.ParameterLine);
  return invocation;
}

Startup RunStartup(int argc, const char* const* argv) {
  Startup startup;
  Invocation& invocation = startup.Run;
  invocation = ParseCommandLine(argc, argv, platform::CurrentDirectory());
  const Outcome home = LocateHomeDirectory(invocation);
  if (!home) {
    startup.Failure = StartupFailure{false, home.Reason()};
  } else if (!platform::FileExists(invocation.ProfilePath)) {
    startup.Failure = StartupFailure{false, "Error 1006: Profile " + invocation.ProfilePath + " missing..."};
  } else if (!OpenTraceLog(invocation.Traced, invocation.HomeDirectory)) {
    startup.Failure = StartupFailure{true, ""};
  }
  return startup;
}

}  // namespace tervalunx
