#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/failure.h"
#include "platform/platform.h"
#include "platform/replace_file.h"

namespace tervalunx::platform {

std::optional<std::string> ReplaceFileWith(const std::string& path, const std::string& bytes,
                                           const std::string& notThis) {
  const std::string native = NativePath(path);
  // The path as it leads (through links): a device, a FIFO, a folder or
  // standard output would become a regular file by the rename.
  struct stat target {};
  if (stat(native.c_str(), &target) == 0) {
    if (!S_ISREG(target.st_mode)) {
      return path +
             " is no regular file (a folder, a device, a pipe or a link to one): give the path of a profile "
             "file";
    }
    struct stat input {};
    if (!notThis.empty() && stat(NativePath(notThis).c_str(), &input) == 0 && input.st_dev == target.st_dev &&
        input.st_ino == target.st_ino) {
      return path + " is the table being imported: give the profile another name, such as one ending in .Prf";
    }
  } else if (errno != ENOENT) {
    return "cannot reach " + path + ": " + std::strerror(errno);
  }
  // mkstemp creates the file new (O_CREAT | O_EXCL: never through a link
  // or into a file that exists) under a name nobody could have planted.
  std::string temporary = native + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
  const mode_t mask = umask(0);
  umask(mask);
  File file(fd, path);  // closed on every way out
  const auto failed = [&] { return UnhandledFailure("cannot write " + path + ": " + std::strerror(errno)); };
  try {
    if (fchmod(fd, 0666 & ~mask) != 0) throw failed();
    WriteBytes(file, bytes);
    if (fsync(fd) != 0) throw failed();
    CloseFile(file);
  } catch (const UnhandledFailure& failure) {
    unlink(temporary.c_str());
    return std::string(failure.what());
  }
  if (rename(temporary.c_str(), native.c_str()) != 0) {
    const int renameError = errno;
    unlink(temporary.c_str());
    return "cannot write " + path + ": " + std::strerror(renameError);
  }
  return std::nullopt;
}

}  // namespace tervalunx::platform
