#pragma once
// The run-wide record: only what the run's behaviour carries across the
// whole run and no single step owns. Everything else is handed from step to
// step as values (the invocation, the profile, the channels, the PLC
// session). One process makes one run, so there is one record, CurrentRun().

#include "platform/platform.h"
#include "report/dialect.h"

namespace tervalunx {

struct RunState {
  OutputDialect Dialect = OutputDialect::PrtgXml;  // settled by start-up before the first line; every output reads it
  bool ErrorSeen = false;                          // an error was reported after start-up; suppresses the summary
  long long ChannelCount = 0;  // EmitChannel calls so far, written or not (MessageStatistic writes ten)
  platform::File TraceFile;    // the trace log while it is open; not open otherwise
};

RunState& CurrentRun();

// Back to the state of a fresh process (tests run many runs in one process).
void ResetRunState();

}  // namespace tervalunx
