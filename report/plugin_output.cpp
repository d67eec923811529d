#include "report/plugin_output.h"

#include <algorithm>
#include <optional>

#include "common/text.h"
#include "report/document.h"

namespace tervalunx {

namespace {

// The status line stays short: at most this many problems are named in it;
// the long output lists every channel.
constexpr std::size_t kProblemsNamed = 3;
// The status line's bytes with the performance data it carries: Nagios Core
// keeps 8 KiB of a plugin's output, and a datum cut there would be a wrong
// one. The data that do not fit follow the long output after a "|", a datum
// per line, as the plugin guidelines allow.
constexpr std::size_t kFirstLineBytes = 1024;

PluginState Worse(PluginState a, PluginState b) {
  return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

// A text for the text part: UTF-8, no control byte, no "|" (which would
// start the performance data).
std::string PluginText(const std::string& text) {
  std::string out = EscapeControlBytes(AsUtf8(Trim(text)));
  std::string clean;
  for (const char c : out) {
    if (c == '|') {
      clean += "\xC2\xA6";  // U+00A6 BROKEN BAR
    } else {
      clean += c;
    }
  }
  return clean;
}

// The unit as a datum carries it: the plugin guidelines' units and those
// Icinga 2 parses (it converts h, ms, KB, kW, mA, ... to their base unit,
// limits included); "" for any other, which the text part keeps.
std::string DatumUnit(const std::string& unit) {
  static const struct {
    const char* Written;
    const char* Datum;
  } kUnits[] = {{"\xC2\xB0"
                 "C",
                 "C"},
                {"C", "C"},
                {"\xC2\xB0"
                 "F",
                 "F"},
                {"F", "F"},
                {"K", "K"},
                {"s", "s"},
                {"ms", "ms"},
                {"us", "us"},
                {"h", "h"},
                {"d", "d"},
                {"%", "%"},
                {"B", "B"},
                {"KB", "KB"},
                {"MB", "MB"},
                {"TB", "TB"},
                {"c", "c"},
                {"l", "l"},
                {"ml", "ml"},
                {"hl", "hl"},
                {"W", "W"},
                {"kW", "kW"},
                {"Wh", "Wh"},
                {"kWh", "kWh"},
                {"V", "V"},
                {"mV", "mV"},
                {"A", "A"},
                {"mA", "mA"},
                {"lm", "lm"}};
  const std::string written = AsUtf8(Trim(unit));
  for (const auto& known : kUnits) {
    if (written == known.Written) return known.Datum;
  }
  return std::string();
}

// A label that needs no quoting rule: hosts read a doubled "'" and "="
// differently, so neither appears in it.
std::string LabelText(const std::string& name) {
  std::string label;
  for (const char c : PluginText(name)) {
    if (c == '\'') {
      label += "\xE2\x80\x99";  // U+2019 RIGHT SINGLE QUOTATION MARK
    } else if (c == '=') {
      label += '_';
    } else {
      label += c;
    }
  }
  return label;
}

std::string Shown(const Reading& reading) {
  if (reading.IsText) return PluginText(reading.Name) + " \"" + PluginText(reading.Value) + "\"";
  return PluginText(reading.Name) + " " + PluginText(reading.Value) +
         (reading.Unit.empty() ? std::string() : " " + PluginText(reading.Unit)) +
         (reading.Stamp.empty() ? std::string() : " since " + PluginText(reading.Stamp));
}

}  // namespace

const char* PluginStateWord(PluginState state) {
  switch (state) {
    case PluginState::Ok:
      return "OK";
    case PluginState::Warning:
      return "WARNING";
    case PluginState::Critical:
      return "CRITICAL";
    default:
      return "UNKNOWN";
  }
}

ChannelJudgement ChannelState(const Reading& reading) {
  if (!reading.Errors.empty()) {
    // The channel named once: typed errors begin with it, byte reads' with
    // their area only.
    const std::string& error = reading.Errors.back();
    // A line of the profile that cannot be read as written is the
    // profile's failure, not the PLC's: nothing was judged.
    return {reading.LineProblem ? PluginState::Unknown : PluginState::Critical,
            PluginText(StartsWith(error, reading.Name) ? error : reading.Name + ": " + error)};
  }
  if (!reading.HasValue || reading.IsText) return {};  // a text is shown, never judged
  if (!reading.Number)
    return {PluginState::Unknown, PluginText(reading.Name) + ": no number (" + PluginText(reading.Value) + ")"};
  const Limits::Judgement judged = reading.Limits.Judge(*reading.Number);
  if (judged.Is == Limits::Level::Ok) return {};
  return {judged.Is == Limits::Level::Error ? PluginState::Critical : PluginState::Warning,
          Shown(reading) + judged.Why};
}

std::string PerformanceDatum(const Reading& reading) {
  const bool number = reading.Number && reading.HasValue;
  std::string datum = "'" + LabelText(reading.Name) + "'=" + (number ? reading.Value : std::string("U"));
  // A counter's unit is "c", which hosts graph as a rate.
  if (number) datum += reading.Counter ? std::string("c") : DatumUnit(reading.Unit);
  std::string fields[4] = {reading.Limits.PluginWarning(), reading.Limits.PluginCritical()};
  if (reading.Min) fields[2] = LimitText(*reading.Min);
  if (reading.Max) fields[3] = LimitText(*reading.Max);
  // Trailing empty fields are left out.
  std::size_t used = 4;
  while (used > 0 && fields[used - 1].empty()) --used;
  for (std::size_t i = 0; i < used; ++i) datum += ";" + fields[i];
  return datum;
}

PluginOutput PluginOutputOf(const PluginReport& report) {
  PluginOutput out;
  PluginState state = PluginState::Ok;
  // What the status line names first: why the run or a channel could not
  // be judged (the state is then UNKNOWN), then the CRITICAL problems (the
  // run's own and the CPU's state before the channels'), then the WARNINGs.
  struct Problem {
    int Rank;
    PluginState State;
    std::string Why;
  };
  std::vector<Problem> problems;
  for (const std::string& why : report.Unknown) {
    state = Worse(state, PluginState::Unknown);
    problems.push_back({0, PluginState::Unknown, PluginText(why)});
  }
  for (const std::string& error : report.Errors) {
    state = Worse(state, PluginState::Critical);
    problems.push_back({1, PluginState::Critical, PluginText(error)});
  }
  std::string longOutput;
  std::vector<std::string> performance;
  std::size_t values = 0;
  for (const Reading& reading : report.Readings) {
    const ChannelJudgement judged = ChannelState(reading);
    const PluginState channel = judged.State;
    const std::string& why = judged.Why;
    state = Worse(state, channel);
    if (channel != PluginState::Ok) {
      const int rank = channel == PluginState::Critical  ? (reading.CpuState ? 1 : 2)
                       : channel == PluginState::Unknown ? 0
                                                         : 3;
      problems.push_back({rank, channel, why});
    }
    if (reading.HasValue) {
      ++values;
      // A text has its long-output line and no performance datum.
      if (!reading.IsText) performance.push_back(PerformanceDatum(reading));
    }
    if (reading.HasValue || !why.empty()) {
      longOutput +=
          "[" + std::string(PluginStateWord(channel)) + "] " + (reading.HasValue ? Shown(reading) : why) + "\n";
    }
  }
  std::string summary;
  if (problems.empty() && values == 0) {
    state = PluginState::Unknown;
    summary = "no channel was read: the Slct= word selects no line of the profile";
  } else if (problems.empty()) {
    summary = std::to_string(values) + (values == 1 ? " value" : " values") + " read";
  } else {
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.Rank < b.Rank; });
    for (std::size_t i = 0; i < problems.size() && i < kProblemsNamed; ++i) {
      summary += (i ? ", " : "") + problems[i].Why;
    }
    // The rest counted by state, the worst first: "and 2 more CRITICAL, 1 more WARNING".
    std::string more;
    for (const PluginState counted : {PluginState::Unknown, PluginState::Critical, PluginState::Warning}) {
      const auto count =
          std::count_if(problems.begin() + static_cast<std::ptrdiff_t>(std::min(problems.size(), kProblemsNamed)),
                        problems.end(), [&](const Problem& p) { return p.State == counted; });
      if (count > 0)
        more += (more.empty() ? " and " : ", ") + std::to_string(count) + " more " + PluginStateWord(counted);
    }
    summary += more;
  }
  const std::string description = PluginText(report.Description);
  std::string first =
      std::string("S7 ") + PluginStateWord(state) + " - " + (description.empty() ? "" : description + ": ") + summary;
  std::size_t onFirst = 0;
  for (const std::string& datum : performance) {
    const std::string added = (onFirst == 0 ? " | " : " ") + datum;
    // The first datum always: a status line without data would hide them
    // behind a long output that no host may read.
    if (onFirst > 0 && first.size() + added.size() > kFirstLineBytes) break;
    first += added;
    ++onFirst;
  }
  std::string rest;
  for (std::size_t i = onFirst; i < performance.size(); ++i) rest += (i == onFirst ? "" : "\n") + performance[i];
  // The rest after the long output's last line (never empty when there
  // are data: each value has its line).
  if (!rest.empty()) longOutput.insert(longOutput.size() - 1, " | " + rest);
  out.State = state;
  out.Text = first + "\n" + longOutput;
  return out;
}

}  // namespace tervalunx
