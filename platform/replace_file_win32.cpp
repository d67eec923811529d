#include <windows.h>

#include <string>

#include "common/failure.h"
#include "platform/platform.h"
#include "platform/replace_file.h"

namespace tervalunx::platform {

namespace {

// The file's volume and index; false when it cannot be opened.
bool IdentityOf(const std::string& native, BY_HANDLE_FILE_INFORMATION& info, DWORD& type) {
  HANDLE handle = CreateFileA(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  type = GetFileType(handle);
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return known || type != FILE_TYPE_DISK;
}

}  // namespace

std::optional<std::string> ReplaceFileWith(const std::string& path, const std::string& bytes,
                                           const std::string& notThis) {
  const std::string native = NativePath(path);
  BY_HANDLE_FILE_INFORMATION target{};
  DWORD type = FILE_TYPE_UNKNOWN;
  if (IdentityOf(native, target, type)) {
    if (type != FILE_TYPE_DISK || (target.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return path + " is no regular file (a folder or a device): give the path of a profile file";
    }
    BY_HANDLE_FILE_INFORMATION input{};
    DWORD inputType = FILE_TYPE_UNKNOWN;
    if (!notThis.empty() && IdentityOf(NativePath(notThis), input, inputType) &&
        input.dwVolumeSerialNumber == target.dwVolumeSerialNumber && input.nFileIndexHigh == target.nFileIndexHigh &&
        input.nFileIndexLow == target.nFileIndexLow) {
      return path + " is the table being imported: give the profile another name, such as one ending in .Prf";
    }
  }
  // CREATE_NEW: never into a file that exists; the name is this process's
  // and this moment's, tried again when taken.
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string temporary;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = native + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) + "-" +
                std::to_string(attempt) + ".tmp";
    handle = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) return "cannot create a temporary file beside " + path;
  File file(reinterpret_cast<std::intptr_t>(handle), path);  // closed on every way out
  bool written = true;
  try {
    WriteBytes(file, bytes);
    written = FlushFileBuffers(handle) != 0;
    CloseFile(file);
  } catch (const UnhandledFailure&) {
    written = false;
  }
  if (!written || MoveFileExA(temporary.c_str(), native.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    file = File();  // closed before the file is deleted
    DeleteFileA(temporary.c_str());
    return "cannot write " + path + ": check the folder and that no program holds the file";
  }
  return std::nullopt;
}

}  // namespace tervalunx::platform
