#pragma once
// A channel's limits and healthy state, as a typed line's words give them
// (warning>70 error>80 warning<5 error<2, ok=1). One type judges a value,
// writes itself for each reader (PRTG's limit elements, a plugin's ranges)
// and explains itself in the check, so that all of them say the same.

#include <optional>
#include <string>
#include <vector>

namespace tervalunx {

struct Limits {
  std::optional<double> WarningAbove, ErrorAbove, WarningBelow, ErrorBelow;
  int OkState = -1;  // ok=1 or ok=0 for a bit or the CPU state; -1 none

  enum class Level { Ok, Warning, Error };
  struct Judgement {
    Level Is = Level::Ok;
    std::string Why;  // what the value breaks, after the value: " > 80", " != 1"; "" when OK
  };
  // The worst the value breaks: a healthy state that is not met, then the
  // error limits, then the warning limits.
  Judgement Judge(double value) const;

  bool HasNumberLimits() const { return WarningAbove || ErrorAbove || WarningBelow || ErrorBelow; }

  // PRTG's elements: <LimitMode>, the limits set, the standard lookup that
  // shows the healthy state as OK.
  std::vector<std::string> PrtgLines() const;

  // A plugin's warning and critical thresholds: a single upper limit as a
  // plain number (every host parses it; Icinga 2 reads a range as none),
  // ranges only where no plain number says it ("5:", "5:70", "~:-5"); the
  // healthy state as "1:1". "" when none.
  std::string PluginWarning() const;
  std::string PluginCritical() const;

  // The check's words: ", error above 80, warning above 70, OK when 1".
  std::string Explained() const;
  // The plugin's states in words: "CRITICAL above 80, WARNING above 70";
  // "" when nothing is judged.
  std::string PluginRules() const;

  // Limits that leave no value healthy, or a healthy state that a limit
  // alerts on: the slip with the words to write; "" for limits that say
  // something.
  std::string Contradiction() const;
};

}  // namespace tervalunx
