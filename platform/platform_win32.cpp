#include <winsock2.h>
// winsock2.h before windows.h
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <ctime>

#include "common/failure.h"
#include "platform/platform.h"
#include "platform/platform_system.h"

namespace tervalunx::platform {

namespace {

HANDLE NativeHandle(const File& file) {
  return reinterpret_cast<HANDLE>(file.Handle());
}
File Owned(HANDLE handle, const std::string& path) {
  return File(reinterpret_cast<std::intptr_t>(handle), path);
}

}  // namespace

void InitProcess() {
  // Text mode would turn each LF of our CR LF into a second CR.
  _setmode(_fileno(stdout), _O_BINARY);
}

std::string CurrentDirectory() {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  return (n == 0 || n > MAX_PATH) ? std::string() : std::string(buffer, n);
}

std::string NativePath(const std::string& path) {
  return path;
}

bool FileExists(const std::string& path) {
  const std::string native = NativePath(path);
  const DWORD attributes = GetFileAttributesA(native.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

File OpenForReading(const std::string& path) {
  const std::string native = NativePath(path);
  // Only a regular file: a FIFO or a device (/dev/zero) would block the run
  // or never end, so it is refused as a file that cannot be read.
  HANDLE handle = CreateFileA(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw UnhandledFailure("cannot open " + path);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    throw UnhandledFailure("cannot read " + path + ": not a regular file");
  }
  return Owned(handle, path);
}

std::size_t ReadBytes(File& file, char* buffer, std::size_t size) {
  DWORD n = 0;
  if (!ReadFile(NativeHandle(file), buffer, static_cast<DWORD>(size), &n, nullptr)) {
    throw UnhandledFailure("cannot read " + file.Path());
  }
  return n;
}

unsigned long long FileSizeOf(const File& file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(NativeHandle(file), &size) ? static_cast<unsigned long long>(size.QuadPart) : 0;
}

File CreateSharedReadFile(const std::string& path) {
  const std::string native = NativePath(path);
  // Never through a link, and only into a regular file: a link planted in
  // the home folder must not make the run overwrite or create its target.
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
}

void WriteBytes(File& file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(NativeHandle(file), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) {
      throw UnhandledFailure("cannot write " + file.Path());
    }
    done += static_cast<std::size_t>(n);
  }
}

std::tm LocalTimeOf(std::time_t now) {
  std::tm local{};
  localtime_s(&local, &now);
  return local;
}

bool CloseHandleOf(std::intptr_t handle) {
  return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

}  // namespace tervalunx::platform
