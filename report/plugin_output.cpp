#include "report/plugin_output.h"

#include <algorithm>
#include <cstdlib>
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

// The value as a number, when the line dialects print one: digits with an
// optional sign and decimal point, never an exponent.
std::optional<double> NumberOf(const std::string& text) {
  std::size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; at < text.size(); ++at) {
    if (text[at] >= '0' && text[at] <= '9') {
      digits = true;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return std::strtod(text.c_str(), nullptr);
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

// A threshold as hosts read it. A single upper limit is a plain number,
// the form every host parses (Icinga 2 reads warn and crit only as
// numbers, a range as none); the guidelines' range only where no plain
// number says it: a lower limit ("5:"), both ("5:70"), an upper limit below
// 0 ("~:-5"). "" when neither bound is set.
std::string ThresholdText(const std::optional<double>& below, const std::optional<double>& above) {
  if (!below && !above) return std::string();
  if (!below && *above >= 0) return LimitText(*above);
  return (below ? LimitText(*below) : std::string("~")) + ":" + (above ? LimitText(*above) : std::string());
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
  return PluginText(reading.Name) + " " + PluginText(reading.Value) +
         (reading.Unit.empty() ? std::string() : " " + PluginText(reading.Unit));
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

PluginState ChannelState(const Reading& reading, std::string& why) {
  why.clear();
  if (!reading.Errors.empty()) {
    // The channel named once: typed errors begin with it, byte reads' with
    // their area only.
    const std::string& error = reading.Errors.back();
    why = PluginText(StartsWith(error, reading.Name) ? error : reading.Name + ": " + error);
    // A line of the profile that cannot be read as written is the
    // profile's failure, not the PLC's: nothing was judged.
    return reading.LineProblem ? PluginState::Unknown : PluginState::Critical;
  }
  if (!reading.HasValue) return PluginState::Ok;
  const std::optional<double> value = NumberOf(reading.Value);
  if (!value) {
    why = PluginText(reading.Name) + ": no number (" + PluginText(reading.Value) + ")";
    return PluginState::Unknown;
  }
  const std::string shown = Shown(reading);
  if (reading.OkState >= 0 && *value != reading.OkState) {
    why = shown + " != " + std::to_string(reading.OkState);
    return PluginState::Critical;
  }
  const struct {
    const std::optional<double>& Limit;
    bool Above;
    PluginState State;
  } limits[] = {{reading.ErrorAbove, true, PluginState::Critical},
                {reading.ErrorBelow, false, PluginState::Critical},
                {reading.WarningAbove, true, PluginState::Warning},
                {reading.WarningBelow, false, PluginState::Warning}};
  for (const auto& limit : limits) {
    if (limit.Limit && (limit.Above ? *value > *limit.Limit : *value < *limit.Limit)) {
      why = shown + (limit.Above ? " > " : " < ") + LimitText(*limit.Limit);
      return limit.State;
    }
  }
  return PluginState::Ok;
}

std::string PerformanceDatum(const Reading& reading) {
  const std::optional<double> value = NumberOf(reading.Value);
  const bool number = value && reading.HasValue;
  std::string datum = "'" + LabelText(reading.Name) + "'=" + (number ? reading.Value : std::string("U"));
  if (number) datum += DatumUnit(reading.Unit);
  std::string fields[4] = {ThresholdText(reading.WarningBelow, reading.WarningAbove),
                           ThresholdText(reading.ErrorBelow, reading.ErrorAbove)};
  if (reading.OkState >= 0) fields[1] = std::to_string(reading.OkState) + ":" + std::to_string(reading.OkState);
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
    std::string why;
    const PluginState channel = ChannelState(reading, why);
    state = Worse(state, channel);
    if (channel != PluginState::Ok) {
      const int rank = channel == PluginState::Critical  ? (reading.CpuState ? 1 : 2)
                       : channel == PluginState::Unknown ? 0
                                                         : 3;
      problems.push_back({rank, channel, why});
    }
    if (reading.HasValue) {
      ++values;
      performance.push_back(PerformanceDatum(reading));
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
