#include "report/run_record.h"

namespace tervalunx {

namespace {
RunState g_run;
}

RunState& CurrentRun() {
  return g_run;
}

void ResetRunState() {
  g_run = RunState();
}

}  // namespace tervalunx
