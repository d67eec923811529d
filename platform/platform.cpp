#include "platform/platform.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "common/failure.h"
#include "common/text.h"
#include "platform/dns_message.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/socket.h>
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

#ifdef _WIN32
std::string ResolveIPv4(const std::string& name, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* numeric = nullptr;
  // A text the library reads as an address (10.1, 0x7F.0.0.1) is no name.
  if (getaddrinfo(name.c_str(), nullptr, &hints, &numeric) == 0) {
    freeaddrinfo(numeric);
    return std::string();
  }
  hints.ai_flags = 0;
  // The resolver may wait far longer than a run may (a DNS server that does
  // not answer): it runs beside the run, which waits at most timeoutMs and
  // then goes on without it.
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::string address;
  };
  const auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, name, hints] {
    std::string found;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) == 0 && result != nullptr) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
      const unsigned long host = ntohl(in->sin_addr.s_addr);
      found = std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 255) + "." +
              std::to_string((host >> 8) & 255) + "." + std::to_string(host & 255);
      freeaddrinfo(result);
    }
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->address = found;
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->mutex);
  lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lookup->finished; });
  return lookup->finished ? lookup->address : std::string();
}
#else
namespace {

// The name servers (IPv4, at most three, as the C library takes them) and
// search domains of /etc/resolv.conf.
struct ResolverConfig {
  std::vector<std::string> servers;
  std::vector<std::string> search;
};

// The text of a system file such as /etc/hosts, at most 1 MiB of it; "" when
// it is no regular file (a FIFO there would block the run) or cannot be read.
std::string SystemFileText(const std::string& path) {
  std::string text;
  try {
    File file = OpenForReading(path);
    char buffer[4096];
    while (text.size() < (1u << 20)) {
      const std::size_t n = ReadBytes(file, buffer, sizeof buffer);
      if (n == 0) break;
      text.append(buffer, n);
    }
  } catch (const UnhandledFailure&) {
    return std::string();
  }
  return text;
}

ResolverConfig ReadResolverConfig() {
  ResolverConfig config;
  std::istringstream file(SystemFileText("/etc/resolv.conf"));
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line.substr(0, line.find_first_of("#;")));
    std::string key, word;
    words >> key;
    in_addr parsed{};
    if (key == "nameserver" && words >> word && inet_pton(AF_INET, word.c_str(), &parsed) == 1 &&
        config.servers.size() < 3) {
      config.servers.push_back(word);
    } else if (key == "search" || key == "domain") {
      config.search.clear();  // the last of them counts
      while (words >> word) config.search.push_back(word);
    }
  }
  return config;
}

// The address in /etc/hosts; "" when the file does not name it.
std::string FromHostsFile(const std::string& name) {
  std::istringstream hosts(SystemFileText("/etc/hosts"));
  std::string line;
  const std::string wanted = Lower(name);
  while (std::getline(hosts, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string address, alias;
    in_addr parsed{};
    if (!(words >> address) || inet_pton(AF_INET, address.c_str(), &parsed) != 1) continue;
    while (words >> alias) {
      if (Lower(alias) == wanted) return address;
    }
  }
  return std::string();
}

// Asks every server for the name's address until `deadline` (steady
// milliseconds), once more at half the time for those that have not
// answered (a datagram may be lost). NoSuchName when a server says the name
// does not exist; NoAddress when none gives an address.
DnsAnswer AskNameServers(const std::vector<std::string>& servers, const std::string& name, long long deadline) {
  DnsAnswer result;
  result.verdict = DnsVerdict::NoAddress;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return result;
  std::random_device random;
  const auto id = static_cast<std::uint16_t>(random());
  const std::string query = DnsQuery(id, name);
  if (query.empty()) {
    close(fd);
    return result;
  }
  std::vector<sockaddr_in> peers;
  for (const std::string& server : servers) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(53);
    inet_pton(AF_INET, server.c_str(), &peer.sin_addr);
    peers.push_back(peer);
  }
  std::vector<bool> answered(peers.size(), false);
  const auto send = [&] {
    for (std::size_t i = 0; i < peers.size(); ++i) {
      if (!answered[i])
        sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&peers[i]), sizeof peers[i]);
    }
  };
  send();
  const long long resend = SteadyMilliseconds() + (deadline - SteadyMilliseconds()) / 2;
  bool resent = false;
  std::size_t refusals = 0;
  while (refusals < peers.size()) {
    const long long now = SteadyMilliseconds();
    if (now >= deadline) break;
    if (!resent && now >= resend) send(), resent = true;
    const long long wait = (resent ? deadline : resend) - now;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval timeout{static_cast<time_t>(wait / 1000), static_cast<suseconds_t>(wait % 1000 * 1000)};
    if (select(fd + 1, &readable, nullptr, nullptr, &timeout) <= 0) continue;
    char buffer[1500];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (got <= 0) continue;
    // Only the servers asked, from the port asked.
    std::size_t server = 0;
    while (server < peers.size() &&
           (peers[server].sin_addr.s_addr != from.sin_addr.s_addr || peers[server].sin_port != from.sin_port)) {
      ++server;
    }
    if (server == peers.size() || answered[server]) continue;
    const DnsAnswer answer = ReadDnsAnswer(std::string(buffer, static_cast<std::size_t>(got)), id, name);
    if (answer.verdict == DnsVerdict::NotOurs) continue;
    answered[server] = true;
    if (answer.verdict != DnsVerdict::NoAddress) {
      result = answer;
      break;
    }
    ++refusals;
  }
  close(fd);
  return result;
}

}  // namespace

std::string ResolveIPv4(const std::string& name, int timeoutMs) {
  // The programs are linked statically, and glibc's resolver would load the
  // name-service libraries of the glibc it was built with at run time: the
  // hosts file first, then the name servers of /etc/resolv.conf, asked here.
  in_addr numeric{};
  if (name.empty() || inet_aton(name.c_str(), &numeric) != 0) return std::string();  // 10.1, 0x7F.0.0.1: no name
  const long long deadline = SteadyMilliseconds() + timeoutMs;
  std::string address = FromHostsFile(name);
  if (!address.empty()) return address;
  // localhost and its subdomains are this machine, never a name server's to say.
  std::string lower = Lower(name);
  if (lower.back() == '.') lower.pop_back();
  if (lower == "localhost" || (lower.size() > 10 && lower.compare(lower.size() - 10, 10, ".localhost") == 0)) {
    return "127.0.0.1";
  }
  const ResolverConfig config = ReadResolverConfig();
  if (config.servers.empty()) return std::string();
  // The C library's order: a name with a dot as it is first, one without
  // through the search domains first; a name ending in a dot as it is only.
  std::vector<std::string> candidates;
  const bool dotted = name.find('.') != std::string::npos;
  if (dotted) candidates.push_back(name);
  if (name.back() != '.') {
    for (const std::string& domain : config.search) candidates.push_back(name + "." + domain);
    if (!dotted) candidates.push_back(name);
  }
  // Each name in turn has all the time left: a slow answer to the first
  // still counts, and the next name is asked once every server has said
  // that the one before has no address.
  for (const std::string& candidate : candidates) {
    if (SteadyMilliseconds() >= deadline) break;
    const DnsAnswer answer = AskNameServers(config.servers, candidate, deadline);
    if (answer.verdict == DnsVerdict::Address) return answer.address;
  }
  return std::string();
}
#endif

int TcpTimeoutErrorNumber() {
#ifdef _WIN32
  return WSAETIMEDOUT;
#else
  return ETIMEDOUT;
#endif
}

bool ReplaceFileWith(const std::string& path, const std::string& bytes) {
  const std::string native = NativePath(path), temporary = native + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
#ifdef _WIN32
  const bool moved = MoveFileExA(temporary.c_str(), native.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  const bool moved = std::rename(temporary.c_str(), native.c_str()) == 0;
#endif
  if (!moved) std::remove(temporary.c_str());
  return moved;
}

int TcpRefusedErrorNumber() {
#ifdef _WIN32
  return WSAECONNREFUSED;
#else
  return ECONNREFUSED;
#endif
}

TcpProbe ProbeTcpPort(const std::string& address, int port, int timeoutMs, int closeWaitMs, long long& connectMs) {
  const long long start = SteadyMilliseconds();
  connectMs = 0;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<unsigned short>(port));
  // inet_addr: older MinGW headers lack inet_pton.
  peer.sin_addr.s_addr = inet_addr(address.c_str());
  if (peer.sin_addr.s_addr == INADDR_NONE) return TcpProbe::BadAddress;
#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) return TcpProbe::NoAnswer;
  u_long nonBlocking = 1;
  ioctlsocket(fd, FIONBIO, &nonBlocking);
  const auto closeSocket = [&] { closesocket(fd); };
  const int nfds = 0;
#else
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return TcpProbe::NoAnswer;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const auto closeSocket = [&] { close(fd); };
  const int nfds = fd + 1;
#endif
  TcpProbe result = TcpProbe::Reachable;
  if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_SET(fd, &writable);
    failed = writable;
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(nfds, nullptr, &writable, &failed, &wait) <= 0) {
      result = TcpProbe::NoAnswer;
    } else {
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
      if (error != 0 || FD_ISSET(fd, &failed)) result = TcpProbe::Refused;
    }
  }
  connectMs = SteadyMilliseconds() - start;
  if (result == TcpProbe::Reachable) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval wait{closeWaitMs / 1000, (closeWaitMs % 1000) * 1000};
    char byte;
    if (select(nfds, &readable, nullptr, nullptr, &wait) > 0 && recv(fd, &byte, 1, 0) <= 0)
      result = TcpProbe::ClosedAtOnce;
  }
  closeSocket();
  return result;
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
