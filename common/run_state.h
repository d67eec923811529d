#pragma once
// The run-wide state: everything one run of the sensor holds, from start-up to
// the exit. One process makes one run, so there is exactly one record, CurrentRun().

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "common/byte_address.h"

class TS7Client;

namespace tervalunx {

namespace platform {
struct OutFile;
}

constexpr const char* kProgramName = "Tervalunx";
constexpr const char* kProgramVersion = "3.2";
constexpr const char* kProgramDate = "18.01.22";

enum class OutputDialect { PrtgXml, MessageStatistic, ConText };

// Connection settings of the profile. Texts hold at most 99 characters.
struct ProfileSettings {
  std::string IpAddress;            // PLC address, handed to Snap7 as is
  std::string Rack;                 // text; converted to a number before connecting
  std::string Slot;                 // text; converted to a number before connecting
  std::string PlcType;              // exactly "LOGO!" selects LOGO! mode
  std::string LocalTsap;            // "hh.hh" form, LOGO! mode only
  std::string RemoteTsap;           // "hh.hh" form, LOGO! mode only
  std::string ProfileName;          // shown in the "SNS Params: " trace line
  std::string Description;          // shown in the closing summary
  std::int16_t ConnectionType = 1;  // 1 PG, 2 OP, 3 S7 Basic, 0 other letter
  bool SingleReads = false;         // "SPS-Reads..: Single": one request per byte, no batches
};

// A byte read ahead of the walk: Snap7 code 0 with the byte, or the code of
// the failed link that the request carrying it met.
struct PrefetchedByte {
  int Code = 0;
  unsigned char Value = 0;
};

constexpr std::size_t kChannelSlots = 1026;  // slots 0..1025
constexpr const char* kEmptySlot = "Z";      // sorts after every real entry

struct RunState {
  std::string StartDirectory;                           // current directory at start, as the OS reports it
  std::string ProfileArgument;                          // command-line argument 1 unchanged; "" when missing
  std::string ParameterLine;                            // arguments 1-5 joined by a blank, trimmed after each join
  OutputDialect Dialect = OutputDialect::PrtgXml;       // fixed before the first output line
  std::string HomeDirectory;                            // Windows-form folder of profiles and trace; "" until found
  std::string ProfilePath;                              // HomeDirectory + "\" + ProfileArgument
  std::string AreaFilter;                               // "" (no filter) or one AreaLetter E, A, M, D
  std::string SelectionWord;                            // word after "Slct=", at most 99 characters; "" selects nothing
  bool ErrorSeen = false;                               // an error was reported after start-up; suppresses the summary
  ProfileSettings Settings;                             // from the profile
  std::array<std::string, kChannelSlots> ChannelTable;  // entries; kEmptySlot marks a free slot
  std::string AreaName;                                 // "EB", "AB", "MB" or "DB" of the entry being read
  std::string CurrentEntry;                             // the entry being read, after the data-block rewrite
  std::int32_t DbNumber = 0;                            // data block of the entry; kept from one entry to the next
  std::int32_t ByteOffset = 0;                          // byte address inside the area, 0-based
  std::int32_t RackNumber = 0;                          // Settings.Rack as a number
  std::int32_t SlotNumber = 0;                          // Settings.Slot as a number
  double PlcDateTime = 0;                               // days since 1899-12-30 00:00, time as the fraction; 0 = unread
  long long ChannelCount = 0;                           // EmitChannel calls so far, written or not
  bool TransportLost = false;                           // a PLC call failed in transport; the client was disconnected
  std::map<ByteAddress, PrefetchedByte> Prefetched;     // bytes read in batches before the walk; absent = read alone
  long long PlcBudgetEnd = 0;              // steady-clock ms at which PLC calls stop; 0 = no budget running
  bool PlcBudgetReported = false;          // the spent budget has been reported (once per run)
  TS7Client* Client = nullptr;             // the run's one client; owned by the run sequence, never copied
  platform::OutFile* TraceFile = nullptr;  // open trace log; null while closed
};

RunState& CurrentRun();

// Back to the state of a fresh process (tests run many runs in one process).
void ResetRunState();

}  // namespace tervalunx
