// The channels in the order the sensor reads them, with what each means.

#include <cstdio>
#include <map>

#include "check/check_parts.h"
#include "common/text.h"
#include "plc/read_plan.h"
#include "profile/logo_names.h"
#include "report/document.h"

namespace tervalunx::checks {

// The channels of a profile's table as the sensor sorts and reads them.
ChannelList ChannelsOf(Profile& profile) {
  SortChannelTable(profile.Table, kChannelSlots - 1);
  StripSortKeys(profile.Table);
  return ChannelListOf(profile);
}

// What a typed channel's words give it, as the check explains it.
std::string MeaningText(const ValueMeaning& v) {
  std::string text = v.TypeName;
  if (v.Kind == ValueKind::Bit) text += " bit " + std::to_string(v.Bit);
  if (v.Size > 0) text += ", " + std::to_string(v.Size) + (v.Size == 1 ? " byte" : " bytes");
  text += ", unit " + (v.Unit.empty() ? std::string("/xDec") : v.Unit);
  if (v.Scaled)
    text += ", scale " + ShortNumber(v.RawLow) + ".." + ShortNumber(v.RawHigh) + " -> " + ShortNumber(v.Low) + ".." +
            ShortNumber(v.High);
  text += v.Limits.Explained();
  if (v.Counter) text += ", a counter (PRTG shows its change per interval, plugins the unit c)";
  if (v.Kind == ValueKind::CpuState) text += ", 1 RUN, 0 STOP, 2 other";
  return text;
}

// For a LOGO! name (I1, AI1, V10.3): the V memory and DB1 address it reads.
std::string LogoText(const Channel& c) {
  const std::string written = c.Name.substr(0, c.Name.find(':'));
  if (c.Address.Area != 'D' || c.Address.Db != 1 || written.empty() || written[0] == 'D' || !c.Meaning.Problem.empty())
    return std::string();
  const std::int32_t size = c.Meaning.Size;
  const char width = c.Meaning.Kind == ValueKind::Bit ? 'X' : size == 2 ? 'W' : size == 4 ? 'D' : 'B';
  return "  reads " + LogoVAddress(TypedAddress{c.Address, c.Meaning}) + " (" +
         AddressText(c.Address, width, c.Meaning.Bit) + ")";
}

// How the Nagios dialect judges the channel: its state for each value.
std::string PluginRuleText(const ValueMeaning& v) {
  const std::string rules = v.Limits.PluginRules();
  return rules.empty() ? "OK whatever its value, CRITICAL when it cannot be read"
                       : rules + ", else OK; CRITICAL when it cannot be read";
}

// The line to write for a type too wide for its address (MW20;REAL -> MD20).
std::string FixOf(const Channel& c) {
  const ValueMeaning& v = c.Meaning;
  const std::size_t needs = v.Problem.find(" needs a double word");
  if (needs == std::string::npos || c.Meaning.Kind == ValueKind::CpuState) return "";
  const std::string entry = c.Entry;
  const std::string rest = entry.substr(entry.find(':'));
  return "; write " + Quoted("* " + AddressText(c.Address, 'D') + rest);
}

void ReportChannels(const ChannelList& list, const ChannelSlots& table, OutputDialect dialect, Report& report) {
  const std::vector<Channel>& channels = list.Channels;
  const std::string& stop = list.StopEntry;
  report.Line("");
  report.Line("Channels, in the order the sensor reads them (byte offsets count from 0)");
  std::size_t number = 0;
  for (const Channel& c : channels) {
    ++number;
    char line[96];
    const std::string area = c.AreaName;
    // A timer or counter by its number, every other value by its first byte.
    const bool element = IsElementArea(c.Address.Area);
    std::snprintf(line, sizeof line, "%5lu  %-2s  DB %-6s %s %-8d  ", static_cast<unsigned long>(number), area.c_str(),
                  c.Address.Area == 'D' ? std::to_string(c.Address.Db).c_str() : "-", element ? "no. " : "byte",
                  element ? c.Address.Offset / AreaOf(c.Address.Area).ElementBytes : c.Address.Offset);
    report.Line(line + c.Name + (HasMeaning(c.Meaning) ? "  [" + MeaningText(c.Meaning) + "]" : "") + LogoText(c));
    if (dialect == OutputDialect::Nagios) report.Line("       Nagios: " + PluginRuleText(c.Meaning));
    if (!c.Meaning.Problem.empty()) {
      report.Error("channel " + std::to_string(number) + " " + Quoted(c.Name) + ": " + c.Meaning.Problem +
                   ": the channel reports that as an error" + FixOf(c));
    }
    if (c.Address.Offset < 0 || c.Address.Offset > kMaxS7ByteOffset) {
      report.Error("channel " + std::to_string(number) + " " + Quoted(c.Name) + ": byte " +
                   std::to_string(c.Address.Offset) + " cannot be addressed (0 to " + std::to_string(kMaxS7ByteOffset) +
                   "): the channel reports an error");
    }
  }
  for (const std::string& entry : list.PassedOver) {
    report.Line("         not read: " + Quoted(entry) + " (not a byte area)");
  }
  std::map<std::string, int> names;
  for (const Channel& c : channels) ++names[c.Name];
  for (const auto& name : names) {
    if (name.second < 2) continue;
    report.Warning("the channel name " + Quoted(name.first) + " stands " + std::to_string(name.second) +
                   " times: the monitoring server keeps one channel per name, so the values mix in one graph; "
                   "give each line a name of its own");
  }
  if (!stop.empty()) {
    // Without a colon the address most likely ends at the first blank.
    const std::size_t blank = stop.find(' ');
    const std::string fix = !Contains(stop, ":") && blank != std::string::npos
                                ? Quoted("* " + stop.substr(0, blank) + ": " + Trim(stop.substr(blank)))
                                : Quoted("* MB12: name") + " or " + Quoted("* DB5.DBB20: name");
    report.Error("the channel line " + Quoted(stop) +
                 " has no byte address the sensor can read (no colon, or a blank or another character before it): "
                 "the run stops there in the middle of its output, with exit status 1; write it as " +
                 fix);
    return;
  }
  if (table[kWalkedSlots] != kEmptySlot) {
    report.Warning("more than 1025 channels: the last one, " + Quoted(table[kWalkedSlots]) +
                   ", is not read; split the profile");
  }
  if (channels.empty()) report.Warning("the run reads no channel");
  if (dialect == OutputDialect::PrtgXml && channels.size() > kPrtgChannels) {
    report.Warning(std::to_string(channels.size()) +
                   " channels: the monitoring server takes 50 per sensor; split them over several sensors with "
                   "Slct= words or area words");
  }
  if (dialect == OutputDialect::MessageStatistic && channels.size() > kMessageStatisticChannels) {
    std::string dropped;
    for (std::size_t i = kMessageStatisticChannels; i < channels.size(); ++i) {
      if (i == kMessageStatisticChannels + 5 && channels.size() > kMessageStatisticChannels + 6) {
        dropped += ", ... (" + std::to_string(channels.size() - i) + " more)";
        break;
      }
      dropped += (dropped.empty() ? "" : ", ") + Quoted(channels[i].Name);
    }
    const std::size_t sensors = (channels.size() + kMessageStatisticChannels - 1) / kMessageStatisticChannels;
    report.Warning(std::to_string(channels.size()) + " channels: MessageStatistic writes the first 10 only, so " +
                   dropped + " never show; split the lines over " + std::to_string(sensors) +
                   " sensors: give each group of 10 a tag of its own after \";\" (such as " +
                   Quoted("* " + channels[kMessageStatisticChannels].Name + ";Part2") + ") and run a sensor per tag (" +
                   Quoted("Slct=Part1") + ", " + Quoted("Slct=Part2") + (sensors > 2 ? ", ..." : "") + ")");
  }
}

}  // namespace tervalunx::checks
