#pragma once
// The rooms of tervalunx-check's report, one file each: the installation and
// the command words (check/installation_check), the settings
// (check/settings_check), the lines (check/lines_check), the channels
// (check/channels_check), the comparison with an earlier profile
// (check/profile_compare) and the words they share (check/check_parts).
// check/profile_check runs them in order; check/check_command is the
// program's command line.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/check_report.h"
#include "profile/channel_table.h"
#include "profile/profile_file.h"
#include "profile/typed_value.h"
#include "report/dialect.h"
#include "run/startup.h"

namespace tervalunx::checks {

// The monitoring server shows at most this many channels of one sensor.
constexpr std::size_t kPrtgChannels = 50;

// Where each key's value came from: the line that set it last.
using KeyLines = std::map<std::string, std::size_t>;

// The word after Host= in the parameters, resolved once per check run.
struct HostWord {
  std::optional<std::string> Host;  // nothing without Host=; "" when nothing follows it
  std::string Address;              // what a run connects to; "" with `Problem` set when it resolves to none
  std::string Problem;
};

struct LineVerdict {
  std::string Text;                                // what the Lines section says of it
  std::string Entry;                               // the channel entry it gave (without its sort key); "" when none
  std::optional<std::pair<int, int>> BlockLength;  // a data block's length as its source lays it out
};

std::string KeyName(const std::string& key);

std::string ConnectionTypeText(std::int16_t type);

std::string TsapText(const std::string& text);

std::string Shown(const std::string& text);

std::string FirstWordOf(const std::string& value);

std::string WhyNotTaken(const std::string& value, const std::string& word);

std::string TsapFormOf(const std::string& text);

bool IsDocumentationAddress(const std::string& address);

std::string LineNumber(std::size_t number);

std::string FirstBytes(const std::string& path);

bool CheckInstallation(Invocation& run, Report& report);

bool CheckProfileFile(const Invocation& run, Report& report);

void CheckWords(const Invocation& run, const std::vector<std::string>& words, Report& report);

void CheckSettings(const ProfileSettings& s, const HostWord& hostWord, const KeyLines& keyLines, Report& report);

std::string PassedOverReason(const Invocation& run, SymbolRule rule, const std::string& line);

const char* NearKey(const std::string& line);

std::string FixedKeyLine(const char* key, const std::string& line);

std::string LongerWordAround(const std::string& line, const std::string& word);

std::string GermanTypedAddress(std::string address);

void CheckMeaningWords(const std::string& at, const std::string& line, Report& report);

bool CheckTypedLine(const std::string& at, const std::string& line, bool typedProfile, Report& report);

std::vector<LineVerdict> CheckLines(const Invocation& run, const ProfileSettings& settings, KeyLines& keyLines,
                                    Report& report);

ChannelList ChannelsOf(Profile& profile);

std::string MeaningText(const ValueMeaning& v);

std::string FixOf(const Channel& c);

void ReportChannels(const ChannelList& list, const ChannelSlots& table, OutputDialect dialect, Report& report);

void ReportLines(const std::vector<LineVerdict>& verdicts, const std::string& stop, Report& report);

void CompareWith(const Invocation& run, const std::string& oldPath, const std::vector<Channel>& now, Report& report);

}  // namespace tervalunx::checks
