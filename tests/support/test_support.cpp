#include "tests/support/test_support.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/platform.h"
#include "report/trace_log.h"
#include "snap7.h"

namespace testing_support {

std::vector<int> SensorTest::sleeps;

bool SkipsAreFailures() {
  const char* wanted = std::getenv("TERVALUNX_NO_SKIPS");
  return wanted != nullptr && std::string(wanted) == "1";
}

TempDir::TempDir() {
  char pattern[] = "/tmp/tervalunx-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  nftw(
      path_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    EXPECT_TRUE(i > start && bytes[i - 1] == '\r') << "LF without CR after: " << bytes.substr(start, i - start);
    lines.push_back(bytes.substr(start, i > start ? i - start - 1 : 0));
    start = i + 1;
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last line end: " << bytes.substr(start);
  return lines;
}

std::vector<std::string> TraceTexts(const std::string& bytes) {
  static const std::regex kStamp("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] ");
  std::vector<std::string> texts;
  for (const std::string& line : CrLfLines(bytes)) {
    EXPECT_TRUE(std::regex_search(line, kStamp)) << "no time stamp: " << line;
    texts.push_back(line.size() >= 9 ? line.substr(9) : line);
  }
  return texts;
}

void SensorTest::SetUp() {
  tervalunx::ResetRunState();
  sleeps.clear();
  out.clear();
  tervalunx::platform::CaptureConsole(&out);
  tervalunx::platform::SetSleepHook([](int ms) { sleeps.push_back(ms); });
}

void SensorTest::TearDown() {
  tervalunx::CloseTraceLog();
  tervalunx::platform::CaptureConsole(nullptr);
  tervalunx::platform::SetSleepHook(nullptr);
  tervalunx::platform::SetSteadyClockOffset(0);
  tervalunx::ResetRunState();
}

bool IsPluginPerformanceData(const std::string& text) {
  static const std::regex kDatum(
      R"((?:'(?:[^'=]|'')+'|[^ '=]+)=(?:-?[0-9]+(?:\.[0-9]+)?(?:kWh|kW|Wh|W|ms|mV|mA|ml|MB|KB|TB|hl|lm|us|s|%|B|c|C|F|K|h|d|l|V|A)?|U))"
      R"((?:;(?:@?(?:~|-?[0-9]+(?:\.[0-9]+)?)?:?(?:-?[0-9]+(?:\.[0-9]+)?)?)?){0,4})");
  std::size_t at = 0;
  while (at < text.size()) {
    std::smatch match;
    const std::string rest = text.substr(at);
    if (!std::regex_search(rest, match, kDatum, std::regex_constants::match_continuous)) return false;
    at += static_cast<std::size_t>(match.length(0));
    if (at == text.size()) return true;
    if (text[at] != ' ') return false;
    ++at;
  }
  return false;
}

}  // namespace testing_support
