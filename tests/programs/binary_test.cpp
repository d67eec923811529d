// The built sensor and simulator as programs: start-up in temporary folders,
// and whole runs against a Snap7 server on loopback.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "platform/platform.h"
#include "sim/simulated_plc.h"
#include "tests/support/plc_fixture.h"
#include "tests/support/process.h"
#include "tests/support/sensor_fixture.h"
#include "tests/support/test_support.h"

using namespace testing_support;
using Lines = std::vector<std::string>;

TEST_F(Sensor, StartupErrorInEachDialect) {
  const std::string message = "Error 1006: Profile " + home_.path() + "\\Plant.Prf missing...";
  struct Case {
    const char* Dialect;
    std::string Out;
  } cases[] = {
      {"PrtgXml", PrtgErrorDocument(message)},
      {"", PrtgErrorDocument(message)},
      {"MessageStatistic", message + "\r\n"},
      {"  ConText  ", message + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dialect);
    Install(c.Dialect);
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, "");
  }
  // Without arguments the profile path ends in the backslash.
  Install("ConText");
  EXPECT_EQ(RunSensor({}).Out, "Error 1006: Profile " + home_.path() + "\\ missing...\r\n");
  // A folder of the profile's name is no profile.
  ASSERT_EQ(mkdir((home_ / "Dir.Prf").c_str(), 0755), 0);
  EXPECT_EQ(RunSensor({"Dir.Prf"}).Out, "Error 1006: Profile " + home_.path() + "\\Dir.Prf missing...\r\n");
}

TEST_F(Sensor, PrtgSearchThroughTheDrives) {
  TempDir start;  // not an installation directory
  ProcessOptions in_start;
  in_start.Cwd = start.path();
  EXPECT_EQ(RunSensor({"Plant.Prf"}, in_start).Out,
            PrtgErrorDocument("Error 1002: File \"C:\\Prtg_Path.Txt\" not found"));

  ASSERT_EQ(mkdir((drives_ / "c").c_str(), 0755), 0);
  for (const char* content : {"", "C:\\Old\r\nProgram Files\r\n", "D:\r\n\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(content));
    WriteFile(drives_ / "c/Prtg_Path.Txt", content);
    EXPECT_EQ(RunSensor({"Plant.Prf"}, in_start).Out,
              PrtgErrorDocument("Error 1003: Invalid Path within Prtg_Path.Txt found"));
  }
  WriteFile(drives_ / "c/Prtg_Path.Txt", "C:\\Old\r\nD:");
  EXPECT_EQ(RunSensor({"Plant.Prf"}, in_start).Out, PrtgErrorDocument("Error 1004: Invalid Starting-Path -"));

  // Candidates 5 and 6 exist (6 declares ConText, which the search ignores);
  // the first in order wins.
  const std::string fifth = "Program Files (x86)/PRTG Network Monitor/Custom Sensors/ExeXml";
  const std::string sixth = "Programme (x86)/PRTG Network Monitor/Custom Sensors/ExeXml";
  ASSERT_EQ(std::system(
                ("mkdir -p '" + drives_.path() + "/d/" + fifth + "' '" + drives_.path() + "/d/" + sixth + "'").c_str()),
            0);
  WriteFile(drives_.path() + "/d/" + fifth + "/Tervalunx.Dialect", "ConText\n");
  WriteFile(drives_.path() + "/d/" + sixth + "/Tervalunx.Dialect", "ConText\n");
  EXPECT_EQ(RunSensor({"Plant.Prf"}, in_start).Out,
            PrtgErrorDocument("Error 1006: Profile D:\\Program Files (x86)\\PRTG Network Monitor\\Custom "
                              "Sensors\\ExeXml\\Plant.Prf missing..."));
  // With the last line ending in "\" no second one is added; a profile there is read.
  WriteFile(drives_ / "c/Prtg_Path.Txt", "D:\\");
  WriteFile(drives_.path() + "/d/" + fifth + "/Plant.Prf", "SPS-Rack...: 0\r\n");
  EXPECT_EQ(RunSensor({"Plant.Prf"}, in_start).Out, PrtgErrorDocument("Error 1007: Profile Parameters invalid..."));
}

TEST_F(Sensor, UnreadableFilesEndTheRunWithStatusOne) {
  TempDir start;
  ProcessOptions in_start;
  in_start.Cwd = start.path();
  ASSERT_EQ(mkdir((drives_ / "c").c_str(), 0755), 0);
  // /proc/self/mem exists as a file and fails every read at offset 0, even for root.
  ASSERT_EQ(symlink("/proc/self/mem", (drives_ / "c/Prtg_Path.Txt").c_str()), 0);
  ProcessResult r = RunSensor({"Plant.Prf"}, in_start);
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_NE(r.Err.find("Prtg_Path.Txt"), std::string::npos) << r.Err;

  Install("PrtgXml");
  ASSERT_EQ(symlink("/proc/self/mem", (home_ / "Plant.Prf").c_str()), 0);
  r = RunSensor({"Plant.Prf", "Profiler.Prf"});
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(Trace(), "");
  EXPECT_NE(r.Err.find("Plant.Prf"), std::string::npos) << r.Err;
}

// An address with zero-padded numbers is read as decimal: 127.0.0.010 is
// 127.0.0.10, never 127.0.0.8 (octal 010) of the C library; forms that the
// library would take otherwise (short, hexadecimal, octal) are invalid.
TEST_F(Sensor, ZeroPaddedAddressReachesThePlcMeant) {
  plcsim::PlcMemory meant = fixture::Memory(), octal = fixture::Memory();
  meant.Flags[1] = 10;
  octal.Flags[1] = 8;
  plcsim::SimulatedPlc meantPlc(meant), octalPlc(octal);
  if (meantPlc.Start("127.0.0.10") != 0 || octalPlc.Start(kFaultyAddress) != 0)
    TERVALUNX_SKIP() << "no S7 servers on 127.0.0.10 and " << kFaultyAddress;
  Install("ConText");
  const struct {
    const char* Address;
    const char* Out;
  } cases[] = {
      {"127.0.0.010", "ConText.MB1__Flag 10, <MB1: Flag (/xDec)>\r\n"},
      {"127.000.000.010  ", "ConText.MB1__Flag 10, <MB1: Flag (/xDec)>\r\n"},
      {"127.0.0.8", "ConText.MB1__Flag 8, <MB1: Flag (/xDec)>\r\n"},
      {"127.0.8", "# Error: Unit Connection: SPS TCP : Invalid address\r\n"},
      {"0x7F.0.0.8", "# Error: Unit Connection: SPS TCP : Invalid address\r\n"},
      {"127.0.0.256", "# Error: Unit Connection: SPS TCP : Invalid address\r\n"},
      // No single device's address: on Linux 0.0.0.0 would dial this machine.
      {"0.0.0.0", "# Error: Unit Connection: SPS TCP : Invalid address\r\n"},
      {"000.000.000.000", "# Error: Unit Connection: SPS TCP : Invalid address\r\n"},
      {"224.0.0.1", "# Error: Unit Connection: SPS TCP : Invalid address\r\n"},
      {"255.255.255.255", "# Error: Unit Connection: SPS TCP : Invalid address\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    WriteFile(home_ / "Plant.Prf", Profile(c.Address, "* MB1: Flag\r\n"));
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find("\r\n") + 2), c.Out) << r.Out;
  }
  // The check shows the address it will be used as.
  WriteFile(home_ / "Plant.Prf", Profile("127.0.0.010", "* MB1: Flag\r\n"));
  ProcessOptions options;
  options.Cwd = home_.path();
  const ProcessResult check = RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "Plant.Prf", "Slct=All"}, options);
  EXPECT_NE(check.Out.find("IP-Addr....: \"127.0.0.010\" = 127.0.0.10"), std::string::npos) << check.Out;
  EXPECT_NE(check.Out.find("PLC 127.0.0.10 "), std::string::npos) << check.Out;
  WriteFile(home_ / "Plant.Prf", Profile("000.000.000.000", "* MB1: Flag\r\n"));
  const ProcessResult any = RunProcess({TERVALUNX_CHECK_BINARY, "Plant.Prf", "Slct=All"}, options);
  EXPECT_NE(any.Out.find("IP-Addr \"000.000.000.000\" is no single device's address (0.x.x.x stands for this "
                         "machine): write the PLC's own IPv4 address"),
            std::string::npos)
      << any.Out;
}

// The standard-error line of a failure shows the profile's text whole, its
// control bytes escaped: a NUL would cut it, a line end split it.
TEST_F(SensorWithPlc, FailureLineShowsControlBytes) {
  Install("PrtgXml");
  WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, std::string("* MB1") + '\0' + "\x1b: Pump\r\n"));
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Err, "Tervalunx: byte offset of 'MB1\\x00\\x1B: Pump' '1\\x00\\x1B' is not a whole number\n");
}

// Whatever stands at the trace file's name but a regular file (a folder, a
// link, a FIFO) is a failed creation: nothing is followed, emptied or created.
TEST_F(Sensor, TraceFileThatCannotBeCreated) {
  Install("PrtgXml");
  WriteFile(home_ / "Profiler.Prf", Profile(kSilentAddress, kSymbols));
  TempDir elsewhere;
  const std::string target = elsewhere / "precious.txt";
  const std::string trace = home_ / "Profiler.Trc";
  const struct {
    const char* Name;
    std::function<void()> plant;
  } cases[] = {
      {"a folder", [&] { ASSERT_EQ(mkdir(trace.c_str(), 0755), 0); }},
      {"a link to a file", [&] { ASSERT_EQ(symlink(target.c_str(), trace.c_str()), 0); }},
      {"a hard link to a file", [&] { ASSERT_EQ(link(target.c_str(), trace.c_str()), 0) << std::strerror(errno); }},
      {"a dangling link", [&] { ASSERT_EQ(symlink((elsewhere / "new.txt").c_str(), trace.c_str()), 0); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(trace.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(target, "keep me\r\n");
    std::filesystem::remove_all(trace);
    c.plant();
    const ProcessResult r = RunSensor({"Profiler.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0);
    EXPECT_EQ(r.Out, "* Trace-File failed...\r\n");
    EXPECT_GE(r.Seconds, 0.9);
    EXPECT_LT(r.Seconds, 1.9);  // no connection attempted (that would take 2 s more)
    EXPECT_EQ(ReadFile(target), "keep me\r\n");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "new.txt"));
  }
  std::filesystem::remove_all(trace);
}

// A FIFO without a writer or a device that never ends where a file is read:
// refused at once as a file that cannot be read.
TEST_F(Sensor, FilesThatNeverEnd) {
  TempDir start;
  ASSERT_EQ(mkdir((drives_ / "c").c_str(), 0755), 0);
  const auto fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); };
  const auto zero = [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); };
  const auto sparse = [](const std::string& path) {
    WriteFile(path, "IP-Addr....: 127.0.0.4\r\n* MB0: Flag\r\n");
    ASSERT_EQ(truncate(path.c_str(), 1LL << 30), 0);
  };
  const struct {
    const char* Name;
    std::string Path;
    std::function<void(const std::string&)> plant;
    bool Installed;  // the start folder is the installation folder
    const char* Named;
  } cases[] = {
      {"FIFO profile", home_ / "Plant.Prf", fifo, true, "Plant.Prf"},
      {"/dev/zero profile", home_ / "Plant.Prf", zero, true, "Plant.Prf"},
      {"FIFO dialect file", home_ / "Tervalunx.Dialect", fifo, true, "Tervalunx.Dialect"},
      {"/dev/zero Prtg_Path.Txt", drives_ / "c/Prtg_Path.Txt", zero, false, "Prtg_Path.Txt"},
      {"FIFO Prtg_Path.Txt", drives_ / "c/Prtg_Path.Txt", fifo, false, "Prtg_Path.Txt"},
      // Larger than any profile: refused after its first 8 MiB.
      {"1 GiB sparse profile", home_ / "Plant.Prf", sparse, true, "Plant.Prf holds more than 8388608 bytes (8 MiB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Install("PrtgXml");
    WriteFile(home_ / "Plant.Prf", Profile(kSilentAddress, kSymbols));
    std::filesystem::remove(c.Path);
    c.plant(c.Path);
    ProcessOptions options;
    options.TimeoutSeconds = 10;
    if (!c.Installed) options.Cwd = start.path();
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"}, options);
    EXPECT_EQ(r.ExitStatus, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_LT(r.Seconds, 1.0);
    EXPECT_NE(r.Err.find(c.Named), std::string::npos) << r.Err;
    std::filesystem::remove(c.Path);
  }
}

TEST_F(Sensor, BrokenStandardOutputAndFullTraceDisk) {
  Install("ConText");
  ProcessOptions closed;
  closed.CloseStdout = true;
  ProcessResult r = RunSensor({"Missing.Prf"}, closed);
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;

  // Traced with standard output closed: the trace file must not become
  // descriptor 1 and take the document.
  Install("PrtgXml");
  WriteFile(home_ / "Profiler.Prf", Profile(kSilentAddress, kSymbols));
  r = RunSensor({"Profiler.Prf", "Slct=All"}, closed);
  EXPECT_EQ(r.ExitStatus, 1);
  const Lines trace = TraceTexts(ReadFile(home_ / "Profiler.Trc"));  // time-stamped lines only
  EXPECT_FALSE(trace.empty());
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "<Prtg>"), 0);
  std::remove((home_ / "Profiler.Trc").c_str());
  Install("ConText");

  ProcessOptions brokenPipe;
  brokenPipe.StdoutToClosedPipe = true;
  r = RunSensor({"Missing.Prf"}, brokenPipe);
  EXPECT_EQ(r.Signal, 0);
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_NE(r.Err.find("standard output"), std::string::npos) << r.Err;

  // The trace disk fills after the first line: the second line's write fails.
  WriteFile(home_ / "Profiler.Prf", Profile(kSilentAddress, kSymbols));
  ProcessOptions fullDisk;
  fullDisk.FileSizeLimit = 60;
  r = RunSensor({"Profiler.Prf", "Slct=All"}, fullDisk);
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_NE(r.Err.find("File too large"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_LT(r.Seconds, 1.5);
}

TEST_F(SensorWithPlc, CompleteRunInEachDialect) {
  WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, "* MB12: Pump state\r\n* EB0: Limit switches\r\n"));
  struct Case {
    const char* Dialect;
    Lines Out;
  } cases[] = {
      {"PrtgXml",
       {"", "<Prtg>", "", "<Result><Channel>EB0: Limit switches</Channel>", "<Unit>Custom</Unit>",
        "<CustomUnit>/xDec</CustomUnit>", "<Value>5</Value></Result>", "",
        "<Result><Channel>MB12: Pump state</Channel>", "<Unit>Custom</Unit>", "<CustomUnit>/xDec</CustomUnit>",
        "<Value>255</Value></Result>", "", "<Text>(SPS) Boiler house: State-Values of Slct=All</Text>", "", "</Prtg>",
        ""}},
      {"MessageStatistic",
       {"Message.EB0__Limit_switches: EB0: Limit switches (/xDec)", "Statistic.EB0__Limit_switches: 5", "",
        "Message.MB12__Pump_state: MB12: Pump state (/xDec)", "Statistic.MB12__Pump_state: 255", "",
        "# (SPS) Boiler house: State-Values of Slct=All", ""}},
      {"ConText",
       {"ConText.EB0__Limit_switches 5, <EB0: Limit switches (/xDec)>",
        "ConText.MB12__Pump_state 255, <MB12: Pump state (/xDec)>", "# (SPS) Boiler house: State-Values of Slct=All",
        ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dialect);
    Install(c.Dialect);
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0);
    EXPECT_EQ(CrLfLines(r.Out), c.Out);
    EXPECT_EQ(r.Err, "");
  }
  EXPECT_FALSE(std::ifstream(home_ / "Profiler.Trc").good());
}

TEST_F(SensorWithPlc, TracedRunLineByLine) {
  Install("PrtgXml");
  WriteFile(home_ / "Profiler.Prf", Profile(kPlcAddress, kSymbols + "* EB10: Keys\r\n* DB5.DBB20: Level\r\n"));
  WriteFile(home_ / "Profiler.Trc", "an earlier run\r\n");
  const ProcessResult r = RunSensor({"Profiler.Prf", "", "Input,", "Slct=All", "# from the server"});
  EXPECT_EQ(r.ExitStatus, 0);
  const Lines trace = TraceTexts(Trace());
  ASSERT_EQ(trace.size(), 14u) << Trace();
  EXPECT_EQ(Lines(trace.begin(), trace.begin() + 8),
            (Lines{"SNS Tervalunx Ver 3.2 / 18.01.22", "SNS Params: Plant Input, Slct=All",
                   "SNS IP=127.0.0.3,SPS=S7-300", "SPS Starting Connection...", "SPS Connection-Type: PG",
                   "SPS Connected: 127.0.0.3 Rack=0, Slot=2", "PDU Requested = 960", "PDU Negotiated = 960"}));
  EXPECT_TRUE(std::regex_match(trace[8],
                               std::regex("PDU Date/Time: [0-3][0-9]\\.[01][0-9]\\.[0-9][0-9] [0-2][0-9]:[0-5][0-9]")))
      << trace[8];
  EXPECT_EQ(Lines(trace.begin() + 9, trace.end()),
            (Lines{"Get EB: Start=0, Items=1, Size=1", "DMP 05  .. .. .. .. .. .. .. .. .. .. .. .. ..",
                   "Get EB: Start=10, Items=1, Size=1", "DMP 2A  .. .. .. .. .. .. .. .. .. .. .. .. ..",
                   "SPS Ending Connection..."}))
      << "the AreaFilter E keeps the inputs alone";
}

TEST_F(SensorWithPlc, FailedReadBetweenTwoGoodOnes) {
  Install("PrtgXml");
  WriteFile(home_ / "Plant.Prf",
            Profile(kPlcAddress, "* DB5.DBB20: Level\r\n* DB12.DBB3: Pump\r\n* DB13.DBB1: Gone\r\n"));
  const ProcessResult r = RunSensor({"Plant.Prf", "DBase,", "Slct=DB"});
  EXPECT_EQ(CrLfLines(r.Out),
            (Lines{"", "<Prtg>", "", "<Result><Channel>DB12.DBB3: Pump</Channel>", "<Unit>Custom</Unit>",
                   "<CustomUnit>/xDec</CustomUnit>", "<Value>7</Value></Result>", "<Error>1</Error>",
                   "<Text>DB-Read: SPS CPU : Item not available</Text>", "", "",
                   "<Result><Channel>DB5.DBB20: Level</Channel>", "<Unit>Custom</Unit>",
                   "<CustomUnit>/xDec</CustomUnit>", "<Value>42</Value></Result>", "", "</Prtg>", ""}));
}

TEST_F(SensorWithPlc, EmptyTableAnd1007AndRackFailure) {
  Install("ConText");
  WriteFile(home_ / "Plant.Prf", Profile(kPlcAddress, kSymbols));
  ProcessResult r = RunSensor({"Plant.Prf", "Input,"});  // no Slct= word: nothing selected
  EXPECT_EQ(CrLfLines(r.Out), (Lines{"# (SPS) Boiler house: State-Values of Input,", ""}));

  WriteFile(home_ / "Profiler.Prf", "SPS-Rack...: 0\r\nSPS-Slot...: 2\r\n" + kSymbols);
  r = RunSensor({"Profiler.Prf", "Slct=All"});
  EXPECT_EQ(r.Out, "Error 1007: Profile Parameters invalid...\r\n");
  EXPECT_EQ(r.ExitStatus, 0);
  EXPECT_EQ(Trace(), "");

  std::string profile = Profile(kPlcAddress, kSymbols);
  profile.replace(profile.find("SPS-Rack...: 0"), 14, "SPS-Rack...: 0 ");
  WriteFile(home_ / "Profiler.Prf", profile);
  r = RunSensor({"Profiler.Prf", "Slct=All"});
  EXPECT_EQ(r.ExitStatus, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(Trace(), "");
  EXPECT_NE(r.Err.find("Rack"), std::string::npos) << r.Err;
}

TEST_F(SensorWithPlc, LogoMode) {
  Install("ConText");
  WriteFile(home_ / "Profiler.Prf",
            Profile(kPlcAddress, "* MB12: Pump state\r\n", "LOGO!") + "SPS-Local..: 02.00\r\nSPS-Remote.: 03.00\r\n");
  const ProcessResult r = RunSensor({"Profiler.Prf", "Slct=All"});
  EXPECT_EQ(CrLfLines(r.Out), (Lines{"ConText.MB12__Pump_state 255, <MB12: Pump state (/xDec)>",
                                     "# (SPS) Boiler house: State-Values of Slct=All", ""}));
  const Lines trace = TraceTexts(Trace());
  EXPECT_EQ(trace,
            (Lines{"SNS Tervalunx Ver 3.2 / 18.01.22", "SNS Params: Plant Slct=All", "SNS IP=127.0.0.3,SPS=LOGO!",
                   "SPS Starting Connection...", "SPS Connected: 127.0.0.3, LTsap=02.00, RTsap=03.00",
                   "PDU Requested = 960", "PDU Negotiated = 960", "Get MB: Start=12, Items=1, Size=1",
                   "DMP FF  .. .. .. .. .. .. .. .. .. .. .. .. ..", "SPS Ending Connection..."}));
}

TEST_F(Sensor, FailedConnectionAfterOneRetry) {
  Install("PrtgXml");
  WriteFile(home_ / "Profiler.Prf", Profile(kSilentAddress, kSymbols));
  const ProcessResult r = RunSensor({"Profiler.Prf", "Slct=All"});
  EXPECT_EQ(r.ExitStatus, 0);
  const Lines lines = CrLfLines(r.Out);
  ASSERT_EQ(lines.size(), 8u) << r.Out;
  EXPECT_EQ(lines[3].rfind("<Text>Unit Connection: SPS ", 0), 0u) << lines[3];
  EXPECT_GE(r.Seconds, 1.9);
  EXPECT_LT(r.Seconds, 4.0);
  const Lines trace = TraceTexts(Trace());
  ASSERT_EQ(trace.size(), 8u);
  EXPECT_EQ(trace[5], "SPS Connection failed - Retry");
  EXPECT_EQ(trace[6].rfind("SPS Unit Connection --> SPS ", 0), 0u) << trace[6];
  EXPECT_EQ(trace[7], "SPS Ending Connection...");
}

TEST_F(Sensor, RetryReachesAServerThatCameUpDuringThePause) {
  Install("ConText");
  WriteFile(home_ / "Plant.Prf", Profile(kLateAddress, "* EB0: Limit switches\r\n"));
  plcsim::PlcMemory memory = fixture::Memory();
  plcsim::SimulatedPlc plc(memory);
  int started = -1;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    started = plc.Start(kLateAddress);
  });
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  late.join();
  if (started != 0)
    TERVALUNX_SKIP() << "no S7 server on " << kLateAddress << ":102: " << plcsim::SimulatedPlc::ErrorText(started);
  EXPECT_EQ(CrLfLines(r.Out), (Lines{"ConText.EB0__Limit_switches 5, <EB0: Limit switches (/xDec)>",
                                     "# (SPS) Boiler house: State-Values of Slct=All", ""}));
  EXPECT_GE(r.Seconds, 1.9);
}

TEST_F(Sensor, PlcSimServesAMemoryFileAndRefusesBadInput) {
  TempDir dir;
  WriteFile(dir / "plant.mem", fixture::MemoryFileText());
  testing_support::BackgroundProcess sim({PLC_SIM_BINARY, "--address", kSimAddress, "--memory", dir / "plant.mem"},
                                         "ready");
  if (!sim.ready()) TERVALUNX_SKIP() << "plc-sim did not come up on " << kSimAddress << ": " << sim.output();
  Install("ConText");
  WriteFile(home_ / "Plant.Prf", Profile(kSimAddress, "* DB5.DBB20: Level\r\n* AB3: Lamps\r\n"));
  const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
  EXPECT_EQ(CrLfLines(r.Out), (Lines{"ConText.AB3__Lamps 129, <AB3: Lamps (/xDec)>",
                                     "ConText.DB5.DBB20__Level 42, <DB5.DBB20: Level (/xDec)>",
                                     "# (SPS) Boiler house: State-Values of Slct=All", ""}));
  EXPECT_EQ(sim.Stop(SIGTERM), 0);

  struct Bad {
    std::vector<std::string> Args;
    const char* Says;
  } bad[] = {
      {{"--set", "EB0 = 256"}, "value must be 0 to 255"},
      {{"--set", "XB0 = 1"}, "expected EB<n>"},
      {{"--set", "EB5000 = 1"}, "offset beyond"},
      {{"--memory", "/nonexistent/plant.mem"}, "/nonexistent/plant.mem"},
      {{"--address", "10.0.0.1"}, "loopback"},
      {{"--seconds"}, "missing value"},
      {{"--bogus", "1"}, "unknown option --bogus"},
      {{"stray"}, "stray word stray"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.Says);
    std::vector<std::string> argv = {PLC_SIM_BINARY};
    argv.insert(argv.end(), b.Args.begin(), b.Args.end());
    const ProcessResult result = RunProcess(argv);
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_NE(result.Err.find(b.Says), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("usage: plc-sim"), std::string::npos) << result.Err;
  }
  // Words and double words take hexadecimal as bytes do; a leading 0 is
  // still decimal.
  const struct {
    const char* Line;
    std::vector<std::uint8_t> Bytes;  // MB0 onwards; empty: refused
  } words[] = {
      {"MW0 = 0x8001", {0x80, 0x01}},
      {"MD0 = 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"MW0 = 010", {0x00, 0x0A}},
      {"MW0 = -2", {0xFF, 0xFE}},
      {"MW0 = 0x10000", {}},
      {"MW0 = 0x-1", {}},
      {"MW0 = 0x", {}},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.Line);
    plcsim::PlcMemory memory;
    std::string error;
    EXPECT_EQ(plcsim::ApplyMemoryLine(w.Line, memory, error), !w.Bytes.empty()) << error;
    if (!w.Bytes.empty()) {
      EXPECT_EQ(std::vector<std::uint8_t>(memory.Flags.begin(), memory.Flags.begin() + w.Bytes.size()), w.Bytes);
    } else {
      EXPECT_NE(error.find("0x0000 to 0xFFFF"), std::string::npos) << error;
    }
  }
  const ProcessResult help = RunProcess({PLC_SIM_BINARY, "--help"});
  EXPECT_EQ(help.ExitStatus, 0);
  EXPECT_EQ(help.Out.rfind("usage: plc-sim", 0), 0u) << help.Out;
}

TEST_F(Sensor, HelpAndVersionOnlyAsTheExactFirstArgument) {
  Install("ConText");
  for (const char* word : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(word);
    const ProcessResult r = RunSensor({word});
    EXPECT_EQ(r.ExitStatus, 0);
    EXPECT_EQ(r.Out.rfind("usage: tervalunx PROFILE", 0), 0u) << r.Out;
    EXPECT_EQ(r.Err, "");
  }
  const ProcessResult version = RunSensor({"--version"});
  EXPECT_EQ(version.ExitStatus, 0);
  EXPECT_EQ(version.Out, "Tervalunx 3.2 (18.01.22)\n");
  // Anywhere else, or in another case, they are words of a run as ever.
  EXPECT_EQ(RunSensor({"Plant.Prf", "--help"}).Out,
            "Error 1006: Profile " + home_.path() + "\\Plant.Prf missing...\r\n");
  EXPECT_EQ(RunSensor({"--HELP"}).Out, "Error 1006: Profile " + home_.path() + "\\--HELP missing...\r\n");
}

// Files saved by a Windows editor as "UTF-8 with BOM": the mark is skipped,
// so the first line counts and the dialect word is read.
TEST_F(SensorWithPlc, ByteOrderMarkOfWindowsEditors) {
  const std::string bom = "\xEF\xBB\xBF";
  WriteFile(home_ / "Tervalunx.Dialect", bom + "ConText\r\n");
  const struct {
    const char* Name;
    std::string Profile;
  } cases[] = {
      {"symbol line first", bom + "* MB12: Pump state\r\n" + Profile(kPlcAddress, "* EB0: Limit switches\r\n")},
      {"address line first", bom + Profile(kPlcAddress, "* MB12: Pump state\r\n* EB0: Limit switches\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(home_ / "Plant.Prf", c.Profile);
    const ProcessResult r = RunSensor({"Plant.Prf", "Slct=All"});
    EXPECT_EQ(r.ExitStatus, 0);
    const Lines lines = CrLfLines(r.Out);
    ASSERT_EQ(lines.size(), 4u) << r.Out;
    EXPECT_EQ(lines[0].rfind("ConText.EB0_", 0), 0u) << r.Out;
    EXPECT_EQ(lines[1].rfind("ConText.MB12_", 0), 0u) << r.Out;
  }
}

// Host= in the parameters: the address the monitoring server knows, used
// instead of the profile's (which may then be left out).
TEST_F(SensorWithPlc, HostWordGivesTheAddress) {
  plcsim::PlcMemory local = fixture::Memory();
  local.Flags[12] = 77;
  plcsim::SimulatedPlc localPlc(local);
  const bool localhost =
      localPlc.Start("127.0.0.1") == 0 && tervalunx::platform::ResolveIPv4("localhost", 1000) == "127.0.0.1";
  Install("ConText");
  const std::string keys = "SPS-Rack...: 0\r\nSPS-Slot...: 2\r\n";
  const std::string symbol = "* MB12: Pump state\r\n";
  const struct {
    const char* Name;
    std::string Profile;
    std::string Host;   // the parameter word
    std::string first;  // the first line of the document
  } cases[] = {
      {"over the profile's address", Profile(kSilentAddress, symbol), "Host=127.0.0.3",
       "ConText.MB12__Pump_state 255, <MB12: Pump state (/xDec)>"},
      {"without an address line", keys + symbol, "Host=127.0.0.3",
       "ConText.MB12__Pump_state 255, <MB12: Pump state (/xDec)>"},
      {"zero-padded", keys + symbol, "Host=127.000.000.003",
       "ConText.MB12__Pump_state 255, <MB12: Pump state (/xDec)>"},
      {"a name of the hosts file", keys + symbol, "Host=localhost",
       localhost ? "ConText.MB12__Pump_state 77, <MB12: Pump state (/xDec)>" : ""},
      {"a short form", keys + symbol, "Host=127.3", "# Error: Unit Connection: SPS TCP : Host=127.3 is neither"},
      {"this machine's any", keys + symbol, "Host=0.0.0.0",
       "# Error: Unit Connection: SPS TCP : Host=0.0.0.0 is no single device's address (0.x.x.x stands for this "
       "machine): write the PLC's own IPv4 address"},
      {"a group", keys + symbol, "Host=239.1.2.3", "# Error: Unit Connection: SPS TCP : Host=239.1.2.3 is no single"},
      {"neither the line nor the word", keys + symbol, "", "Error 1007: Profile Parameters invalid..."},
      // A monitoring server's host without an address: never the profile's
      // address, which may be another machine's.
      {"an empty word over the profile's address", Profile(kSilentAddress, symbol),
       "Host=", "# Error: Unit Connection: SPS TCP : Host= has no address after it"},
      // Longer than a host name can be: refused whole, never cut to the
      // 127.0.0.3 (or 127.0.0.1) its first 255 characters would read as.
      {"a dotted word of 254 characters", keys + symbol, "Host=127.0.0." + std::string(245, '0') + "3",
       "# Error: Unit Connection: SPS TCP : Host=127.0.0." + std::string(32, '0') + "... is longer than the 253"},
      {"a dotted word of 256 characters", keys + symbol, "Host=127.0.0." + std::string(246, '0') + "10",
       "# Error: Unit Connection: SPS TCP : Host=127.0.0." + std::string(32, '0') + "... is longer than the 253"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.first.empty()) continue;  // no server on 127.0.0.1, or no localhost in /etc/hosts
    WriteFile(home_ / "Plant.Prf", c.Profile);
    std::vector<std::string> args = {"Plant.Prf", "Slct=All"};
    if (!c.Host.empty()) args.push_back(c.Host);
    const ProcessResult r = RunSensor(args);
    EXPECT_EQ(r.ExitStatus, 0) << r.Err;
    EXPECT_LT(r.Seconds, 5.0);
    EXPECT_EQ(r.Out.substr(0, r.Out.find("\r\n")).substr(0, c.first.size()), c.first) << r.Out;
  }
  // The trace says where the address came from; the check probes it.
  WriteFile(home_ / "Profiler.Prf", keys + symbol);
  RunSensor({"Profiler.Prf", "Slct=All", "Host=127.0.0.3"});
  const std::vector<std::string> trace = TraceTexts(Trace());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "SNS Address from the parameters: Host=127.0.0.3"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "SPS Connected: 127.0.0.3 Rack=0, Slot=2"), trace.end());
  ProcessOptions options;
  options.Cwd = home_.path();
  const ProcessResult check =
      RunProcess({TERVALUNX_CHECK_BINARY, "--plc", "Profiler.Prf", "Slct=All", "Host=127.0.0.3"}, options);
  EXPECT_NE(check.Out.find("Host=127.0.0.3 in the parameters: the run connects to 127.0.0.3"), std::string::npos)
      << check.Out;
  EXPECT_NE(check.Out.find("PLC 127.0.0.3 "), std::string::npos) << check.Out;
  EXPECT_NE(check.Out.find("CPU status RUN"), std::string::npos) << check.Out;
}
