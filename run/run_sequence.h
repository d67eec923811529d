#pragma once
// One run of the sensor, from the command line to the exit status.

#include <string>

namespace tervalunx {

// The whole process: start-up, then the run sequence. Gives the exit status:
// 0 for every run the sensor ends itself, 1 (with one line on standard error)
// for a failure that no step handles.
int RunSensor(int argc, const char* const* argv);

struct Invocation;
class Document;

// The run after a successful start-up: profile, settings check, connection,
// clock, channels, summary and the run end, written into the run's one
// document. Returns the exit status the document gives (0 but in the Nagios
// dialect).
int RunSequence(const Invocation& invocation, Document& document);

// The ParameterLine as the "SNS Params: " trace line shows it.
std::string ParamsTextOf(const std::string& parameterLine, const std::string& profileName);
// The second word of the ParameterLine (the first when it holds no blank).
std::string SummaryWordOf(const std::string& parameterLine);

}  // namespace tervalunx
