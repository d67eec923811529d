#pragma once
// The forms of standard output, fixed per installation by the first line of
// its dialect file: the monitoring server's three, and the status line of a
// monitoring plugin (Nagios, opt-in).

#include <cstddef>
#include <string>

namespace tervalunx {

enum class OutputDialect { PrtgXml, MessageStatistic, ConText, Nagios };

// The words a dialect file may declare, as the sensor reads them (the case
// counts, but for Nagios); any other word, and an empty file, give PrtgXml.
constexpr const char* kDialectWords[] = {"PrtgXml", "MessageStatistic", "ConText", "Nagios"};

// MessageStatistic's format takes this many channels at most.
constexpr std::size_t kMessageStatisticChannels = 10;

// The dialect a dialect file's first line declares, trimmed.
OutputDialect DialectOfWord(const std::string& word);

const char* DialectName(OutputDialect dialect);

}  // namespace tervalunx
