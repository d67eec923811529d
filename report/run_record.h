#pragma once
// The run-wide record: only the open trace file, which every step may write
// to. Everything else is handed from step to step as values (the invocation,
// the profile, the channels, the PLC session, the document). One process
// makes one run, so there is one record, CurrentRun(), reached from report/
// alone.

#include "platform/platform.h"

namespace tervalunx {

struct RunState {
  platform::File TraceFile;  // the trace log while it is open; not open otherwise
};

RunState& CurrentRun();

// Back to the state of a fresh process (tests run many runs in one process).
void ResetRunState();

}  // namespace tervalunx
