#include "report/document.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"
#include "report/trace_log.h"

namespace tervalunx {

OutputDialect DialectOfWord(const std::string& word) {
  if (word == kDialectWords[1]) return OutputDialect::MessageStatistic;
  if (word == kDialectWords[2]) return OutputDialect::ConText;
  // Ours, beside the monitoring server's three: taken in any letter case
  // (a plugin host must never get a PRTG document and exit status 0).
  if (Upper(word) == Upper(kDialectWords[3])) return OutputDialect::Nagios;
  return OutputDialect::PrtgXml;
}

const char* DialectName(OutputDialect dialect) {
  return kDialectWords[static_cast<int>(dialect)];
}

namespace {

// One write per output operation: a failure leaves every earlier operation's
// lines in place, and a large run costs a system call per channel, not per line.
void WriteLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  platform::ConsoleWrite(bytes);
}

// The lines of an error element in a PRTG document.
std::vector<std::string> XmlErrorLines(const std::string& message) {
  return {"<Error>1</Error>", "<Text>" + EscapeMarkup(Trim(message)) + "</Text>", ""};
}

// A line dialect's unit: "" as "#".
std::string ShownUnit(const std::string& unit) {
  return unit.empty() ? "#" : unit;
}

// A line dialect's text of a channel: its name and unit, and for a stamp's
// age the stamp itself.
std::string ChannelText(const std::string& name, const std::string& unit, const Reading* typed) {
  const bool stamp = typed != nullptr && !typed->Stamp.empty();
  return name + " (" + ShownUnit(unit) + ")" + (stamp ? " since " + typed->Stamp : std::string());
}

}  // namespace

namespace {

bool AllowedInXml(char32_t code) {
  if (code < 0x20) return code == 0x09 || code == 0x0A || code == 0x0D;
  return code != 0xFFFE && code != 0xFFFF;
}

}  // namespace

std::string EscapeMarkup(const std::string& text) {
  const bool utf8 = IsValidUtf8(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    std::size_t length = utf8 ? Utf8Length(text, at, code) : 1;
    if (!utf8) code = FromCp1252(static_cast<unsigned char>(text[at]));
    if (!AllowedInXml(code)) code = kReplacementCharacter;
    switch (code) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        if (utf8 && code != kReplacementCharacter) {
          out.append(text, at, length);  // valid UTF-8 passes unchanged
        } else {
          AppendUtf8(out, code);
        }
    }
    at += length;
  }
  return out;
}

std::string SanitisedName(const std::string& name) {
  static const std::string kReplaced = " /\\[]*():";
  std::string out = name;
  for (char& c : out) {
    if (kReplaced.find(c) != std::string::npos) c = '_';
  }
  return out;
}

// One writer per dialect. The document counts channels and errors before
// it hands them on; `count` is the channel's number in the run, from 1.
class DialectWriter {
 public:
  virtual ~DialectWriter() = default;
  virtual int ExitStatus() const { return failed_ ? 1 : 0; }
  virtual void StartupError(const std::string& message) = 0;
  virtual void TraceFileFailed() { platform::ConsoleWrite("* Trace-File failed...\r\n"); }
  virtual void UnhandledFailure(const std::string&) { failed_ = true; }
  virtual void Header(const std::string&) {}
  // `typed`: the reading whose value this is, for what its meaning adds
  // (PrtgXml); null for a plain channel.
  virtual void Channel(const std::string& name, const std::string& value, const std::string& unit, long long count,
                       const Reading* typed) = 0;
  virtual void Error(const std::string& message) = 0;
  virtual void ParameterError(const std::string& message) { Error(message); }
  virtual void FatalPlcError(const std::string& message) { Error(message); }
  virtual void Summary(const std::string& text) = 0;
  virtual void Footer() = 0;
  virtual bool FooterAfterFailure(const std::string&) {
    Footer();
    return false;
  }
  // Its errors, then its value as a channel in the default unit "/xDec" (a
  // text has none).
  virtual void Write(const Reading& reading, long long count) {
    for (const std::string& error : reading.Errors) Error(error);
    if (!reading.HasValue) return;
    const std::string unit = reading.IsText ? "" : reading.Unit.empty() ? "/xDec" : reading.Unit;
    Channel(reading.Name, reading.Value, unit, count, &reading);
  }

 private:
  bool failed_ = false;
};

namespace {

class PrtgXmlWriter : public DialectWriter {
 public:
  void StartupError(const std::string& message) override {
    std::vector<std::string> lines = {"<Prtg>", ""};
    for (const std::string& line : XmlErrorLines(message)) lines.push_back(line);
    lines.push_back("</Prtg>");
    WriteLines(lines);
  }
  void Header(const std::string&) override { WriteLines({"", "<Prtg>"}); }
  void Channel(const std::string& name, const std::string& value, const std::string& unit, long long,
               const Reading* typed) override {
    std::vector<std::string> lines = {"", "<Result><Channel>" + EscapeMarkup(name) + "</Channel>"};
    if (!unit.empty()) {
      lines.push_back("<Unit>Custom</Unit>");
      lines.push_back("<CustomUnit>" + EscapeMarkup(unit) + "</CustomUnit>");
    }
    if (typed != nullptr) {
      if (typed->Float) lines.push_back("<Float>1</Float>");
      if (typed->Counter) lines.push_back("<Mode>Difference</Mode>");
      for (const std::string& line : typed->Limits.PrtgLines()) lines.push_back(line);
    }
    lines.push_back("<Value>" + EscapeMarkup(value) + "</Value></Result>");
    WriteLines(lines);
  }
  void Error(const std::string& message) override { WriteLines(XmlErrorLines(message)); }
  void FatalPlcError(const std::string& message) override {
    std::vector<std::string> lines = XmlErrorLines(message);
    lines.push_back("</Prtg>");  // the run ends here: the document is closed with the error
    WriteLines(lines);
  }
  // A text channel joins the document's one text: PRTG shows one message
  // per sensor.
  void Write(const Reading& reading, long long count) override {
    if (!reading.IsText || !reading.HasValue) return DialectWriter::Write(reading, count);
    for (const std::string& error : reading.Errors) Error(error);
    texts_.push_back(reading.Name + ": " + reading.Value);
  }
  void Summary(const std::string& text) override {
    std::string joined = Trim(text);
    for (const std::string& channel : texts_) joined += "; " + channel;
    WriteLines({"", "<Text>" + EscapeMarkup(joined) + "</Text>"});
  }
  void Footer() override { WriteLines({"", "</Prtg>", ""}); }

 private:
  std::vector<std::string> texts_;
};

// MessageStatistic and ConText: a channel in their own lines, the rest alike.
class LineWriter : public DialectWriter {
 public:
  void StartupError(const std::string& message) override { WriteLines({message}); }
  void Error(const std::string& message) override { WriteLines({"# Error: " + Trim(message)}); }
  void Summary(const std::string& text) override { WriteLines({"# " + Trim(text)}); }
  void Footer() override { WriteLines({""}); }
};

class MessageStatisticWriter : public LineWriter {
 public:
  void Channel(const std::string& name, const std::string& value, const std::string& unit, long long count,
               const Reading* typed) override {
    if (count > static_cast<long long>(kMessageStatisticChannels)) return;
    // A text channel's message carries the text, its statistic 0.
    if (typed != nullptr && typed->IsText) {
      WriteLines({"Message." + SanitisedName(name) + ": " + name + ": " + value,
                  "Statistic." + SanitisedName(name) + ": 0", ""});
      return;
    }
    WriteLines({"Message." + SanitisedName(name) + ": " + ChannelText(name, unit, typed),
                "Statistic." + SanitisedName(name) + ": " + value, ""});
  }
};

class ConTextWriter : public LineWriter {
 public:
  void Channel(const std::string& name, const std::string& value, const std::string& unit, long long,
               const Reading* typed) override {
    WriteLines({"ConText." + SanitisedName(name) + " " + value + ", <" + ChannelText(name, unit, typed) + ">"});
  }
};

// The Nagios dialect keeps the readings and writes one plugin output when
// the document ends (at its footer, a fatal error or a start-up error).
class PluginWriter : public DialectWriter {
 public:
  int ExitStatus() const override { return exitStatus_; }
  void StartupError(const std::string& message) override { End(message); }
  void TraceFileFailed() override {
    End("Trace-File failed: the trace file Profiler.Trc cannot be created in the sensor's folder");
  }
  // Said alone, whatever the run had gathered: the readings cannot be
  // trusted to be whole.
  void UnhandledFailure(const std::string& message) override {
    report_ = PluginReport{};
    End(message);
  }
  void Header(const std::string& description) override { report_.Description = description; }
  // Reached only through Write: the plugin judges readings, not texts.
  void Channel(const std::string& name, const std::string& value, const std::string& unit, long long,
               const Reading* typed) override {
    Reading reading = typed != nullptr ? *typed : Reading{};
    reading.HasValue = true;
    reading.Name = name;
    reading.Value = value;
    reading.Unit = unit;
    report_.Readings.push_back(reading);
  }
  void Error(const std::string& message) override { report_.Errors.push_back(message); }
  void ParameterError(const std::string& message) override { report_.Unknown.push_back(message); }
  void FatalPlcError(const std::string& message) override {
    report_.Errors.push_back(message);
    WriteOutput();  // the run ends here, without a footer
  }
  void Summary(const std::string&) override {}  // the status line says it
  void Footer() override { WriteOutput(); }
  bool FooterAfterFailure(const std::string& message) override {
    End(message);
    return true;
  }
  // Its errors make the channel's state, beside its value.
  void Write(const Reading& reading, long long) override { report_.Readings.push_back(reading); }

 private:
  void End(const std::string& unknown) {
    report_.Unknown.push_back(unknown);
    WriteOutput();
  }
  void WriteOutput() {
    const PluginOutput output = PluginOutputOf(report_);
    exitStatus_ = static_cast<int>(output.State);
    platform::ConsoleWrite(output.Text);
  }
  PluginReport report_;
  int exitStatus_ = 0;
};

std::unique_ptr<DialectWriter> WriterFor(OutputDialect dialect) {
  switch (dialect) {
    case OutputDialect::MessageStatistic:
      return std::make_unique<MessageStatisticWriter>();
    case OutputDialect::ConText:
      return std::make_unique<ConTextWriter>();
    case OutputDialect::Nagios:
      return std::make_unique<PluginWriter>();
    default:
      return std::make_unique<PrtgXmlWriter>();
  }
}

}  // namespace

Document::Document(OutputDialect dialect) : dialect_(dialect), writer_(WriterFor(dialect)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

int Document::ExitStatus() const {
  return writer_->ExitStatus();
}

void Document::StartupError(const std::string& message) {
  writer_->StartupError(message);
}

void Document::TraceFileFailed() {
  writer_->TraceFileFailed();
}

void Document::UnhandledFailure(const std::string& message) {
  writer_->UnhandledFailure(message);
}

void Document::Header(const std::string& description) {
  writer_->Header(description);
}

void Document::Channel(const std::string& name, const std::string& value, const std::string& unit) {
  writer_->Channel(name, value, unit, ++channelCount_, nullptr);
}

void Document::Error(const std::string& message) {
  errorSeen_ = true;
  writer_->Error(message);
}

void Document::ParameterError(const std::string& message) {
  errorSeen_ = true;
  writer_->ParameterError(message);
}

void Document::FatalPlcError(const std::string& message) {
  errorSeen_ = true;
  TraceLine("SPS " + message);
  writer_->FatalPlcError(message);
}

void Document::Summary(const std::string& text) {
  writer_->Summary(text);
}

void Document::Footer() {
  writer_->Footer();
}

bool Document::FooterAfterFailure(const std::string& message) {
  return writer_->FooterAfterFailure(message);
}

void Document::Write(const Reading& reading) {
  errorSeen_ = errorSeen_ || !reading.Errors.empty();
  if (reading.HasValue) ++channelCount_;
  writer_->Write(reading, channelCount_);
}

}  // namespace tervalunx
