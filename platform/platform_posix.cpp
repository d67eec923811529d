#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "common/failure.h"
#include "platform/platform.h"
#include "platform/platform_system.h"

namespace tervalunx::platform {

namespace {

int NativeHandle(const File& file) {
  return static_cast<int>(file.Handle());
}
File Owned(int fd, const std::string& path) {
  return File(fd, path);
}

}  // namespace

void InitProcess() {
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
}

std::string CurrentDirectory() {
  std::string buffer(4096, '\0');
  while (getcwd(&buffer[0], buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.c_str();
}

std::string NativePath(const std::string& path) {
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
}

bool FileExists(const std::string& path) {
  const std::string native = NativePath(path);
  struct stat info;
  return stat(native.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

File OpenForReading(const std::string& path) {
  const std::string native = NativePath(path);
  // Only a regular file: a FIFO or a device (/dev/zero) would block the run
  // or never end, so it is refused as a file that cannot be read.
  // Non-blocking, so that opening a FIFO without a writer returns at once.
  const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw UnhandledFailure("cannot open " + path + ": " + ErrnoText());
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw UnhandledFailure("cannot read " + path + ": not a regular file");
  }
  return Owned(fd, path);
}

std::size_t ReadBytes(File& file, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = read(NativeHandle(file), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw UnhandledFailure("cannot read " + file.Path() + ": " + ErrnoText());
  }
}

unsigned long long FileSizeOf(const File& file) {
  struct stat info {};
  return fstat(NativeHandle(file), &info) == 0 ? static_cast<unsigned long long>(info.st_size) : 0;
}

File CreateSharedReadFile(const std::string& path) {
  const std::string native = NativePath(path);
  // Never through a link, and only into a regular file: a link planted in
  // the home folder must not make the run overwrite or create its target.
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
}

void WriteBytes(File& file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(NativeHandle(file), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw UnhandledFailure("cannot write " + file.Path() + ": " + ErrnoText());
    done += static_cast<std::size_t>(n);
  }
}

std::tm LocalTimeOf(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

bool CloseHandleOf(std::intptr_t handle) {
  return close(static_cast<int>(handle)) == 0;
}

}  // namespace tervalunx::platform
