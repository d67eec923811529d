// Channel names against an earlier profile (--against).

#include <algorithm>

#include "check/check_parts.h"
#include "common/failure.h"

namespace tervalunx::checks {

// Channel names against an earlier profile read with the same words.
void CompareWith(const Invocation& run, const std::string& oldPath, const std::vector<Channel>& now, Report& report) {
  std::vector<Channel> before;
  try {
    Profile old = ReadProfile(oldPath, run.SelectionWord, run.AreaFilter);
    before = ChannelsOf(old).Channels;
  } catch (const UnhandledFailure& failure) {
    report.Error(std::string("the earlier profile cannot be read: ") + failure.what());
    return;
  }
  report.Line("");
  report.Line("Compared with " + oldPath);
  const auto named = [](const std::vector<Channel>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const Channel& c) { return c.Name == name; });
  };
  std::size_t changes = 0;
  for (const Channel& c : now) {
    if (named(before, c.Name)) continue;
    const auto old = std::find_if(before.begin(), before.end(),
                                  [&](const Channel& b) { return b.Address == c.Address && !named(now, b.Name); });
    ++changes;
    if (old != before.end()) {
      report.Line("  renamed: " + Quoted(old->Name) + " -> " + Quoted(c.Name));
      report.Warning("channel " + Quoted(old->Name) + " is now " + Quoted(c.Name) +
                     ": the monitoring server makes it a new channel, and its history stays with the old name");
    } else {
      report.Line("  gained: " + Quoted(c.Name) + " (the monitoring server adds a channel)");
    }
  }
  for (const Channel& b : before) {
    if (named(now, b.Name)) continue;
    const bool renamed = std::any_of(
        now.begin(), now.end(), [&](const Channel& c) { return c.Address == b.Address && !named(before, c.Name); });
    if (renamed) continue;
    ++changes;
    report.Line("  lost: " + Quoted(b.Name));
    report.Warning("channel " + Quoted(b.Name) +
                   " is no longer read: the monitoring server keeps it, without new values");
  }
  if (changes == 0) report.Line("  the same channel names");
}

}  // namespace tervalunx::checks
