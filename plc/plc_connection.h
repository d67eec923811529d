#pragma once
// The run's one connection to the PLC, held by a PlcSession: rack-and-slot
// mode with one retry, or LOGO! mode with a TSAP pair; the judge of Snap7
// results; the PLC clock; the time budget of PLC calls.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_address.h"
#include "common/result.h"
#include "profile/profile_file.h"

class TS7Client;

namespace tervalunx {

// A value read ahead of the walk, keyed by its first byte and size: Snap7
// code 0 with its bytes, all from one answer, or the code of the failed
// link that the request carrying it met. Not taken: the walk reads it alone.
struct PrefetchedValue {
  bool Taken = false;
  int Code = 0;
  std::vector<unsigned char> Bytes;
};
using PrefetchKey = std::pair<ByteAddress, std::int32_t>;

// The run's link to the PLC: what the connection was made with, the one
// Snap7 client and what the run learns of the link while it reads.
struct PlcSession {
  PlcSession(ProfileSettings settings, std::int32_t rack, std::int32_t slot);
  ~PlcSession();  // releases the client, on every path
  PlcSession(const PlcSession&) = delete;
  PlcSession& operator=(const PlcSession&) = delete;

  ProfileSettings Settings;                           // the profile's connection settings
  std::int32_t Rack = 0;                              // Settings.Rack as a number
  std::int32_t Slot = 0;                              // Settings.Slot as a number
  std::unique_ptr<TS7Client> Client;                  // the run's one client, from its creation to the run end
  double PlcDateTime = 0;                             // days since 1899-12-30 00:00, time as the fraction; 0 = unread
  std::optional<long long> PlcClock;                  // the same in whole seconds from 0001-01-01; none unread
  int PlcClockCode = 0;                               // the clock read's Snap7 code
  bool TransportLost = false;                         // a PLC call failed in transport; the client was disconnected
  long long BudgetEnd = 0;                            // steady-clock ms at which PLC calls stop; 0 = no budget running
  bool BudgetReported = false;                        // the spent budget has been reported (once per run)
  std::map<PrefetchKey, PrefetchedValue> Prefetched;  // values read in batches before the walk
  std::optional<int> CpuStatus;                       // PlcStatus's result, asked once per run
};

// "" for code 0. Otherwise traces the failure and gives "<operation>: <error
// text>", the error the document writes.
std::string PlcFailure(int code, const std::string& operationName);

// The error text of a non-zero Snap7 code: "SPS Library Error (-1)" for every
// negative code, else "SPS " + Snap7's trimmed text.
std::string PlcErrorText(int code);

// Creates the session's one client (the run sequence's step 8).
void CreateClient(PlcSession& session);
// Releases it (the run end); the session's end does the same on any path.
void ReleaseClient(PlcSession& session);

// The connection type or LOGO! TSAP pair of one connection attempt.
struct ConnectionRoute {
  std::int16_t ConnectionType = 1;
  std::string LocalTsap, RemoteTsap;  // "hh.hh", LOGO! mode only
};

// Sets a client up for an attempt as a run makes it: the PDU it asks for,
// then the LOGO! TSAP pair with the settings' address, or the connection
// type (rack-and-slot mode connects with ConnectTo). The check's probe makes
// its attempts the same way.
void PrepareConnection(TS7Client& client, const ProfileSettings& settings, const ConnectionRoute& route);

// Connects with the session's settings; when it fails, the error for the
// document (see PlcFailure).
Outcome ConnectPlc(PlcSession& session);

// Reads the PLC clock into session.PlcDateTime (0 for an invalid record) and
// gives the Snap7 code; a non-zero code leaves PlcDateTime as it was.
int ReadPlcClock(PlcSession& session);

// When a run reads the PLC clock: for a channel's age of a stamp (`stamps`),
// and for the trace's date line, so a
// batched run reads it only when traced, sparing the PLC a request per poll;
// one request per byte keeps the full wire sequence; a LOGO! never.
bool ClockIsRead(const ProfileSettings& settings, bool traced, bool stamps);

void DisconnectPlc(PlcSession& session);

// Four hexadecimal digits (after an optional "$") to 0..65535; anything else
// counts 0, a text of the wrong length gives 0.
int HexWordValue(const std::string& text);

// The address handed to Snap7 for a profile's IP-Addr text. Four numbers of
// 0 to 255 with points between them, leading zeros allowed, are read as
// decimal and given without the zeros: the C library reads a leading 0 as
// octal, so 192.168.001.010 would reach 192.168.1.8, another PLC. Blanks
// and control characters after the address are passed over, as the library
// does. Every other text (short forms such as 10.1, hexadecimal or octal
// octets, names) gives kRejectedAddress, which the library refuses as an
// invalid address.
// An address that is no single device's (0.x.x.x, 224 to 239.x.x.x,
// 255.255.255.255) gives kRejectedAddress too.
std::string ConnectionAddressOf(const std::string& text);
constexpr const char* kRejectedAddress = "invalid";

// The four numbers of a dotted-decimal text as ConnectionAddressOf reads
// them, whatever device they name; kRejectedAddress for any other text.
std::string DottedDecimalOf(const std::string& text);
// False for an address of DottedDecimalOf that no single PLC can have
// (this machine's "any", a group, everybody) and for kRejectedAddress.
bool IsHostAddress(const std::string& dotted);
// "<said> is no single device's address (why): write ...", for an address
// that IsHostAddress refuses.
std::string NotAHostProblem(const std::string& said, const std::string& address);

// The time a host name from the parameters (Host=) may take to resolve:
// with the connection's attempts and the budget of PLC calls, a run still
// ends within 20 s.
constexpr int kResolveTimeoutMs = 2000;
// The longest host name DNS carries, a final point not counted.
constexpr std::size_t kMaxHostName = 253;

// The address a run connects to for the word after "Host=": four dotted
// numbers as ConnectionAddressOf reads them, else a host name resolved to
// its IPv4 address; why not when it is neither.
Result<std::string> HostAddressOf(const std::string& host);

// "PG", "OP", "S7 Basic", or "" for any other connection type.
std::string ConnectionTypeName(std::int16_t type);

// "hh.hh" TSAP text to its number: characters 1-2 high byte, 4-5 low byte.
std::uint16_t TsapNumber(const std::string& text);

// A Snap7 code whose ISO/TCP part is set: the link to the PLC failed, as
// opposed to an answer of the CPU.
bool IsTransportError(int code);

// After a failed call once connected: a transport failure disconnects the
// client, so that later calls fail at once instead of each waiting out the
// library's receive timeout.
void DropConnectionOnTransportError(PlcSession& session, int code);

// PLC calls after the connection share this budget, so that a slow PLC
// (answers just inside the receive timeout, bytes trickling in) cannot
// stretch a run beyond what the monitoring server waits for.
constexpr long long kPlcCallBudgetMs = 10000;
// Snap7's receive timeout for one request and its answer.
constexpr int kReceiveTimeoutMs = 3000;
// PDU lengths asked for at the connection, in bytes: batched runs take the
// 960 that S7-400/1500 CPUs grant (a smaller grant is planned for); one
// request per byte keeps the library's default.
constexpr int kBatchedPduRequest = 960;
constexpr int kSinglePduRequest = 480;
// The PDU length a connection with these settings asks for.
int PduRequestOf(const ProfileSettings& settings);

// Before a PLC call after the connection: true while budget is left, with
// Snap7's receive timeout cut to what is left.
bool PlcBudgetLeft(PlcSession& session);

// Before a PLC call that must be made: when the budget is spent, gives its
// error once (else "") and disconnects as after a transport failure (unless
// a failure did already), so that the call and every later one fail at once.
std::string CheckPlcBudget(PlcSession& session);

// Snap7's text for an invalid parameter: the error of a byte offset that the
// S7 address field cannot carry.
constexpr int kInvalidParamsCode = 0x00200000;

// Codes of our own, above every Snap7 code and without a transport part, for
// a read that is not made because the link is already gone: so that such a
// channel names what happened instead of Snap7's text for writing on a
// closed socket, which would send the reader after a PLC that stopped
// answering.
constexpr int kLinkLostCode = 0x7F100000;     // the link broke at an earlier request
constexpr int kBudgetSpentCode = 0x7F200000;  // the time for PLC calls ran out earlier

// The code of a read that is not made once the link is gone: kLinkLostCode,
// or kBudgetSpentCode when the spent budget closed it.
int LinkGoneCode(const PlcSession& session);

}  // namespace tervalunx
