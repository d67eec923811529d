#pragma once
// Everything the operating system gives the sensor. The rest of the system
// speaks in Windows paths ("C:\Prtg_Path.Txt", HomeDirectory + "\" + name);
// only this layer maps them when it touches the file system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace tervalunx::platform {

// An open file, closed when it goes out of scope (quietly: a close whose
// failure matters is CloseFile). Move-only: one owner closes it once.
class File {
 public:
  File() = default;
  File(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) { other.handle_ = kClosed; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool IsOpen() const { return handle_ != kClosed; }
  std::intptr_t Handle() const { return handle_; }
  const std::string& Path() const { return path_; }  // the Windows-form path it was opened by
  // Gives up the handle without closing it.
  std::intptr_t Release();

 private:
  static constexpr std::intptr_t kClosed = -1;  // a descriptor, or a HANDLE's value
  std::intptr_t handle_ = kClosed;
  std::string path_;
};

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
File OpenForReading(const std::string& path);
// Up to `size` bytes into buffer; 0 at the end of the file. A read error is
// an UnhandledFailure.
std::size_t ReadBytes(File& file, char* buffer, std::size_t size);
// The size of an open regular file in bytes, as it stands now.
unsigned long long FileSizeOf(const File& file);

// Creates or truncates a regular file that others may read, but not write,
// while it is open. Not open when it cannot be created, and when the name is a
// link (symbolic or hard) or anything but a regular file (nothing is followed
// or emptied then).
File CreateSharedReadFile(const std::string& path);
// Writes all bytes; a failure (disk full, medium gone) is an UnhandledFailure.
void WriteBytes(File& file, const std::string& bytes);
// Closes the file now; a failure (the last bytes not written) is an
// UnhandledFailure. The file is closed either way.
void CloseFile(File& file);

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

// The IPv4 address of a host name in dotted-decimal form, within timeoutMs;
// "" when the name does not resolve to one in that time, and for a text the
// C library would read as a numeric address (10.1, 0x7F.0.0.1): no name.
// Windows asks the system's resolver; elsewhere c-ares reads /etc/hosts,
// then asks the name servers of /etc/resolv.conf (the programs are static:
// no name-service libraries are loaded).
std::string ResolveIPv4(const std::string& name, int timeoutMs);

// The system's error number for a timed-out socket operation, as Snap7 puts
// it into the TCP part of its codes.
int TcpTimeoutErrorNumber();

// The same for a connection refused (nothing listens on the port).
int TcpRefusedErrorNumber();

// Milliseconds of a steady clock, for timing steps.
long long SteadyMilliseconds();

// Serves the window messages of the process. A console program without
// windows has none; this exists so that the retry pause keeps its shape.
void ProcessPendingMessages();

// Test seams: console bytes go to *sink instead of standard output (null to
// restore), and sleeps are reported to hook instead of taken (null to restore).
void CaptureConsole(std::string* sink);
void SetSleepHook(void (*hook)(int milliseconds));
// Test seam: the steady clock runs this many milliseconds ahead (0 restores).
void SetSteadyClockOffset(long long milliseconds);

}  // namespace tervalunx::platform
