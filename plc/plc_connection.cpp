#include "plc/plc_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/date_time.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/trace_log.h"
#include "snap7.h"

namespace tervalunx {

std::string ConnectionTypeName(std::int16_t type) {
  switch (type) {
    case 1:
      return "PG";
    case 2:
      return "OP";
    case 3:
      return "S7 Basic";
    default:
      return "";
  }
}

std::string DottedDecimalOf(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  std::string address;
  std::size_t at = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (at >= end || text[at] != '.') return kRejectedAddress;
      ++at;
      address += '.';
    }
    const std::size_t first = at;
    int value = 0;
    for (; at < end && text[at] >= '0' && text[at] <= '9'; ++at) {
      value = value * 10 + (text[at] - '0');
      if (value > 255) return kRejectedAddress;
    }
    if (at == first) return kRejectedAddress;
    address += std::to_string(value);
  }
  return at == end ? address : kRejectedAddress;
}

bool IsHostAddress(const std::string& dotted) {
  if (dotted == kRejectedAddress) return false;
  const int first = std::atoi(dotted.c_str());
  // 0.x.x.x dials this machine on Linux (0.0.0.0 is "any"), 224-239 are
  // groups, 255.255.255.255 is everybody: none of them is one PLC.
  return first != 0 && !(first >= 224 && first <= 239) && dotted != "255.255.255.255";
}

std::string ConnectionAddressOf(const std::string& text) {
  const std::string address = DottedDecimalOf(text);
  return IsHostAddress(address) ? address : kRejectedAddress;
}

std::string NotAHostProblem(const std::string& said, const std::string& address) {
  const char* why = address.rfind("0.", 0) == 0    ? "0.x.x.x stands for this machine"
                    : address == "255.255.255.255" ? "it reaches every device"
                                                   : "224 to 239 address groups";
  return said + " is no single device's address (" + why + "): write the PLC's own IPv4 address";
}

PlcSession::PlcSession(ProfileSettings settings, std::int32_t rack, std::int32_t slot)
    : Settings(std::move(settings)), Rack(rack), Slot(slot) {}

PlcSession::~PlcSession() = default;  // TS7Client is complete here: unique_ptr deletes it

void CreateClient(PlcSession& session) {
  session.Client = std::make_unique<TS7Client>();
}

void ReleaseClient(PlcSession& session) {
  session.Client.reset();
}

Result<std::string> HostAddressOf(const std::string& host) {
  if (host.empty()) {
    return Result<std::string>::Failure(
        "SPS TCP : Host= has no address after it (the monitoring server gave the device none): give the device "
        "its PLC's address in the monitoring server, or leave Host= out to read the profile's IP-Addr line");
  }
  // The length first: a word too long is refused whatever it looks like.
  if (!host.empty() && host.size() - (host.back() == '.' ? 1 : 0) > kMaxHostName) {
    return Result<std::string>::Failure(
        "SPS TCP : Host=" + host.substr(0, 40) + "... is longer than the " + std::to_string(kMaxHostName) +
        " characters a host name can have; check the device's address in the monitoring server");
  }
  const std::string address = DottedDecimalOf(host);
  if (address != kRejectedAddress) {
    if (IsHostAddress(address)) return address;
    return Result<std::string>::Failure("SPS TCP : " + NotAHostProblem("Host=" + host, address));
  }
  const std::string resolved = platform::ResolveIPv4(host, kResolveTimeoutMs);
  // A hosts file or name server may map a name to 0.0.0.0 to block it.
  if (!resolved.empty() && !IsHostAddress(DottedDecimalOf(resolved))) {
    return Result<std::string>::Failure("SPS TCP : " +
                                        NotAHostProblem("Host=" + host + " resolves to " + resolved, resolved));
  }
  if (resolved.empty()) {
    return Result<std::string>::Failure("SPS TCP : Host=" + host +
                                        " is neither an IPv4 address (four numbers from 0 to 255) nor a name that " +
                                        "resolves to one within " + std::to_string(kResolveTimeoutMs / 1000) +
                                        " s; check the device's address in the monitoring server");
  }
  return resolved;
}

namespace {

void StartPlcBudget(PlcSession& session) {
  session.BudgetEnd = platform::SteadyMilliseconds() + kPlcCallBudgetMs;
}

void TracePduLengths(TS7Client& client) {
  // Each line asks the library again, as the two values are separate calls.
  TraceLine("PDU Requested = " + std::to_string(client.PDURequested()));
  TraceLine("PDU Negotiated = " + std::to_string(client.PDULength()));
}

}  // namespace

std::string PlcErrorText(int code) {
  if (code < 0) return "SPS Library Error (-1)";
  if (code == kLinkLostCode) return "SPS CLI : not read, the link to the PLC was lost at an earlier request";
  if (code == kBudgetSpentCode) return "SPS CLI : not read, the time for PLC calls was used up";
  char buffer[1025] = {};
  std::string text = "LIB : Error getting text";
  if (Cli_ErrorText(code, buffer, 1024) == 0) text.assign(buffer, strnlen(buffer, 1024));
  return "SPS " + Trim(text);
}

std::string PlcFailure(int code, const std::string& operationName) {
  if (code == 0) return std::string();
  const std::string errorText = PlcErrorText(code);
  TraceLine("SPS " + Trim(operationName) + " --> " + errorText);
  return Trim(operationName) + ": " + errorText;
}

int PduRequestOf(const ProfileSettings& settings) {
  // Batched runs ask for the largest PDU an S7 CPU grants, so that fewer
  // requests carry the bytes; one request per byte keeps the library's 480.
  return settings.SingleReads ? kSinglePduRequest : kBatchedPduRequest;
}

bool ClockIsRead(const ProfileSettings& settings, bool traced, bool stamps) {
  return stamps || (!IsLogo(settings) && (settings.SingleReads || traced));
}

void PrepareConnection(TS7Client& client, const ProfileSettings& settings, const ConnectionRoute& route) {
  int pduRequest = PduRequestOf(settings);
  client.SetParam(p_i32_PDURequest, &pduRequest);
  if (IsLogo(settings)) {
    client.SetConnectionParams(ConnectionAddressOf(settings.IpAddress).c_str(), TsapNumber(route.LocalTsap),
                               TsapNumber(route.RemoteTsap));
  } else {
    client.SetConnectionType(static_cast<word>(route.ConnectionType));
  }
}

Outcome ConnectPlc(PlcSession& session) {
  TS7Client& client = *session.Client;
  const ProfileSettings& settings = session.Settings;
  int code;
  const std::string address = ConnectionAddressOf(settings.IpAddress);
  PrepareConnection(client, settings,
                    ConnectionRoute{settings.ConnectionType, settings.LocalTsap, settings.RemoteTsap});
  if (IsLogo(settings)) {
    code = client.Connect();
    if (code != 0) return Outcome::Failure(PlcFailure(code, "Unit Connection"));
    TraceLine("SPS Connected: " + settings.IpAddress + ", LTsap=" + settings.LocalTsap +
              ", RTsap=" + settings.RemoteTsap);
    TracePduLengths(client);
    StartPlcBudget(session);
    return Done{};
  }
  TraceLine("SPS Connection-Type: " + ConnectionTypeName(settings.ConnectionType));
  code = client.ConnectTo(address.c_str(), session.Rack, session.Slot);
  // The retry follows the connection state, not the code.
  if (!client.Connected()) {
    platform::SleepMilliseconds(2000);
    platform::ProcessPendingMessages();
    TraceLine("SPS Connection failed - Retry");
    code = client.ConnectTo(address.c_str(), session.Rack, session.Slot);
  }
  if (code != 0) return Outcome::Failure(PlcFailure(code, "Unit Connection"));
  TraceLine("SPS Connected: " + settings.IpAddress + " Rack=" + std::to_string(session.Rack) +
            ", Slot=" + std::to_string(session.Slot));
  TracePduLengths(client);
  StartPlcBudget(session);
  return Done{};
}

int ReadPlcClock(PlcSession& session) {
  std::tm record{};
  CheckPlcBudget(session);
  const int code = session.Client->GetPlcDateTime(&record);
  session.PlcClockCode = code;
  if (code != 0) {
    DropConnectionOnTransportError(session, code);
    return code;
  }
  double value = 0;
  if (!EncodeDateTime(record.tm_year + 1900, record.tm_mon + 1, record.tm_mday, record.tm_hour, record.tm_min,
                      record.tm_sec, value)) {
    value = 0;
  }
  session.PlcDateTime = value;
  session.PlcClock = CivilSeconds(record.tm_year + 1900, record.tm_mon + 1, record.tm_mday, record.tm_hour,
                                  record.tm_min, record.tm_sec);
  return code;
}

void DisconnectPlc(PlcSession& session) {
  session.Client->Disconnect();
}

int HexWordValue(const std::string& text) {
  std::string digits = text;
  if (StartsWith(digits, "$")) digits = Copy(digits, 2, 4);
  if (digits.size() != 4) return 0;
  static const std::string kDigits = "123456789ABCDEF";
  int value = 0;
  for (char c : digits) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    value = value * 16 + static_cast<int>(Pos(std::string(1, c), kDigits));
  }
  return value;
}

std::uint16_t TsapNumber(const std::string& text) {
  return static_cast<std::uint16_t>(HexWordValue(Copy(text, 1, 2) + Copy(text, 4, 2)));
}

bool IsTransportError(int code) {
  // Snap7 codes: bits 0-15 TCP, 16-19 ISO, 20-31 client/CPU answers.
  return code > 0 && (static_cast<unsigned>(code) & 0x000FFFFFu) != 0;
}

void DropConnectionOnTransportError(PlcSession& session, int code) {
  if (!IsTransportError(code) || session.TransportLost) return;
  session.TransportLost = true;
  session.Client->Disconnect();
}

}  // namespace tervalunx

namespace tervalunx {

bool PlcBudgetLeft(PlcSession& session) {
  if (session.BudgetEnd == 0) return true;  // no connection has started it
  const long long left = session.BudgetEnd - platform::SteadyMilliseconds();
  if (left <= 0) return false;
  int timeout = static_cast<int>(std::min<long long>(kReceiveTimeoutMs, left));
  session.Client->SetParam(p_i32_RecvTimeout, &timeout);
  return true;
}

int LinkGoneCode(const PlcSession& session) {
  return session.BudgetReported ? kBudgetSpentCode : kLinkLostCode;
}

std::string CheckPlcBudget(PlcSession& session) {
  if (session.BudgetReported || PlcBudgetLeft(session)) return std::string();
  // Also after a call whose receive timeout the budget cut short: that
  // failure's reason is the budget.
  session.BudgetReported = true;
  const std::string seconds = std::to_string(kPlcCallBudgetMs / 1000);
  TraceLine("SPS Time budget --> PLC calls took more than " + seconds + " s");
  if (!session.TransportLost) {
    session.TransportLost = true;
    session.Client->Disconnect();
  }
  return "Time budget: PLC calls took more than " + seconds + " s, the remaining channels are not read";
}

}  // namespace tervalunx
