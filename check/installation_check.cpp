// The installation as the sensor finds it, the profile file, the command words.

#include <algorithm>
#include <iterator>

#include "check/check_parts.h"
#include "common/failure.h"
#include "platform/platform.h"

namespace tervalunx::checks {

// False when the sensor would end at start-up.
bool CheckInstallation(Invocation& run, Report& report) {
  report.Line("Installation");
  report.Line("  start folder " + Quoted(run.StartDirectory));
  std::vector<std::string> lookedIn;
  std::string error;
  try {
    error = LocateHomeDirectory(run, &lookedIn).Reason();
  } catch (const UnhandledFailure& failure) {
    report.Error(std::string(failure.what()) +
                 ": the sensor ends at once with exit status 1 and no output; make it a plain text file");
    return false;
  }
  if (error.empty() && run.HomeDirectory == run.StartDirectory) {
    const std::string line = DialectLineOf(run.HomeDirectory);
    report.Line("  " + std::string(kDialectFileName) + " found in the start folder, first line " + Quoted(line) +
                ": output " + DialectName(run.Dialect));
    const std::string word = Trim(line);
    const bool taken = std::find(std::begin(kDialectWords), std::end(kDialectWords), word) != std::end(kDialectWords) ||
                       run.Dialect == OutputDialect::Nagios;
    if (!taken) {
      std::string fix = kDialectWords[0];
      for (const char* known : kDialectWords) {
        if (Upper(word) == Upper(known)) fix = known;
      }
      report.Warning(
          std::string(kDialectFileName) + " holds " + Quoted(word) +
          ", which is none of PrtgXml, MessageStatistic, ConText, Nagios (the case counts): the sensor writes "
          "PrtgXml; write the line " +
          Quoted(fix));
    }
    return true;
  }
  report.Line("  no " + std::string(kDialectFileName) +
              " in the start folder: the sensor writes PrtgXml and looks for its home through " + kPrtgPathFile +
              " (here " + platform::NativePath(kPrtgPathFile) + ")");
  for (std::size_t i = 1; i < lookedIn.size(); ++i) report.Line("  looked in " + Quoted(lookedIn[i]));
  const std::string hidden = run.StartDirectory + "\\" + kDialectFileName + ".txt";
  if (platform::FileExists(hidden)) {
    // Windows hides known extensions: "Tervalunx.Dialect" in Explorer may be a .txt file.
    report.Error("the start folder holds " + Quoted(std::string(kDialectFileName) + ".txt") + ", not " +
                 Quoted(kDialectFileName) + " (Windows hides the extension .txt): rename it to " +
                 Quoted(kDialectFileName) + ", in a command prompt: ren " + kDialectFileName + ".txt " +
                 kDialectFileName);
  }
  if (!error.empty()) {
    report.Error("the sensor prints " + Quoted(Trim(error)) + " and reads nothing. Start it in the folder that " +
                 "holds " + kDialectFileName + " (the sensor's folder; in the monitoring server that is the " +
                 "Custom Sensors\\ExeXml folder), or put " + kDialectFileName + " into the start folder");
    return false;
  }
  report.Line("  home folder " + Quoted(run.HomeDirectory) + " (" + kDialectFileName + " found there)");
  return true;
}

// Encoding and kind of the profile file, before it is read as the sensor reads it.
bool CheckProfileFile(const Invocation& run, Report& report) {
  report.Line("  profile " + Quoted(run.ProfilePath) + " (here " + platform::NativePath(run.ProfilePath) + ")");
  if (!platform::FileExists(run.ProfilePath)) {
    report.Error("the sensor prints " + Quoted("Error 1006: Profile " + run.ProfilePath + " missing...") +
                 ": no profile of that name in the home folder; check the name (the case counts on Linux) or copy "
                 "the profile there");
    return false;
  }
  std::string bytes;
  try {
    bytes = FirstBytes(run.ProfilePath);
  } catch (const UnhandledFailure& failure) {
    report.Error(std::string(failure.what()) +
                 ": the sensor ends at once with exit status 1 and no output; make the profile a plain text file");
    return false;
  }
  if (LooksLikeUtf16(bytes)) {
    report.Error(
        "the profile is saved as UTF-16 (Notepad calls it \"Unicode\"): the sensor sees no address and no "
        "channel line in it and reports error 1007. Save it as ANSI or UTF-8");
    return false;
  }
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    report.Line("  saved as UTF-8 with a byte-order mark: the sensor skips the mark");
  }
  return true;
}

void CheckWords(const Invocation& run, const std::vector<std::string>& words, Report& report) {
  report.Line("");
  report.Line("Command line " + Quoted(run.ParameterLine) + ": selection word " + Quoted(run.SelectionWord) +
              ", area " + (run.AreaFilter.empty() ? std::string("all") : run.AreaFilter));
  if (words.size() > 5) report.Warning("more than five arguments: the sensor takes the first five");
  for (const std::string& word : words) {
    for (const char* area : {"Input", "Output", "Merkers", "DBase"}) {
      if (word == area) {
        report.Warning("the area word " + Quoted(word) + " has no comma: the sensor reads every area; write " +
                       Quoted(word + ","));
      }
    }
  }
  std::vector<std::string> areaWords;
  for (const char* area : {" Input,", " Output,", " Merkers,", " DBase,"}) {
    if (Contains(run.ParameterLine, area)) areaWords.push_back(Trim(area));
  }
  if (areaWords.size() > 1) {
    std::string all;
    for (const std::string& w : areaWords) all += (all.empty() ? "" : " ") + w;
    report.Warning("several area words (" + all + "): only one area is read, " + Quoted(run.AreaFilter) +
                   " (DBase, over Merkers, over Output, over Input,); for several areas leave the area words out "
                   "and choose the lines with Slct=, or run one sensor per area");
  }
  if (Pos("Slct=", Copy(run.ParameterLine, static_cast<long long>(Pos("Slct=", run.ParameterLine)) + 5, 1LL << 30)) !=
      0) {
    report.Warning("several Slct= words: only the first counts, " + Quoted("Slct=" + run.SelectionWord) +
                   "; one sensor reads one selection, so give each its own parameters");
  }
  for (const std::string& word : words) {
    if (Upper(word.substr(0, 5)) == "HOST=" && word.compare(0, 5, "Host=") != 0 && !run.Host) {
      report.Warning(Quoted(word) + ": the sensor takes only " + Quoted("Host=") +
                     " (the case counts) and reads the profile's address instead; write " +
                     Quoted("Host=" + word.substr(5)));
    }
  }
  if (run.SelectionWord.empty()) {
    report.Warning("no Slct= word: the sensor reads no channel; add " + Quoted("Slct=All") + " to the parameters");
  } else if (run.SelectionWord != "All" && Upper(run.SelectionWord) == "ALL") {
    report.Warning("Slct=" + run.SelectionWord + " is not Slct=All: only lines that contain " +
                   Quoted(run.SelectionWord) + " are read; write " + Quoted("Slct=All") + " for all of them");
  }
}

}  // namespace tervalunx::checks
