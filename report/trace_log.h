#pragma once
// The optional trace of one run: HomeDirectory + "\Profiler.Trc", one
// time-stamped line per step, switched on by "Profiler.Prf" anywhere in the
// ParameterLine.

#include <string>

namespace tervalunx {

// Opens (creates or truncates) the trace file when tracing is switched on.
// False when the file could not be created: "* Trace-File failed..." has then
// been written and the run must end (exit status 0) without reading anything.
bool OpenTraceLog();

// Appends "hh:mm:ss " + text while the trace is open; otherwise nothing.
void TraceLine(const std::string& text);

void CloseTraceLog();

}  // namespace tervalunx
