#pragma once
// The optional trace of one run: HomeDirectory + "\Profiler.Trc", one
// time-stamped line per step, switched on by "Profiler.Prf" anywhere in the
// ParameterLine.

#include <string>

namespace tervalunx {

// Tracing is switched on by this word anywhere in the ParameterLine.
constexpr const char* kTraceWord = "Profiler.Prf";

// Opens (creates or truncates) HomeDirectory + "\Profiler.Trc" when `wanted`.
// False when the file could not be created (after a second's wait): the
// document then says so (Document::TraceFileFailed) and the run ends
// without reading anything.
bool OpenTraceLog(bool wanted, const std::string& homeDirectory);

// True while the trace file is open.
bool TraceIsOpen();

// Appends "hh:mm:ss " + text while the trace is open; otherwise nothing.
void TraceLine(const std::string& text);

void CloseTraceLog();

}  // namespace tervalunx
