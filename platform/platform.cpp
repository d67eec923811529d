#include "platform/platform.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "common/failure.h"

#ifdef _WIN32
#include <winsock2.h>
// winsock2.h before windows.h
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace tervalunx::platform {

namespace {

std::string* g_console_sink = nullptr;
void (*g_sleep_hook)(int) = nullptr;
long long g_steady_offset = 0;

std::string ErrnoText() {
  return std::strerror(errno);
}

}  // namespace

namespace {

#ifdef _WIN32
HANDLE NativeHandle(const File& file) {
  return reinterpret_cast<HANDLE>(file.Handle());
}
File Owned(HANDLE handle, const std::string& path) {
  return File(reinterpret_cast<std::intptr_t>(handle), path);
}
bool CloseHandleOf(std::intptr_t handle) {
  return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}
#else
int NativeHandle(const File& file) {
  return static_cast<int>(file.Handle());
}
File Owned(int fd, const std::string& path) {
  return File(fd, path);
}
bool CloseHandleOf(std::intptr_t handle) {
  return close(static_cast<int>(handle)) == 0;
}
#endif

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) CloseHandleOf(handle_);
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kClosed;
  }
  return *this;
}

File::~File() {
  if (IsOpen()) CloseHandleOf(handle_);
}

std::intptr_t File::Release() {
  const std::intptr_t handle = handle_;
  handle_ = kClosed;
  return handle;
}

void InitProcess() {
#ifdef _WIN32
  // Text mode would turn each LF of our CR LF into a second CR.
  _setmode(_fileno(stdout), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);
  // A descriptor 0-2 that the caller left closed would be taken by the next
  // file opened (the trace file would receive the document). /dev/null opened
  // read-only fills it, so that a write there still fails as on a closed one.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", O_RDONLY);
      if (opened >= 0 && opened != fd) close(opened);  // fd was taken in between: nothing to fill
    }
  }
#endif
}

std::string CurrentDirectory() {
#ifdef _WIN32
  char buffer[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  return (n == 0 || n > MAX_PATH) ? std::string() : std::string(buffer, n);
#else
  std::string buffer(4096, '\0');
  while (getcwd(&buffer[0], buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.c_str();
#endif
}

std::string NativePath(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  std::string result = path;
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  const bool drive = result.size() >= 2 && result[1] == ':' &&
                     ((result[0] >= 'A' && result[0] <= 'Z') || (result[0] >= 'a' && result[0] <= 'z'));
  if (!drive) return result;
  const char* root = std::getenv("TERVALUNX_DRIVES");
  std::string mapped = (root != nullptr && *root != '\0') ? root : "/mnt";
  if (mapped.back() != '/') mapped += '/';
  mapped += static_cast<char>(result[0] | 0x20);  // drive letter in lower case
  std::string rest = result.substr(2);
  if (!rest.empty() && rest[0] != '/') mapped += '/';
  return mapped + rest;
#endif
}

bool FileExists(const std::string& path) {
  const std::string native = NativePath(path);
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesA(native.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
  struct stat info;
  return stat(native.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
#endif
}

File OpenForReading(const std::string& path) {
  const std::string native = NativePath(path);
  // Only a regular file: a FIFO or a device (/dev/zero) would block the run
  // or never end, so it is refused as a file that cannot be read.
#ifdef _WIN32
  HANDLE handle = CreateFileA(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw UnhandledFailure("cannot open " + path);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    throw UnhandledFailure("cannot read " + path + ": not a regular file");
  }
  return Owned(handle, path);
#else
  // Non-blocking, so that opening a FIFO without a writer returns at once.
  const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw UnhandledFailure("cannot open " + path + ": " + ErrnoText());
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw UnhandledFailure("cannot read " + path + ": not a regular file");
  }
  return Owned(fd, path);
#endif
}

std::size_t ReadBytes(File& file, char* buffer, std::size_t size) {
#ifdef _WIN32
  DWORD n = 0;
  if (!ReadFile(NativeHandle(file), buffer, static_cast<DWORD>(size), &n, nullptr)) {
    throw UnhandledFailure("cannot read " + file.Path());
  }
  return n;
#else
  for (;;) {
    const ssize_t n = read(NativeHandle(file), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw UnhandledFailure("cannot read " + file.Path() + ": " + ErrnoText());
  }
#endif
}

unsigned long long FileSizeOf(const File& file) {
#ifdef _WIN32
  LARGE_INTEGER size{};
  return GetFileSizeEx(NativeHandle(file), &size) ? static_cast<unsigned long long>(size.QuadPart) : 0;
#else
  struct stat info {};
  return fstat(NativeHandle(file), &info) == 0 ? static_cast<unsigned long long>(info.st_size) : 0;
#endif
}

File CreateSharedReadFile(const std::string& path) {
  const std::string native = NativePath(path);
  // Never through a link, and only into a regular file: a link planted in
  // the home folder must not make the run overwrite or create its target.
#ifdef _WIN32
  HANDLE handle = CreateFileA(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return File();
  BY_HANDLE_FILE_INFORMATION info{};
  // A second name (a hard link) would let the run write through it into
  // another file, as a symbolic link would.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      info.nNumberOfLinks > 1 || !SetEndOfFile(handle)) {
    CloseHandle(handle);
    return File();
  }
  return Owned(handle, path);
#else
  // As on Windows, where the file is shared for reading only: a second
  // writer (a parallel traced run) is kept out by an exclusive lock, taken
  // before the file is emptied so that the holder's lines stay whole.
  // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting.
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return File();
  struct stat info {};
  // A file of more than one name is a hard link planted as the trace file:
  // writing would change the other name's file, as through a symbolic link.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ftruncate(fd, 0) != 0) {
    close(fd);
    return File();
  }
  return Owned(fd, path);
#endif
}

void WriteBytes(File& file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
#ifdef _WIN32
    DWORD n = 0;
    if (!WriteFile(NativeHandle(file), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) {
      throw UnhandledFailure("cannot write " + file.Path());
    }
#else
    const ssize_t n = write(NativeHandle(file), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw UnhandledFailure("cannot write " + file.Path() + ": " + ErrnoText());
#endif
    done += static_cast<std::size_t>(n);
  }
}

void CloseFile(File& file) {
  if (!file.IsOpen()) return;
  const std::string path = file.Path();
  if (!CloseHandleOf(file.Release())) throw UnhandledFailure("cannot close " + path);
}

void ConsoleWrite(const std::string& bytes) {
  if (g_console_sink != nullptr) {
    *g_console_sink += bytes;
    return;
  }
  if (bytes.empty()) return;
  // Unbuffered, so that a failure is seen at the line that caused it and
  // nothing written before it is lost.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    throw UnhandledFailure(std::string("cannot write to standard output: ") + ErrnoText());
  }
}

void ErrorLine(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void SleepMilliseconds(int milliseconds) {
  if (g_sleep_hook != nullptr) {
    g_sleep_hook(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

long long SteadyMilliseconds() {
  return g_steady_offset +
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count();
}

void ProcessPendingMessages() {
  // No windows, so no message queue to serve, on either platform.
}

void CaptureConsole(std::string* sink) {
  g_console_sink = sink;
}

void SetSleepHook(void (*hook)(int)) {
  g_sleep_hook = hook;
}

void SetSteadyClockOffset(long long milliseconds) {
  g_steady_offset = milliseconds;
}

}  // namespace tervalunx::platform
