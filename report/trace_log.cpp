#include "report/trace_log.h"

#include "common/run_state.h"
#include "common/text.h"
#include "platform/platform.h"

namespace tervalunx {

bool OpenTraceLog() {
  RunState& run = CurrentRun();
  if (!Contains(run.ParameterLine, "Profiler.Prf")) return true;
  run.TraceFile = platform::CreateSharedReadFile(run.HomeDirectory + "\\Profiler" + ".Trc");
  if (run.TraceFile != nullptr) return true;
  platform::ConsoleWrite("* Trace-File failed...\r\n");
  platform::SleepMilliseconds(1000);
  return false;
}

void TraceLine(const std::string& text) {
  RunState& run = CurrentRun();
  if (run.TraceFile == nullptr) return;
  platform::WriteBytes(run.TraceFile, platform::LocalTimeText() + " " + text + "\r\n");
}

void CloseTraceLog() {
  RunState& run = CurrentRun();
  if (run.TraceFile == nullptr) return;
  platform::OutFile* file = run.TraceFile;
  run.TraceFile = nullptr;
  platform::CloseFile(file);
}

}  // namespace tervalunx
