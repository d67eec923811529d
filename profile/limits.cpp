#include "profile/limits.h"

#include "common/text.h"

namespace tervalunx {

namespace {

// PRTG's standard lookups for a state: the healthy one shown as OK.
constexpr const char* kLookupTrueOk = "prtg.standardlookups.boolean.statetrueok";
constexpr const char* kLookupFalseOk = "prtg.standardlookups.boolean.statefalseok";

std::string ThresholdText(const std::optional<double>& below, const std::optional<double>& above) {
  if (!below && !above) return std::string();
  if (!below && *above >= 0) return LimitText(*above);
  return (below ? LimitText(*below) : std::string("~")) + ":" + (above ? LimitText(*above) : std::string());
}

}  // namespace

Limits::Judgement Limits::Judge(double value) const {
  if (OkState >= 0 && value != OkState) return {Level::Error, " != " + std::to_string(OkState)};
  const struct {
    const std::optional<double>& Limit;
    bool Above;
    Level Is;
  } limits[] = {{ErrorAbove, true, Level::Error},
                {ErrorBelow, false, Level::Error},
                {WarningAbove, true, Level::Warning},
                {WarningBelow, false, Level::Warning}};
  for (const auto& limit : limits) {
    if (limit.Limit && (limit.Above ? value > *limit.Limit : value < *limit.Limit))
      return {limit.Is, (limit.Above ? " > " : " < ") + LimitText(*limit.Limit)};
  }
  return {};
}

std::vector<std::string> Limits::PrtgLines() const {
  std::vector<std::string> lines;
  if (HasNumberLimits()) {
    lines.push_back("<LimitMode>1</LimitMode>");
    if (ErrorAbove) lines.push_back("<LimitMaxError>" + LimitText(*ErrorAbove) + "</LimitMaxError>");
    if (WarningAbove) lines.push_back("<LimitMaxWarning>" + LimitText(*WarningAbove) + "</LimitMaxWarning>");
    if (WarningBelow) lines.push_back("<LimitMinWarning>" + LimitText(*WarningBelow) + "</LimitMinWarning>");
    if (ErrorBelow) lines.push_back("<LimitMinError>" + LimitText(*ErrorBelow) + "</LimitMinError>");
  }
  if (OkState >= 0)
    lines.push_back(std::string("<ValueLookup>") + (OkState == 1 ? kLookupTrueOk : kLookupFalseOk) + "</ValueLookup>");
  return lines;
}

std::string Limits::PluginWarning() const {
  return ThresholdText(WarningBelow, WarningAbove);
}

std::string Limits::PluginCritical() const {
  if (OkState >= 0) return std::to_string(OkState) + ":" + std::to_string(OkState);
  return ThresholdText(ErrorBelow, ErrorAbove);
}

std::string Limits::Explained() const {
  std::string text;
  if (ErrorAbove) text += ", error above " + ShortNumber(*ErrorAbove);
  if (WarningAbove) text += ", warning above " + ShortNumber(*WarningAbove);
  if (WarningBelow) text += ", warning below " + ShortNumber(*WarningBelow);
  if (ErrorBelow) text += ", error below " + ShortNumber(*ErrorBelow);
  if (OkState >= 0) text += ", OK when " + std::to_string(OkState);
  return text;
}

std::string Limits::PluginRules() const {
  std::string rules;
  const auto add = [&rules](const std::string& rule) { rules += (rules.empty() ? "" : ", ") + rule; };
  if (OkState >= 0) add("CRITICAL when not " + std::to_string(OkState));
  if (ErrorAbove) add("CRITICAL above " + LimitText(*ErrorAbove));
  if (ErrorBelow) add("CRITICAL below " + LimitText(*ErrorBelow));
  if (WarningAbove) add("WARNING above " + LimitText(*WarningAbove));
  if (WarningBelow) add("WARNING below " + LimitText(*WarningBelow));
  return rules;
}

std::string Limits::Contradiction() const {
  const struct {
    const std::optional<double>& Below;
    const std::optional<double>& Above;
    const char* Word;
    const char* Alert;
  } bands[] = {{WarningBelow, WarningAbove, "warning", "a warning"}, {ErrorBelow, ErrorAbove, "error", "an error"}};
  for (const auto& band : bands) {
    if (band.Below && band.Above && *band.Below > *band.Above) {
      const std::string below = LimitText(*band.Below), above = LimitText(*band.Above);
      return std::string(band.Word) + "<" + below + " and " + band.Word + ">" + above + " leave no value without " +
             band.Alert + " (every value is below " + below + " or above " + above + "): to alert outside " + above +
             " to " + below + " write " + band.Word + "<" + above + " " + band.Word + ">" + below;
    }
  }
  if (OkState >= 0 && HasNumberLimits()) {
    return "ok=" + std::to_string(OkState) +
           " gives the healthy state, and a limit (warning<, warning>, error<, error>) would judge the same "
           "value against numbers: keep ok=" +
           std::to_string(OkState) + " alone";
  }
  return std::string();
}

}  // namespace tervalunx
