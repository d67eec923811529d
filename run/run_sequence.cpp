#include "run/run_sequence.h"

#include <exception>
#include <optional>

#include "common/date_time.h"
#include "common/failure.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/platform.h"
#include "plc/batch_read.h"
#include "plc/byte_read.h"
#include "plc/plc_connection.h"
#include "profile/channel_table.h"
#include "profile/profile_file.h"
#include "report/document.h"
#include "report/help_text.h"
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

void EndRun(PlcSession& session, Document& document) {
  // The trace is closed before the document ends, so that a failure of its
  // last write is judged in the one status line of a plugin, not after it.
  try {
    CloseRun(session);
  } catch (const UnhandledFailure& failure) {
    if (!document.FooterAfterFailure(failure.what())) throw;
    return;
  }
  document.Footer();
}

// False after error 1008 (the run has then been shut down).
bool ReadClockGuarded(PlcSession& session, Document& document) {
  // A failure raised inside the client library while the clock is read is a
  // C++ exception leaving the call (std::bad_alloc and the like from Snap7).
  // It cannot be told apart from a broken client, so the run stops with 1008.
  // The result code of the clock read is never such a failure.
  try {
    ReadPlcClock(session);
  } catch (...) {
    document.FatalPlcError("Error 1008: SPS Date/Time failed...");
    DisconnectPlc(session);
    CloseRun(session);  // no footer: FatalPlcError has closed the document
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

int RunSequence(const Invocation& invocation, Document& document) {
  Profile profile = ReadProfile(invocation.ProfilePath, invocation.SelectionWord, invocation.AreaFilter);
  SortChannelTable(profile.Table, kChannelSlots - 1);
  StripSortKeys(profile.Table);
  // Decoded once, here; an entry that does not decode ends the run only when
  // the walk reaches it.
  const ChannelList channels = ChannelListOf(profile);

  ProfileSettings settings = profile.Settings;
  // Host= in the parameters stands for the profile's address line.
  const bool hostGiven = invocation.Host.has_value();
  if (!MissingSettings(settings, hostGiven).empty()) {
    document.StartupError("Error 1007: Profile Parameters invalid...");
    return document.ExitStatus();  // an opened trace file stays empty
  }
  const std::int32_t rack = WholeNumberOrFail(settings.Rack, "Rack");
  const std::int32_t slot = WholeNumberOrFail(settings.Slot, "Slot");
  std::string hostProblem;
  if (hostGiven) {
    const Result<std::string> address = HostAddressOf(*invocation.Host);
    settings.IpAddress = address ? *address : std::string();
    hostProblem = address.Reason();
  }
  PlcSession session(settings, rack, slot);

  TraceLine(std::string("SNS ") + kProgramName + " Ver " + kProgramVersion + " / " + kProgramDate);
  TraceLine("SNS Params: " + ParamsTextOf(invocation.ParameterLine, settings.ProfileName));
  TraceLine("SNS IP=" + settings.IpAddress + ",SPS=" + settings.PlcType);
  if (hostGiven) TraceLine("SNS Address from the parameters: Host=" + *invocation.Host);
  TraceLine("SPS Starting Connection...");
  CreateClient(session);
  document.Header(settings.Description);
  if (!hostProblem.empty()) {
    // Reported as a failed connection, which it is.
    TraceLine("SPS Unit Connection --> " + hostProblem);
    if (invocation.Host->empty()) {
      document.ParameterError("Unit Connection: " + hostProblem);
    } else {
      document.Error("Unit Connection: " + hostProblem);
    }
    EndRun(session, document);
    return document.ExitStatus();
  }
  if (const Outcome connected = ConnectPlc(session); !connected) {
    document.Error(connected.Reason());
    EndRun(session, document);
    return document.ExitStatus();
  }
  if (ClockIsRead(settings, TraceIsOpen(), ReadsStamps(channels)) && !ReadClockGuarded(session, document))
    return document.ExitStatus();
  PrefetchValues(session, ValuesToReadAhead(channels));
  // Each channel is written as soon as it is read: a failure later in the
  // walk keeps the lines before it.
  WalkChannels(channels, [&](const Channel& channel) { document.Write(ReadChannel(session, channel)); });
  if (!document.ErrorSeen())
    document.Summary("(SPS) " + settings.Description + ": State-Values of " + SummaryWordOf(invocation.ParameterLine));
  DisconnectPlc(session);
  EndRun(session, document);
  return document.ExitStatus();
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
  // The run's one document, made once start-up has settled the dialect: a
  // failure after that is reported in it too (the Nagios dialect says
  // UNKNOWN on standard output).
  std::optional<Document> document;
  std::string reason;
  try {
    platform::InitProcess();
    const std::string first = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    if (IsHelpWord(first)) {
      EmitHelp();
      return 0;
    }
    if (first == "--version") {
      EmitVersion();
      return 0;
    }
    const Startup startup = RunStartup(argc, argv);
    document.emplace(startup.Run.Dialect);
    if (!startup.Failure) return RunSequence(startup.Run, *document);
    if (startup.Failure->TraceFile) {
      document->TraceFileFailed();
    } else {
      document->StartupError(startup.Failure->Message);
    }
    return document->ExitStatus();
  } catch (const std::exception& failure) {
    reason = failure.what();
  } catch (...) {
    reason = "unexpected failure";
  }
  AbandonRun();
  platform::ErrorLine(std::string(kProgramName) + ": " + reason);
  // The exit status is the dialect's for a failure even when standard
  // output is what failed (a plugin host reads 1 as WARNING).
  if (!document) document.emplace(OutputDialect::PrtgXml);
  try {
    document->UnhandledFailure(reason);
  } catch (...) {
    // Standard output is gone; the line on standard error says why.
  }
  return document->ExitStatus();
}

}  // namespace tervalunx
