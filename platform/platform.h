#pragma once
// Everything the operating system gives the sensor. The rest of the system
// speaks in Windows paths ("C:\Prtg_Path.Txt", HomeDirectory + "\" + name);
// only this layer maps them when it touches the file system.

#include <cstddef>
#include <string>

namespace tervalunx::platform {

struct InFile;
struct OutFile;

// Once at process start: write failures on standard output must come back as
// errors (no SIGPIPE death), and CR LF must reach the console unchanged.
void InitProcess();

// The current directory, as the system reports it.
std::string CurrentDirectory();

// A Windows-form path as the file system here knows it. On Windows: unchanged.
// Elsewhere every "\" becomes "/", and "X:\rest" lives under
// $TERVALUNX_DRIVES/x/rest (default root /mnt, where WSL mounts drives).
std::string NativePath(const std::string& path);

// True when path names an existing file; a folder does not count.
bool FileExists(const std::string& path);

// Opens a regular file for reading, shared with other readers. Any failure,
// and any other kind of file (a FIFO, a device), is an UnhandledFailure
// naming the path: such a file could block the run or never end.
InFile* OpenForReading(const std::string& path);
// Up to `size` bytes into buffer; 0 at the end of the file. A read error is
// an UnhandledFailure.
std::size_t ReadBytes(InFile* file, char* buffer, std::size_t size);
void CloseFile(InFile* file);

// Creates or truncates a regular file that others may read, but not write,
// while it is open. Null when it cannot be created, and when the name is a
// link (symbolic or hard) or anything but a regular file (nothing is followed
// or emptied then).
OutFile* CreateSharedReadFile(const std::string& path);
// Writes all bytes; a failure (disk full, medium gone) is an UnhandledFailure.
void WriteBytes(OutFile* file, const std::string& bytes);
void CloseFile(OutFile* file);

// Writes all bytes to standard output at once; a failure (closed stream,
// broken pipe) is an UnhandledFailure.
void ConsoleWrite(const std::string& bytes);
// One line on standard error; failures there are ignored (nowhere to report).
void ErrorLine(const std::string& text);

// Local time of day as "hh:mm:ss", 24-hour clock.
std::string LocalTimeText();

void SleepMilliseconds(int milliseconds);

// One TCP connection attempt, for the profile check's PLC probe: refused,
// no answer within timeoutMs, or reachable; reachable but closed by the peer
// within closeWaitMs without a word (a PLC without a free connection does
// that). The connection is closed again.
enum class TcpProbe { Reachable, ClosedAtOnce, Refused, NoAnswer, BadAddress };
// `connectMs` gets the milliseconds the connect took.
TcpProbe ProbeTcpPort(const std::string& address, int port, int timeoutMs, int closeWaitMs, long long& connectMs);

// The system's error number for a timed-out socket operation, as Snap7 puts
// it into the TCP part of its codes.
int TcpTimeoutErrorNumber();

// Milliseconds of a steady clock, for timing steps.
long long SteadyMilliseconds();

// Serves the window messages of the process. A console program without
// windows has none; this exists so that the retry pause keeps its shape.
void ProcessPendingMessages();

// Test seams: console bytes go to *sink instead of standard output (null to
// restore), and sleeps are reported to hook instead of taken (null to restore).
void CaptureConsole(std::string* sink);
void SetSleepHook(void (*hook)(int milliseconds));

}  // namespace tervalunx::platform
