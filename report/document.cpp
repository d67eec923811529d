#include "report/document.h"

#include <cstdio>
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

void Document::WritePluginOutput() {
  const PluginOutput output = PluginOutputOf(plugin_);
  exitStatus_ = static_cast<int>(output.State);
  platform::ConsoleWrite(output.Text);
}

void Document::StartupError(const std::string& message) {
  if (Plugin()) {
    plugin_.Unknown.push_back(message);
    WritePluginOutput();
  } else if (Xml()) {
    std::vector<std::string> lines = {"<Prtg>", ""};
    for (const std::string& line : XmlErrorLines(message)) lines.push_back(line);
    lines.push_back("</Prtg>");
    WriteLines(lines);
  } else {
    WriteLines({message});
  }
}

void Document::TraceFileFailed() {
  if (Plugin()) {
    plugin_.Unknown.push_back(
        "Trace-File failed: the trace file Profiler.Trc cannot be created in the sensor's folder");
    WritePluginOutput();
  } else {
    platform::ConsoleWrite("* Trace-File failed...\r\n");
  }
}

void Document::UnhandledFailure(const std::string& message) {
  if (Plugin()) {
    plugin_.Unknown.push_back(message);
    WritePluginOutput();
  } else {
    exitStatus_ = 1;
  }
}

void Document::Header(const std::string& description) {
  plugin_.Description = description;
  if (Xml()) WriteLines({"", "<Prtg>"});
}

namespace {

// The PrtgXml lines of a channel's extras, before its value.
void AddExtraLines(const ChannelExtras& extras, std::vector<std::string>& lines) {
  if (extras.Float) lines.push_back("<Float>1</Float>");
  if (extras.HasLimits) {
    lines.push_back("<LimitMode>1</LimitMode>");
    if (extras.MaxError) lines.push_back("<LimitMaxError>" + LimitText(extras.LimitMaxError) + "</LimitMaxError>");
    if (extras.MaxWarning)
      lines.push_back("<LimitMaxWarning>" + LimitText(extras.LimitMaxWarning) + "</LimitMaxWarning>");
    if (extras.MinWarning)
      lines.push_back("<LimitMinWarning>" + LimitText(extras.LimitMinWarning) + "</LimitMinWarning>");
    if (extras.MinError) lines.push_back("<LimitMinError>" + LimitText(extras.LimitMinError) + "</LimitMinError>");
  }
  if (!extras.ValueLookup.empty())
    lines.push_back("<ValueLookup>" + EscapeMarkup(extras.ValueLookup) + "</ValueLookup>");
}

}  // namespace

void Document::Channel(const std::string& name, const std::string& value, const std::string& unit,
                       const ChannelExtras& extras) {
  ++channelCount_;
  const std::string shownUnit = unit.empty() ? "#" : unit;
  switch (dialect_) {
    case OutputDialect::Nagios: {
      Reading reading;
      reading.HasValue = true;
      reading.Name = name;
      reading.Value = value;
      reading.Unit = unit;
      plugin_.Readings.push_back(reading);
      break;
    }
    case OutputDialect::PrtgXml: {
      std::vector<std::string> lines = {"", "<Result><Channel>" + EscapeMarkup(name) + "</Channel>"};
      if (!unit.empty()) {
        lines.push_back("<Unit>Custom</Unit>");
        lines.push_back("<CustomUnit>" + EscapeMarkup(unit) + "</CustomUnit>");
      }
      AddExtraLines(extras, lines);
      lines.push_back("<Value>" + EscapeMarkup(value) + "</Value></Result>");
      WriteLines(lines);
      break;
    }
    case OutputDialect::MessageStatistic:
      if (channelCount_ > 10) return;  // the format takes ten channels at most
      WriteLines({"Message." + SanitisedName(name) + ": " + name + " (" + shownUnit + ")",
                  "Statistic." + SanitisedName(name) + ": " + value, ""});
      break;
    case OutputDialect::ConText:
      WriteLines({"ConText." + SanitisedName(name) + " " + value + ", <" + name + " (" + shownUnit + ")>"});
      break;
  }
}

void Document::Error(const std::string& message) {
  errorSeen_ = true;
  if (Plugin()) {
    plugin_.Errors.push_back(message);
  } else if (Xml()) {
    WriteLines(XmlErrorLines(message));
  } else {
    WriteLines({"# Error: " + Trim(message)});
  }
}

void Document::ParameterError(const std::string& message) {
  if (!Plugin()) return Error(message);
  errorSeen_ = true;
  plugin_.Unknown.push_back(message);
}

void Document::FatalPlcError(const std::string& message) {
  errorSeen_ = true;
  TraceLine("SPS " + message);
  if (Plugin()) {
    plugin_.Errors.push_back(message);
    WritePluginOutput();  // the run ends here, without a footer
  } else if (Xml()) {
    std::vector<std::string> lines = XmlErrorLines(message);
    lines.push_back("</Prtg>");  // the run ends here: the document is closed with the error
    WriteLines(lines);
  } else {
    WriteLines({"# Error: " + Trim(message)});
  }
}

void Document::Summary(const std::string& text) {
  if (Plugin()) return;  // the status line says it
  if (Xml()) {
    WriteLines({"", "<Text>" + EscapeMarkup(Trim(text)) + "</Text>"});
  } else {
    WriteLines({"# " + Trim(text)});
  }
}

void Document::Footer() {
  if (Plugin()) {
    WritePluginOutput();
  } else if (Xml()) {
    WriteLines({"", "</Prtg>", ""});
  } else {
    WriteLines({""});
  }
}

bool Document::FooterAfterFailure(const std::string& message) {
  if (!Plugin()) {
    Footer();
    return false;
  }
  plugin_.Unknown.push_back(message);
  WritePluginOutput();
  return true;
}

namespace {

// PRTG's standard lookups for a state: the healthy one shown as OK.
constexpr const char* kLookupTrueOk = "prtg.standardlookups.boolean.statetrueok";
constexpr const char* kLookupFalseOk = "prtg.standardlookups.boolean.statefalseok";

ChannelExtras ExtrasOf(const Reading& reading) {
  ChannelExtras extras;
  extras.Float = reading.Float;
  const auto take = [&](const std::optional<double>& limit, bool& set, double& value) {
    if (!limit) return;
    set = extras.HasLimits = true;
    value = *limit;
  };
  take(reading.ErrorAbove, extras.MaxError, extras.LimitMaxError);
  take(reading.WarningAbove, extras.MaxWarning, extras.LimitMaxWarning);
  take(reading.WarningBelow, extras.MinWarning, extras.LimitMinWarning);
  take(reading.ErrorBelow, extras.MinError, extras.LimitMinError);
  if (reading.OkState == 1) extras.ValueLookup = kLookupTrueOk;
  if (reading.OkState == 0) extras.ValueLookup = kLookupFalseOk;
  return extras;
}

}  // namespace

void Document::Write(const Reading& reading) {
  if (Plugin()) {
    // Its errors make the channel's state, beside its value.
    errorSeen_ = errorSeen_ || !reading.Errors.empty();
    if (reading.HasValue) ++channelCount_;
    plugin_.Readings.push_back(reading);
    return;
  }
  for (const std::string& error : reading.Errors) Error(error);
  if (reading.HasValue)
    Channel(reading.Name, reading.Value, reading.Unit.empty() ? "/xDec" : reading.Unit, ExtrasOf(reading));
}

}  // namespace tervalunx
