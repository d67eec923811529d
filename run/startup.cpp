#include "run/startup.h"

#include "common/run_state.h"
#include "common/text.h"
#include "common/text_lines.h"
#include "platform/platform.h"
#include "report/output_dialects.h"
#include "report/trace_log.h"

namespace tervalunx {

bool IsInstallationDirectory(const std::string& folder) {
  return platform::FileExists(folder + "\\" + kDialectFileName);
}

std::string DialectLineOf(const std::string& folder) {
  std::string first;
  ForEachFileLine(folder + "\\" + kDialectFileName, kPathLineChars, [&](const std::string& line) {
    first = line;
    return false;  // only the first line counts
  });
  return first;
}

OutputDialect DeclaredDialect(const std::string& folder) {
  const std::string word = Trim(DialectLineOf(folder));
  if (word == "MessageStatistic") return OutputDialect::MessageStatistic;
  if (word == "ConText") return OutputDialect::ConText;
  return OutputDialect::PrtgXml;  // also for an empty file or an unknown word
}

std::string LocateHomeDirectory(RunState& run, std::vector<std::string>* lookedIn) {
  const auto tested = [&](const std::string& folder) {
    if (lookedIn != nullptr) lookedIn->push_back(folder);
    return IsInstallationDirectory(folder);
  };
  if (tested(run.StartDirectory)) {
    run.HomeDirectory = run.StartDirectory;
    run.Dialect = DeclaredDialect(run.StartDirectory);
    return std::string();
  }
  run.Dialect = OutputDialect::PrtgXml;
  run.HomeDirectory.clear();
  if (!platform::FileExists(kPrtgPathFile)) return "Error 1002: File \"C:\\Prtg_Path.Txt\" not found";
  std::string base;
  ForEachFileLine(kPrtgPathFile, kPathLineChars, [&](const std::string& line) {
    base = line;
    return true;
  });
  if (!Contains(base, ":")) return "Error 1003: Invalid Path within Prtg_Path.Txt found";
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
      return std::string();
    }
  }
  return "Error 1004: Invalid Starting-Path - ";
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

std::string SelectionWordOf(const std::string& parameterLine) {
  const std::size_t at = Pos("Slct=", parameterLine);
  if (at == 0) return std::string();
  const std::string rest = Copy(parameterLine, static_cast<long long>(at) + 5, 99) + " ";
  return Copy(rest, 1, static_cast<long long>(Pos(" ", rest)) - 1);
}

bool RunStartup(int argc, const char* const* argv) {
  RunState& run = CurrentRun();
  run.StartDirectory = platform::CurrentDirectory();
  run.ParameterLine = JoinParameterLine(argc, argv);
  run.ProfileArgument = (argc > 1 && argv[1] != nullptr) ? argv[1] : "";
  const std::string error = LocateHomeDirectory(run);
  if (!error.empty()) {
    EmitStartupError(error);
    return false;
  }
  run.ProfilePath = run.HomeDirectory + "\\" + run.ProfileArgument;
  if (!platform::FileExists(run.ProfilePath)) {
    EmitStartupError("Error 1006: Profile " + run.ProfilePath + " missing...");
    return false;
  }
  run.AreaFilter = AreaFilterOf(run.ParameterLine);
  run.SelectionWord = SelectionWordOf(run.ParameterLine);
  return OpenTraceLog();
}

}  // namespace tervalunx
