#include "check/profile_check.h"

#include <map>

#include "check/check_parts.h"
#include "check/plc_probe.h"
#include "common/failure.h"
#include "plc/byte_read.h"
#include "plc/plc_connection.h"

namespace tervalunx {

namespace {

using namespace checks;

void CheckTheProfile(const Invocation& run, const CheckOptions& options, Report& report) {
  const std::vector<std::string> words(
      options.Arguments.size() > 1 ? options.Arguments.begin() + 1 : options.Arguments.end(), options.Arguments.end());
  if (!CheckProfileFile(run, report)) return;
  CheckWords(run, words, report);
  KeyLines keyLines;
  std::vector<LineVerdict> verdicts;
  Profile profile;
  try {
    profile = ReadProfile(run.ProfilePath, run.SelectionWord, run.AreaFilter);
    verdicts = CheckLines(run, profile.Settings, keyLines, report);
  } catch (const UnhandledFailure& failure) {
    report.Error(std::string(failure.what()) + ": the sensor ends with exit status 1 and no output");
    return;
  }
  HostWord hostWord;
  hostWord.Host = run.Host;
  if (run.Host) {
    const Result<std::string> address = HostAddressOf(*run.Host);
    hostWord.Address = address ? *address : std::string();
    hostWord.Problem = address.Reason();
  }
  CheckSettings(profile.Settings, hostWord, keyLines, report);
  const ChannelList channels = ChannelsOf(profile);
  ReportLines(verdicts, channels.StopEntry, report);
  ReportChannels(channels, profile.Table, run.Dialect, report);
  if (!options.AgainstProfile.empty()) CompareWith(run, options.AgainstProfile, channels.Channels, report);
  if (!options.ProbePlc) return;
  ProfileSettings settings = profile.Settings;
  if (run.Host) settings.IpAddress = hostWord.Address;
  std::int32_t rack = 0, slot = 0;
  if (settings.IpAddress.empty() || !ToWholeNumber(settings.Rack, rack) || !ToWholeNumber(settings.Slot, slot)) {
    report.Line("");
    report.Line("PLC: not probed, the settings above must be mended first");
    return;
  }
  report.PlcProbed();
  std::vector<ByteAddress> targets;
  // A value's last byte, so that the test read of its area covers it whole.
  for (const ReadRange& value : ValuesToReadAhead(channels)) {
    ByteAddress last = value.First;
    last.Offset += value.Length - 1;
    targets.push_back(last);
  }
  // Data blocks whose length the profile keeps from their source.
  std::map<std::int32_t, std::int32_t> sourceLengths;
  for (const LineVerdict& verdict : verdicts) {
    if (verdict.BlockLength) sourceLengths[verdict.BlockLength->first] = verdict.BlockLength->second;
  }
  ProbePlc(settings, rack, slot, targets, sourceLengths, channels.Channels, run.Traced, run.Dialect, report);
}

}  // namespace

ProfileCheck RunCheck(const CheckOptions& options) {
  Report report;
  std::vector<const char*> argv = {"tervalunx"};
  for (const std::string& argument : options.Arguments) argv.push_back(argument.c_str());
  Invocation run = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options.StartDirectory);
  if (CheckInstallation(run, report)) CheckTheProfile(run, options, report);
  return report.Finish();
}

}  // namespace tervalunx
