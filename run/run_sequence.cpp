#include "run/run_sequence.h"

#include <exception>

#include "common/date_time.h"
#include "common/run_state.h"
#include "common/text.h"
#include "platform/platform.h"
#include "plc/batch_read.h"
#include "plc/byte_read.h"
#include "plc/plc_connection.h"
#include "profile/channel_table.h"
#include "profile/profile_file.h"
#include "report/help_text.h"
#include "report/output_dialects.h"
#include "report/trace_log.h"
#include "run/startup.h"
#include "snap7.h"

namespace tervalunx {

namespace {

// Releases the client at the run end; the client is never copied, as each
// copy would destroy the same handle.
void ReleaseClient() {
  RunState& run = CurrentRun();
  delete run.Client;
  run.Client = nullptr;
}

// The last steps of every run that created the client.
void CloseRun() {
  TraceLine("SPS Ending Connection...");
  ReleaseClient();
  CloseTraceLog();
}

void EndRun() {
  EmitFooter();
  CloseRun();
}

// False after error 1008 (the run has then been shut down).
bool ReadClockGuarded() {
  // A failure raised inside the client library while the clock is read is a
  // C++ exception leaving the call (std::bad_alloc and the like from Snap7).
  // It cannot be told apart from a broken client, so the run stops with 1008.
  // The result code of the clock read is never such a failure.
  try {
    ReadPlcClock();
  } catch (...) {
    EmitFatalPlcError("Error 1008: SPS Date/Time failed...");
    DisconnectPlc();
    CloseRun();  // no footer: EmitFatalPlcError has closed the document
    return false;
  }
  const RunState& run = CurrentRun();
  TraceLine("PDU Date/Time: " + DateText(run.PlcDateTime) + " " + Copy(TimeText(run.PlcDateTime), 1, 5));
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

void RunSequence() {
  RunState& run = CurrentRun();
  ReadProfile();
  SortChannelTable(run.ChannelTable, kChannelSlots - 1);
  StripSortKeys(run.ChannelTable);

  const ProfileSettings& settings = run.Settings;
  if (settings.IpAddress.empty() || settings.Rack.empty() || settings.Slot.empty()) {
    EmitStartupError("Error 1007: Profile Parameters invalid...");
    return;  // an opened trace file stays empty
  }
  run.RackNumber = WholeNumberOrFail(settings.Rack, "Rack");
  run.SlotNumber = WholeNumberOrFail(settings.Slot, "Slot");

  TraceLine(std::string("SNS ") + kProgramName + " Ver " + kProgramVersion + " / " + kProgramDate);
  TraceLine("SNS Params: " + ParamsTextOf(run.ParameterLine, settings.ProfileName));
  TraceLine("SNS IP=" + settings.IpAddress + ",SPS=" + settings.PlcType);
  TraceLine("SPS Starting Connection...");
  run.Client = new TS7Client();
  EmitHeader();
  if (!ConnectPlc()) {
    EndRun();
    return;
  }
  // The clock's one use is the trace's date line: a batched run reads it only
  // when traced, sparing the PLC a request per poll. One request per byte
  // keeps the full wire sequence.
  const bool clockWanted = settings.SingleReads || run.TraceFile != nullptr;
  if (settings.PlcType != "LOGO!" && clockWanted && !ReadClockGuarded()) return;
  PrefetchWalkBytes(WalkReadTargets(run.ChannelTable));
  WalkChannelTable(ReadAreaByte);
  if (!run.ErrorSeen)
    EmitSummary("(SPS) " + settings.Description + ": State-Values of " + SummaryWordOf(run.ParameterLine));
  DisconnectPlc();
  EndRun();
}

namespace {

// After a failure that ends the process: frees what the run holds without
// writing anything more (the trace file is closed as it stands).
void AbandonRun() {
  ReleaseClient();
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
    } else if (RunStartup(argc, argv)) {
      RunSequence();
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
