#include "report/help_text.h"

#include "common/version.h"
#include "platform/platform.h"

namespace tervalunx {

bool IsHelpWord(const std::string& argument) {
  return argument == "--help" || argument == "-h" || argument == "/?";
}

void EmitHelp() {
  platform::ConsoleWrite(
      "usage: tervalunx PROFILE [WORD]...    (five arguments at most)\n"
      "       tervalunx --help | --version\n"
      "\n"
      "Reads the PLC that PROFILE (a file in the installation directory) names\n"
      "and prints one channel per selected symbol line, in the dialect that the\n"
      "installation's Tervalunx.Dialect declares (PrtgXml, MessageStatistic,\n"
      "ConText, or Nagios: a monitoring plugin's status line, the plugin state\n"
      "as the exit status).\n"
      "\n"
      "Words (case-sensitive):\n"
      "  Slct=WORD      the symbol lines that contain WORD; Slct=All selects all,\n"
      "                 without Slct= nothing is selected\n"
      "  Input, Output, Merkers, DBase,\n"
      "                 only inputs, outputs, flags or data blocks (not as the\n"
      "                 first word; the comma belongs to the word)\n"
      "  Profiler.Prf   write a time-stamped trace to Profiler.Trc\n"
      "  Host=ADDRESS   the PLC's IPv4 address or host name, instead of the\n"
      "                 profile's IP-Addr line (Host=%host in the monitoring\n"
      "                 server: one profile for many machines)\n"
      "\n"
      "Exit status 0 for every run it ends itself (errors are reported in the\n"
      "document), 1 for a failure it cannot report (one line on standard error;\n"
      "what was written to standard output stays, so treat 1 as a failed run);\n"
      "in the Nagios dialect the plugin state, 0 OK to 3 UNKNOWN.\n"
      "\n"
      "The guide: PROFILES.txt (the whole profile syntax), ERRORS.txt and\n"
      "INSTALL.txt beside the Windows programs; README.md and docs/ in\n"
      "share/doc/tervalunx of the Linux package.\n");
}

void EmitVersion() {
  platform::ConsoleWrite(std::string(kProgramName) + " " + kProgramVersion + " (" + kProgramDate + ")\n");
}

}  // namespace tervalunx
