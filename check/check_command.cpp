// The command line of tervalunx-check.

#include <cstdio>
#include <cstdlib>

#include "check/profile_check.h"
#include "common/version.h"
#include "import/symbol_import.h"
#include "platform/platform.h"
#include "platform/replace_file.h"

namespace tervalunx {

std::string CheckUsage() {
  return "usage: tervalunx-check [--plc] [--against OLD.Prf] PROFILE [WORD]...\n"
         "       tervalunx-check --import TABLE [--typed] [--address ADDRESS] [--encoding CODEPAGE]\n"
         "                       [--output NAME.Prf]\n"
         "       tervalunx-check --import SOURCE.db [--db N] [--address ADDRESS] [--output NAME.Prf]\n"
         "                       [TYPE.udt]...\n"
         "\n"
         "Run it in the folder the sensor starts in, with the profile's name and the\n"
         "words the monitoring server passes (Slct=All, Input, ...). It finds the home\n"
         "folder as the sensor does (Tervalunx.Dialect in the start folder, else the\n"
         "search through C:\\Prtg_Path.Txt), reads the profile with the sensor's own\n"
         "code and reports the settings, what each line is, near misses with the\n"
         "line to write instead, and the channels in the order the sensor reads them.\n"
         "\n"
         "  --plc            also probe the PLC with the profile's settings: port 102,\n"
         "                   the connection (and which rack, slot or TSAPs work when\n"
         "                   it is refused), the PDU, what the CPU says of itself,\n"
         "                   one test read per area and data block, and the time one\n"
         "                   poll takes. Reads only, never writes; at most about 30 s.\n"
         "  --against OLD    the channel names gained, lost and renamed since the\n"
         "                   profile OLD (a path), read with the same words.\n"
         "  --import TABLE   write a profile from the PLC program's symbol table to\n"
         "                   standard output, what was read and what not to standard\n"
         "                   error. TABLE: STEP 7's export (.sdf, .seq, .asc) or a TIA\n"
         "                   Portal PLC tag table as exported (.xlsx), saved as CSV\n"
         "                   (, or ; or tab) or as TIA's SDF; text in UTF-8, UTF-16\n"
         "                   with its mark, or a code page. Or a data block's source\n"
         "                   (.db, .awl, .scl from TIA Portal or STEP 7), laid out as\n"
         "                   the CPU lays out a block with standard access, one typed\n"
         "                   line per member; the user types' sources (.udt) after it\n"
         "                   or beside it (NAME.udt for \"NAME\"); a STEP 7 symbol\n"
         "                   table after it numbers the blocks it names.\n"
         "  --db N           with a block source: the number of a block it names only\n"
         "                   by its name (DATA_BLOCK \"Tank\" is DB N).\n"
         "  --typed          with --import: bits, words and double words as typed\n"
         "                   lines (SPS-Values.: Typed); without it one line per byte.\n"
         "  --address ADDR   with --import: the PLC's address (else a placeholder).\n"
         "  --encoding CP    with --import: the table's code page, 1250, 1251, 1252,\n"
         "                   1253 or utf-8 (else UTF-8 when it is, or 1252).\n"
         "  --output FILE    with --import: write the profile to FILE, only when one\n"
         "                   results (an earlier FILE stays otherwise).\n"
         "  --help, --version\n"
         "\n"
         "It writes no trace file. Exit status: 0 clean, 1 warnings only, 2 a run\n"
         "would fail or a channel would report an error.\n";
}

int CheckMain(int argc, const char* const* argv) {
  CheckOptions options;
  ImportOptions importing;
  std::string output;  // --output: the profile's file; "" standard output
  int i = 1;
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h" || option == "/?") {
      std::fputs(CheckUsage().c_str(), stdout);
      return 0;
    }
    if (option == "--version") {
      std::printf("tervalunx-check %s (%s)\n", kProgramVersion, kProgramDate);
      return 0;
    }
    if (option == "--plc") {
      options.ProbePlc = true;
    } else if (option == "--import" && i + 1 < argc) {
      importing.Path = argv[++i];
    } else if (option == "--typed") {
      importing.Typed = true;
    } else if (option == "--address" && i + 1 < argc) {
      importing.Address = argv[++i];
    } else if (option == "--encoding" && i + 1 < argc) {
      importing.Encoding = argv[++i];
    } else if (option == "--output" && i + 1 < argc) {
      output = argv[++i];
      importing.Output = output;
    } else if (option == "--db" && i + 1 < argc) {
      const std::string number = argv[++i];
      importing.Db = number.size() <= 5 && number.find_first_not_of("0123456789") == std::string::npos
                         ? std::atoi(number.c_str())
                         : 0;
      if (importing.Db < 1 || importing.Db > 65535) {
        std::fprintf(stderr, "tervalunx-check: --db needs a data block's number, 1 to 65535, not %s\n", number.c_str());
        return 2;
      }
    } else if (option == "--against" && i + 1 < argc) {
      options.AgainstProfile = argv[++i];
    } else if (option == "--import" || option == "--address" || option == "--against" || option == "--encoding" ||
               option == "--output" || option == "--db") {
      std::fprintf(stderr, "tervalunx-check: %s needs a value after it\n%s", option.c_str(), CheckUsage().c_str());
      return 2;
    } else if (option.rfind("--", 0) == 0) {
      std::fprintf(stderr, "tervalunx-check: unknown option %s\n%s", option.c_str(), CheckUsage().c_str());
      return 2;
    } else {
      break;
    }
  }
  // After a block source, the sources of its user types.
  if (!importing.Path.empty() && i < argc) {
    importing.OtherPaths.assign(argv + i, argv + argc);
    for (const std::string& path : importing.OtherPaths) {
      if (path.rfind("--", 0) == 0) {
        std::fprintf(stderr, "tervalunx-check: %s: options go before the files\n%s", path.c_str(),
                     CheckUsage().c_str());
        return 2;
      }
    }
    i = argc;
  }
  if (!importing.Path.empty() && i == argc) {
    const ImportResult imported = ImportSymbolFile(importing);
    std::fputs(imported.Findings.c_str(), stderr);
    if (output.empty()) {
      std::fputs(imported.Profile.c_str(), stdout);
      return std::fflush(stdout) == 0 ? imported.Status : 2;
    }
    // Only a profile that results is written; an earlier one stays otherwise.
    if (imported.Profile.empty()) {
      std::fprintf(stderr, "tervalunx-check: %s not written\n", output.c_str());
      return imported.Status;
    }
    if (const std::optional<std::string> failed = platform::ReplaceFileWith(output, imported.Profile, importing.Path)) {
      std::fprintf(stderr, "tervalunx-check: %s; nothing written\n", failed->c_str());
      return 2;
    }
    std::fprintf(stderr, "tervalunx-check: profile written to %s\n", output.c_str());
    return imported.Status;
  }
  if (i >= argc || !importing.Path.empty() || importing.Typed || !importing.Address.empty() ||
      !importing.Encoding.empty() || !output.empty()) {
    std::fputs(CheckUsage().c_str(), stderr);
    return 2;
  }
  options.Arguments.assign(argv + i, argv + argc);
  options.StartDirectory = platform::CurrentDirectory();
  const ProfileCheck check = RunCheck(options);
  std::fputs(check.Report.c_str(), stdout);
  return std::fflush(stdout) == 0 ? check.Status : 2;
}

}  // namespace tervalunx
