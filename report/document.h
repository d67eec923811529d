#pragma once
// Standard output in the run's OutputDialect: the run's Document is the only
// writer of standard output; every line ends in CR LF, but for the Nagios
// dialect's (LF, as plugins write). Readers hand it readings; the dialect's
// writer decides how they are written.

#include <memory>
#include <string>

#include "report/dialect.h"
#include "report/plugin_output.h"
#include "report/reading.h"

namespace tervalunx {

class DialectWriter;

// The one document a run writes to standard output, in its dialect: a
// writer per dialect (report/document.cpp), chosen once here. The document
// keeps what every dialect needs across the run: whether an error was
// written (no summary then) and how many channels were (MessageStatistic
// takes ten).
class Document {
 public:
  explicit Document(OutputDialect dialect);
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  OutputDialect Dialect() const { return dialect_; }
  bool ErrorSeen() const { return errorSeen_; }
  long long ChannelCount() const { return channelCount_; }
  // The process's exit status for what was written: 0, 1 after an
  // unhandled failure, and for the Nagios dialect the plugin state (0 OK to
  // 3 UNKNOWN).
  int ExitStatus() const;

  void StartupError(const std::string& message);
  // The trace file wanted could not be created: the run stops.
  void TraceFileFailed();
  // A failure that ends the process (the reason also goes to standard
  // error): the Nagios dialect says UNKNOWN; the exit status is 1 otherwise.
  void UnhandledFailure(const std::string& message);
  // `description`: the profile's Description, which the Nagios status line names.
  void Header(const std::string& description = "");
  // A channel's value as the line is written: `unit` "" shows no unit
  // element in PrtgXml and "#" in the line dialects.
  void Channel(const std::string& name, const std::string& value, const std::string& unit);
  void Error(const std::string& message);
  void FatalPlcError(const std::string& message);
  // An error of what the monitoring server gave the run (an empty Host=):
  // written as Error writes it; a plugin's state UNKNOWN, for nothing could
  // be judged.
  void ParameterError(const std::string& message);
  void Summary(const std::string& text);
  void Footer();
  // The end of the document after a failure that came after its last line
  // (the trace's last write): the Nagios dialect judges it in its one status
  // line (UNKNOWN) and gives true; the others end as always and give false,
  // the failure then ending the process.
  bool FooterAfterFailure(const std::string& message);
  // A reading: its errors, then its value as a channel (the default unit
  // "/xDec"; limits and the healthy state's lookup as PrtgXml has them).
  void Write(const Reading& reading);

 private:
  OutputDialect dialect_;
  std::unique_ptr<DialectWriter> writer_;
  bool errorSeen_ = false;
  long long channelCount_ = 0;  // channels so far, written or not
};

// Text placed inside a PRTG XML element, so that the document is well-formed
// UTF-8 XML for every byte: "&", "<" and ">" as entities (one raw "&" makes
// the monitoring server drop the document); a text that is not valid UTF-8 is
// taken as Windows-1252 (typical of these plants' profiles) and converted;
// characters XML 1.0 forbids (controls other than tab, LF and CR, U+FFFE,
// U+FFFF, bytes Windows-1252 leaves undefined) become U+FFFD.
std::string EscapeMarkup(const std::string& text);

// The name with each of " /\[]*():" replaced by "_", for the line dialects.
std::string SanitisedName(const std::string& name);

}  // namespace tervalunx
