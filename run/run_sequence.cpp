#include "run/run_sequence.h"

#include <exception>

#include "common/date_time.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/platform.h"
#include "plc/batch_read.h"
#include "plc/byte_read.h"
#include "plc/plc_connection.h"
#include "profile/channel_table.h"
#include "profile/profile_file.h"
#include "report/help_text.h"
#include "report/output_dialects.h"
#include "report/run_record.h"
#include "report/trace_log.h"
#include "run/startup.h"

namespace tervalunx {

namespace {

// The last steps of every run that created the client.
void CloseRun(PlcSession& session) {
  TraceLine("SPS Ending Connection...");
  ReleaseClient(session);
  CloseTraceLog();
}

void EndRun(PlcSession& session) {
  EmitFooter();
  CloseRun(session);
}

// False after error 1008 (the run has then been shut down).
bool ReadClockGuarded(PlcSession& session) {
  // A failure raised inside the client library while the clock is read is a
  // C++ exception leaving the call (std::bad_alloc and the like from Snap7).
  // It cannot be told apart from a broken client, so the run stops with 1008.
  // The result code of the clock read is never such a failure.
  try {
    ReadPlcClock(session);
  } catch (...) {
    EmitFatalPlcError("Error 1008: SPS Date/Time failed...");
    DisconnectPlc(session);
    CloseRun(session);  // no footer: EmitFatalPlcError has closed the document
    return false;
  }
  TraceLine("PDU Date/Time: " + DateText(session.PlcDateTime) + " " + Copy(TimeText(session.PlcDateTime), 1, 5));
  return true;
}

}  // namespace

std::string ParamsTextOf(const std::string& parameterLine, const std::string& profileName) {
  std::string text = parameterLine;
  std::size_t at = Pos(" #", text);
  if (at != 0) text = Copy(text, 1, static_cast<long long>(at) - 1);
  at = Pos(" (", text);
  if (at != 0) text = Copy(text, 1, static_cast<long long>(at) - 1);
  if (StartsWith(text, "(Par")) text.clear();
  if (StartsWith(text, "Profiler.Prf")) text = profileName + Copy(text, 13, 99);
  return text;
}

std::string SummaryWordOf(const std::string& parameterLine) {
  const std::size_t blank = Pos(" ", parameterLine);
  const std::string rest = Copy(parameterLine, static_cast<long long>(blank) + 1, 99) + " ";
  return Copy(rest, 1, static_cast<long long>(Pos(" ", rest)) - 1);
}

void RunSequence(const Invocation& invocation) {
  Profile profile = ReadProfile(invocation.ProfilePath, invocation.SelectionWord, invocation.AreaFilter);
  SortChannelTable(profile.Table, kChannelSlots - 1);
  StripSortKeys(profile.Table);
  // Decoded once, here; an entry that does not decode ends the run only when
  // the walk reaches it.
  const ChannelList channels = ChannelListOf(profile);

  ProfileSettings settings = profile.Settings;
  // Host= in the parameters stands for the profile's address line.
  const bool hostGiven = !invocation.Host.empty();
  if ((settings.IpAddress.empty() && !hostGiven) || settings.Rack.empty() || settings.Slot.empty()) {
    EmitStartupError("Error 1007: Profile Parameters invalid...");
    return;  // an opened trace file stays empty
  }
  const std::int32_t rack = WholeNumberOrFail(settings.Rack, "Rack");
  const std::int32_t slot = WholeNumberOrFail(settings.Slot, "Slot");
  std::string hostProblem;
  if (hostGiven) settings.IpAddress = HostAddressOf(invocation.Host, hostProblem);
  PlcSession session(settings, rack, slot);

  TraceLine(std::string("SNS ") + kProgramName + " Ver " + kProgramVersion + " / " + kProgramDate);
  TraceLine("SNS Params: " + ParamsTextOf(invocation.ParameterLine, settings.ProfileName));
  TraceLine("SNS IP=" + settings.IpAddress + ",SPS=" + settings.PlcType);
  if (hostGiven) TraceLine("SNS Address from the parameters: Host=" + invocation.Host);
  TraceLine("SPS Starting Connection...");
  CreateClient(session);
  EmitHeader();
  if (!hostProblem.empty()) {
    // Reported as a failed connection, which it is.
    TraceLine("SPS Unit Connection --> " + hostProblem);
    EmitError("Unit Connection: " + hostProblem);
    EndRun(session);
    return;
  }
  if (!ConnectPlc(session)) {
    EndRun(session);
    return;
  }
  if (ClockIsRead(settings, TraceIsOpen()) && !ReadClockGuarded(session)) return;
  PrefetchValues(session, ValuesToReadAhead(channels));
  WalkChannels(channels, [&](const Channel& channel) { ReadAreaByte(session, channel); });
  if (!CurrentRun().ErrorSeen)
    EmitSummary("(SPS) " + settings.Description + ": State-Values of " + SummaryWordOf(invocation.ParameterLine));
  DisconnectPlc(session);
  EndRun(session);
}

namespace {

// After a failure that ends the process: the trace file is closed as it
// stands, without writing anything more (the client has gone with its
// session already).
void AbandonRun() {
  try {
    CloseTraceLog();
  } catch (...) {
    // The failure being reported matters more than this one.
  }
}

}  // namespace

int RunSensor(int argc, const char* const* argv) {
  try {
    platform::InitProcess();
    const std::string first = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    if (IsHelpWord(first)) {
      EmitHelp();
    } else if (first == "--version") {
      EmitVersion();
    } else if (const std::optional<Invocation> invocation = RunStartup(argc, argv)) {
      RunSequence(*invocation);
    }
    return 0;
  } catch (const std::exception& failure) {
    AbandonRun();
    platform::ErrorLine(std::string(kProgramName) + ": " + failure.what());
  } catch (...) {
    AbandonRun();
    platform::ErrorLine(std::string(kProgramName) + ": unexpected failure");
  }
  return 1;
}

}  // namespace tervalunx
