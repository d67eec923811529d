#include "report/trace_log.h"

#include "platform/platform.h"
#include "report/run_record.h"

namespace tervalunx {

bool OpenTraceLog(bool wanted, const std::string& homeDirectory) {
  if (!wanted) return true;
  RunState& run = CurrentRun();
  run.TraceFile = platform::CreateSharedReadFile(homeDirectory + "\\Profiler" + ".Trc");
  if (run.TraceFile.IsOpen()) return true;
  platform::SleepMilliseconds(1000);
  return false;
}

bool TraceIsOpen() {
  return CurrentRun().TraceFile.IsOpen();
}

void TraceLine(const std::string& text) {
  RunState& run = CurrentRun();
  if (!run.TraceFile.IsOpen()) return;
  platform::WriteBytes(run.TraceFile, platform::LocalTimeText() + " " + text + "\r\n");
}

void CloseTraceLog() {
  platform::CloseFile(CurrentRun().TraceFile);
}

}  // namespace tervalunx
