#include "report/output_dialects.h"

#include <initializer_list>

#include "common/run_state.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/trace_log.h"

namespace tervalunx {

namespace {

bool Xml() {
  return CurrentRun().Dialect == OutputDialect::PrtgXml;
}

// One write per output operation: a failure leaves every earlier operation's
// lines in place, and a large run costs a system call per channel, not per line.
void WriteLines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  platform::ConsoleWrite(bytes);
}

void WriteXmlError(const std::string& message) {
  WriteLines({"<Error>1</Error>", "<Text>" + EscapeMarkup(Trim(message)) + "</Text>", ""});
}

}  // namespace

std::string EscapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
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
        out += c;
    }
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

void EmitStartupError(const std::string& message) {
  if (Xml()) {
    WriteLines({"<Prtg>", "", "<Error>1</Error>", "<Text>" + EscapeMarkup(Trim(message)) + "</Text>", "", "</Prtg>"});
  } else {
    WriteLines({message});
  }
}

void EmitHeader() {
  if (Xml()) WriteLines({"", "<Prtg>"});
}

void EmitChannel(const std::string& name, const std::string& value, const std::string& unit) {
  RunState& run = CurrentRun();
  ++run.ChannelCount;
  const std::string shownUnit = unit.empty() ? "#" : unit;
  switch (run.Dialect) {
    case OutputDialect::PrtgXml: {
      const std::string channel = "<Result><Channel>" + EscapeMarkup(name) + "</Channel>";
      const std::string result = "<Value>" + EscapeMarkup(value) + "</Value></Result>";
      if (unit.empty()) {
        WriteLines({"", channel, result});
      } else {
        WriteLines({"", channel, "<Unit>Custom</Unit>", "<CustomUnit>" + EscapeMarkup(unit) + "</CustomUnit>", result});
      }
      break;
    }
    case OutputDialect::MessageStatistic:
      if (run.ChannelCount > 10) return;  // the format takes ten channels at most
      WriteLines({"Message." + SanitisedName(name) + ": " + name + " (" + shownUnit + ")",
                  "Statistic." + SanitisedName(name) + ": " + value, ""});
      break;
    case OutputDialect::ConText:
      WriteLines({"ConText." + SanitisedName(name) + " " + value + ", <" + name + " (" + shownUnit + ")>"});
      break;
  }
}

void EmitError(const std::string& message) {
  CurrentRun().ErrorSeen = true;
  if (Xml()) {
    WriteXmlError(message);
  } else {
    WriteLines({"# Error: " + Trim(message)});
  }
}

void EmitFatalPlcError(const std::string& message) {
  CurrentRun().ErrorSeen = true;
  TraceLine("SPS " + message);
  if (Xml()) {
    WriteLines({"<Error>1</Error>", "<Text>" + EscapeMarkup(Trim(message)) + "</Text>", "", "</Prtg>"});
  } else {
    WriteLines({"# Error: " + Trim(message)});
  }
}

void EmitSummary(const std::string& text) {
  if (Xml()) {
    WriteLines({"", "<Text>" + EscapeMarkup(Trim(text)) + "</Text>"});
  } else {
    WriteLines({"# " + Trim(text)});
  }
}

void EmitFooter() {
  if (Xml()) {
    WriteLines({"", "</Prtg>", ""});
  } else {
    WriteLines({""});
  }
}

}  // namespace tervalunx
