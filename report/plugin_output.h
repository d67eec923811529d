#pragma once
// The Nagios dialect: the output of a monitoring plugin, as Icinga, Nagios,
// Naemon, Shinken, Sensu and Checkmk run them. One status line
//   S7 <STATE> - <description>: <summary> | <performance data>
// then a line per channel (long output), and the state as the exit status.
// Written from a run's readings by a pure function, so that the check can
// show the line a poll would print.

#include <string>
#include <vector>

#include "report/reading.h"

namespace tervalunx {

// The plugin states, as exit statuses; the worst wins.
enum class PluginState { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

const char* PluginStateWord(PluginState state);  // "OK", "WARNING", "CRITICAL", "UNKNOWN"

// What a run gave, as the plugin reports it.
struct PluginReport {
  std::string Description;           // the profile's Description line
  std::vector<Reading> Readings;     // in walk order, each with its errors
  std::vector<std::string> Errors;   // the run's own (connection, time budget): CRITICAL
  std::vector<std::string> Unknown;  // why the run could not judge (start-up, profile): UNKNOWN
};

struct PluginOutput {
  PluginState State = PluginState::Unknown;
  std::string Text;  // the status line and the long output, each line ended by LF
};

// A channel's state and, when not OK, why ("Oven temperature 85 > 80").
struct ChannelJudgement {
  PluginState State = PluginState::Ok;
  std::string Why;
};
ChannelJudgement ChannelState(const Reading& reading);

// The reading's performance datum: 'label'=value[UOM];warn;crit;min;max,
// the label quoted ("'" written as U+2019, "=" as "_", so that no host's
// quoting rule matters), a single upper limit as a plain number
// (warning>70 gives 70), the others as ranges (warning<5 gives 5:, both
// 5:70; ok=1 gives a critical range of 1:1), min and max where the meaning
// knows them (a bit 0 and 1, the CPU state 0 and 2, a scaled value its
// range, % 0 and 100), the unit only when hosts parse it (°C as C, h, kWh,
// ...); a value that is no number is "U".
std::string PerformanceDatum(const Reading& reading);

PluginOutput PluginOutputOf(const PluginReport& report);

}  // namespace tervalunx
