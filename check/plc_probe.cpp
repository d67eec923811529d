#include "check/plc_probe.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "common/text.h"
#include "platform/platform.h"
#include "plc/batch_read.h"
#include "plc/byte_read.h"
#include "plc/plc_connection.h"
#include "plc/read_plan.h"
#include "report/plugin_output.h"
#include "snap7.h"

namespace tervalunx {

namespace {

// The whole probe stays within about 30 s: no new attempt starts after this.
constexpr long long kProbeBudgetMs = 25000;
// The probe's wait for the TCP connect of its first step. Its clients wait
// for answers as the sensor does (kReceiveTimeoutMs), so that a PLC the
// sensor reads is never called silent.
constexpr int kProbeTimeoutMs = 2000;
// Answers slower than this come close to the sensor's receive timeout.
constexpr long long kSlowAnswerMs = 1500;
// How long a new connection is watched for a close without a word, which is
// how a PLC without a free connection answers.
constexpr int kCloseWatchMs = 500;

// How to reach the PLC: rack and slot with a connection type, or a TSAP pair.
struct Route {
  std::int16_t Type = 1;
  std::int32_t Rack = 0, slot = 0;
  std::string Local, Remote;  // LOGO! mode
};

// One probe of one PLC: the settings it connects with, its time bound and
// the report its steps add to.
class Probe {
 public:
  Probe(const ProfileSettings& settings, Report& report)
      : settings_(settings), report_(report), start_(platform::SteadyMilliseconds()) {}

  bool TimeLeft() const { return platform::SteadyMilliseconds() - start_ < kProbeBudgetMs; }

  // A step's line with the milliseconds it took.
  void Step(long long since, const std::string& text) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%6lld ms  ", platform::SteadyMilliseconds() - since);
    report_.Line("  " + std::string(ms) + text);
  }

  // A fresh client connected by `route`; the Snap7 code.
  int Connect(const Route& route, bool logo, std::unique_ptr<TS7Client>& client) {
    const std::string ip = ConnectionAddressOf(settings_.IpAddress);
    client = std::make_unique<TS7Client>();
    int timeout = kReceiveTimeoutMs;
    client->SetParam(p_i32_RecvTimeout, &timeout);
    ProfileSettings settings = settings_;
    if (logo) settings.PlcType = "LOGO!";
    PrepareConnection(*client, settings, ConnectionRoute{route.Type, route.Local, route.Remote});
    return logo ? client->Connect() : client->ConnectTo(ip.c_str(), route.Rack, route.slot);
  }

  const ProfileSettings& settings_;
  Report& report_;
  long long start_;
};

// A Snap7 code of a wait that ran out: the PLC did not answer in time, which
// says nothing about whether it would accept the route.
bool TimedOut(int code) {
  return code > 0 && (code & 0xFFFF) == platform::TcpTimeoutErrorNumber();
}

// The port closed: nothing listens on 102 any more.
bool PortClosed(int code) {
  return code > 0 && (code & 0xFFFF) == platform::TcpRefusedErrorNumber();
}

std::string RouteText(const Route& route, bool logo) {
  if (logo) return "TSAPs " + route.Local + " / " + route.Remote;
  const std::string name = ConnectionTypeName(route.Type);
  return "connection type " + (name.empty() ? std::to_string(route.Type) : name) + ", rack " +
         std::to_string(route.Rack) + ", slot " + std::to_string(route.slot);
}

// The profile lines that make `found` out of `given`.
std::string LinesToWrite(const Route& given, const Route& found, bool logo) {
  std::string lines;
  const auto add = [&](const std::string& line) { lines += (lines.empty() ? "" : ", ") + Quoted(line); };
  if (logo) {
    if (found.Local != given.Local) add("SPS-Local..: " + found.Local);
    if (found.Remote != given.Remote) add("SPS-Remote.: " + found.Remote);
    return lines;
  }
  if (found.Type != given.Type) add(std::string("SPS-ConTyp.: ") + "POS"[found.Type - 1]);
  if (found.Rack != given.Rack) add("SPS-Rack...: " + std::to_string(found.Rack));
  if (found.slot != given.slot) add("SPS-Slot...: " + std::to_string(found.slot));
  return lines;
}

// The slots a CPU of the profile's type can sit in: an S7-400 rack has up to
// 18 slots and its CPU often sits beyond slot 3; an S7-300's CPU is in slot
// 2; S7-1200/1500 CPUs answer at slot 0 or 1; other types get 0 to 3.
int HighestSlotOf(const std::string& plcType) {
  return Contains(plcType, "400") ? 18 : 3;
}

// The usual routes to try when the profile's is refused.
std::vector<Route> Alternatives(const Route& given, bool logo, const std::string& plcType) {
  std::vector<Route> routes;
  if (logo) {
    static const char* const kPairs[][2] = {{"01.00", "02.00"}, {"02.00", "01.00"}, {"02.00", "03.00"},
                                            {"03.00", "02.00"}, {"10.00", "20.00"}, {"20.00", "10.00"}};
    for (const auto& pair : kPairs) {
      Route r;
      r.Local = pair[0];
      r.Remote = pair[1];
      if (r.Local != given.Local || r.Remote != given.Remote) routes.push_back(r);
    }
    return routes;
  }
  for (std::int16_t type : {1, 2, 3}) {
    std::vector<std::pair<int, int>> places = {{given.Rack, given.slot}};
    for (int slot = 0; slot <= HighestSlotOf(plcType); ++slot) places.emplace_back(0, slot);
    for (const auto& place : places) {
      Route r;
      r.Type = type;
      r.Rack = place.first;
      r.slot = place.second;
      const bool same = r.Type == given.Type && r.Rack == given.Rack && r.slot == given.slot;
      const bool seen = std::any_of(routes.begin(), routes.end(), [&](const Route& o) {
        return o.Type == r.Type && o.Rack == r.Rack && o.slot == r.slot;
      });
      if (!same && !seen) routes.push_back(r);
    }
  }
  return routes;
}

// What was tried, for the report: per connection type its racks and slots,
// or the TSAP pairs.
std::string TriedText(const std::vector<Route>& tried, bool logo) {
  std::string text;
  if (logo) {
    for (const Route& r : tried) text += (text.empty() ? "" : ", ") + r.Local + " / " + r.Remote;
    return text;
  }
  for (std::int16_t type : {1, 2, 3}) {
    std::map<std::int32_t, std::string> slotsByRack;
    for (const Route& r : tried) {
      if (r.Type != type) continue;
      std::string& slots = slotsByRack[r.Rack];
      slots += (slots.empty() ? "" : " ") + std::to_string(r.slot);
    }
    for (const auto& rack : slotsByRack) {
      text += (text.empty() ? "" : "; ") + ("connection type " + ConnectionTypeName(type)) + ", rack " +
              std::to_string(rack.first) + ", slots " + rack.second;
    }
  }
  return text;
}

const char* AreaWord(char area) {
  return AreaOf(area).Word;
}

// Step 1: TCP port 102 of the address the sensor dials. False when the
// probe ends here; `tcp` tells a PLC that closes at once.
bool ProbeTcp(Probe& probe, const ProfileSettings& settings, platform::TcpProbe& tcp, Report& report) {
  // The address as the sensor connects to it (leading zeros read as decimal).
  const std::string address = ConnectionAddressOf(settings.IpAddress);
  report.Line("PLC " + (address == kRejectedAddress ? settings.IpAddress : address) +
              " (read only; each step with the time it took)");
  long long connectMs = 0;
  tcp = address == kRejectedAddress ? platform::TcpProbe::BadAddress
                                    : platform::ProbeTcpPort(address, 102, kProbeTimeoutMs, kCloseWatchMs, connectMs);
  // The step's time is the connect's, without the watch for a close after it.
  const long long since = platform::SteadyMilliseconds() - connectMs;
  switch (tcp) {
    case platform::TcpProbe::BadAddress:
      probe.Step(since, "TCP port 102: " + Quoted(settings.IpAddress) + " is not an IPv4 address");
      report.Error("IP-Addr " + Quoted(settings.IpAddress) +
                   " is not an address the sensor can connect to: write the PLC's IPv4 address, as " +
                   Quoted("IP-Addr....: 192.168.0.1"));
      return false;
    case platform::TcpProbe::Refused:
      probe.Step(since, "TCP port 102: refused");
      report.Error("nothing listens on port 102 of " + address +
                   ": the device there is no S7 PLC, or its communication is off; check IP-Addr and the PLC");
      return false;
    case platform::TcpProbe::NoAnswer:
      probe.Step(since, "TCP port 102: no answer within " + std::to_string(kProbeTimeoutMs / 1000) + " s");
      report.Error("no answer from " + address +
                   " on port 102: the PLC is off, the address is wrong, or a firewall between drops the "
                   "connection; check IP-Addr, the cable and the firewall (TCP port 102)");
      return false;
    case platform::TcpProbe::ClosedAtOnce:
      probe.Step(since, "TCP port 102: reachable, but the PLC closed the connection at once");
      break;
    default:
      probe.Step(since, "TCP port 102: reachable");
  }
  return true;
}

// Step 2: the connection with the profile's route or, when the PLC refuses
// it, the usual alternatives; the connected client, or null when none works.
std::unique_ptr<TS7Client> ConnectOrFindRoute(Probe& probe, const ProfileSettings& settings, std::int32_t rack,
                                              std::int32_t slot, platform::TcpProbe tcp, Report& report) {
  const bool logo = IsLogo(settings);
  Route given;
  given.Type = settings.ConnectionType;
  given.Rack = rack;
  given.slot = slot;
  given.Local = settings.LocalTsap;
  given.Remote = settings.RemoteTsap;
  std::unique_ptr<TS7Client> client;
  long long since = platform::SteadyMilliseconds();
  int code = probe.Connect(given, logo, client);
  const std::string seconds = std::to_string(kReceiveTimeoutMs / 1000) + " s";
  probe.Step(since, "connection with the profile's " + RouteText(given, logo) + ": " +
                        (code == 0        ? std::string("accepted")
                         : TimedOut(code) ? "no answer within " + seconds + " (" + PlcErrorText(code) + ")"
                                          : PlcErrorText(code)));
  if (TimedOut(code)) {
    // A PLC that does not answer in time has not refused anything: other
    // routes would only time out as well.
    report.Error("the PLC accepts TCP but answers the connection after more than " + seconds +
                 " (or not at all), and the sensor waits " + seconds +
                 ": it is busy or overloaded, or the device at that address is no S7 PLC. Lower its "
                 "communication load or check IP-Addr; no other rack, slot or connection type was tried");
    return nullptr;
  }
  if (code != 0) {
    Route found;
    bool works = false, timedOut = false, closed = PortClosed(code);
    std::vector<Route> tried;
    for (const Route& route : Alternatives(given, logo, settings.PlcType)) {
      if (!probe.TimeLeft() || closed) break;
      tried.push_back(route);
      since = platform::SteadyMilliseconds();
      code = probe.Connect(route, logo, client);
      if (PortClosed(code)) {
        probe.Step(since, "connection with " + RouteText(route, logo) + ": " + PlcErrorText(code));
        closed = true;
        break;
      }
      if (code == 0) {
        probe.Step(since, "connection with " + RouteText(route, logo) + ": accepted");
        found = route;
        works = true;
        break;
      }
      if (TimedOut(code)) {
        probe.Step(since, "connection with " + RouteText(route, logo) + ": no answer within " + seconds);
        timedOut = true;
        break;
      }
    }
    if (!works && !tried.empty() && !closed)
      report.Line("  tried besides: " + TriedText(tried, logo) + ": " + (timedOut ? "no answer" : "refused"));
    if (closed) {
      // Refused routes are answered by the PLC; a closed port is no answer
      // about a route at all.
      report.Error("the PLC stopped listening: TCP port 102 was reachable, but " +
                   std::string(tried.empty() ? "the next connection" : "a later connection attempt") +
                   " found it closed, so the routes tried tell nothing; the PLC may have restarted or dropped "
                   "its communication: run the check again");
      return nullptr;
    }
    if (works) {
      report.Error("the PLC refuses the profile's " + RouteText(given, logo) + " but accepts " +
                   RouteText(found, logo) + ": write " + LinesToWrite(given, found, logo));
    } else if (tcp == platform::TcpProbe::ClosedAtOnce) {
      report.Error(
          "the PLC closes every connection right after it is made, before any request: its "
          "connection resources are used up by other clients (panels, programming devices, other "
          "sensors). Free one, or reserve more in the CPU's connection settings");
      return nullptr;
    } else if (timedOut) {
      report.Error("the PLC refuses the profile's " + RouteText(given, logo) + " and then stops answering in " +
                   seconds + ": it may be overloaded; run the check again when it is less busy");
      return nullptr;
    } else {
      report.Error("the PLC refuses the profile's " + RouteText(given, logo) + " and each of the " +
                   std::to_string(tried.size()) +
                   " alternatives listed above: check SPS-Rack and SPS-Slot against the hardware configuration "
                   "(S7-300: rack 0, slot 2; S7-400: the CPU's slot in the rack; S7-1200/1500: rack 0, slot 1 or "
                   "0), or its connection resources may be used up by other clients");
      return nullptr;
    }
  }
  return client;
}

// An identity request (order code, module) that failed: a LOGO! or a CPU
// with restricted access refuses it, but one given up on a slow answer
// leaves the rest of that answer in the connection, where the next request
// would read it. The connection is made anew for the rest; false, with the
// error, when that fails.
bool AfterIdentityRequest(Probe& probe, TS7Client& client, long long since, const char* what, int code,
                          Report& report) {
  if (code == 0) return true;
  probe.Step(since,
             std::string(what) + " not given (" + PlcErrorText(code) + "): the check connects anew for the rest");
  client.Disconnect();
  const int again = client.Connect();
  if (again == 0) return true;
  report.Error("the PLC did not take a new connection after its " + std::string(what) + " request failed (" +
               PlcErrorText(again) + "): check the PLC and the network, then check again");
  return false;
}

// Step 3: what the CPU says of itself; a LOGO! or a CPU with restricted
// access may not answer. False when the connection was lost.
bool DescribeCpu(Probe& probe, PlcSession& session, Report& report) {
  TS7Client& client = *session.Client;
  report.Line("  PDU: asked for " + std::to_string(client.PDURequested()) + " bytes, granted " +
              std::to_string(client.PDULength()));

  long long since = platform::SteadyMilliseconds();
  TS7OrderCode order{};
  const int orderCode = client.GetOrderCode(&order);
  if (orderCode == 0) probe.Step(since, "order code " + Quoted(order.Code));
  if (!AfterIdentityRequest(probe, client, since, "order code", orderCode, report)) return false;
  since = platform::SteadyMilliseconds();
  TS7CpuInfo info{};
  const int cpuInfo = client.GetCpuInfo(&info);
  if (cpuInfo == 0) probe.Step(since, "module " + Quoted(info.ModuleTypeName) + ", name " + Quoted(info.ModuleName));
  if (!AfterIdentityRequest(probe, client, since, "module information", cpuInfo, report)) return false;
  // The state as a run's CPU line reads it (one request: typed CPU lines
  // later take the same answer).
  since = platform::SteadyMilliseconds();
  Channel cpu;
  cpu.Name = "CPU: state";
  cpu.AreaName = "CPU";
  cpu.Meaning = ParseTypedAddress("CPU")->Meaning;
  const Reading state = ReadChannel(session, cpu);
  if (state.Code != 0 || !state.HasValue) {
    probe.Step(since, "CPU status not given (" + PlcErrorText(state.Code) + ")");
  } else if (state.Value == "1") {
    probe.Step(since, "CPU status RUN");
  } else if (state.Value == "0") {
    probe.Step(since, "CPU status STOP");
    report.Warning("the CPU is in STOP: the sensor reads values that no longer change; switch the CPU to RUN");
  } else {
    probe.Step(since, "CPU status neither RUN nor STOP (starting up, held or faulty): the CPU channel shows 2");
  }
  return true;
}

// Step 4: one test read per area and data block, at its highest byte in
// the profile; the measured round trips.
std::vector<long long> TestAreas(Probe& probe, PlcSession& session, const std::vector<ByteAddress>& targets,
                                 const std::map<std::int32_t, std::int32_t>& sourceLengths, Report& report) {
  // One test read per area and data block: its highest byte in the profile,
  // or the last of a block's length as its source lays it out.
  std::map<std::pair<char, std::int32_t>, std::int32_t> highest;
  for (const ByteAddress& t : targets) {
    if (t.Offset < 0 || t.Offset > kMaxS7ByteOffset) continue;
    auto& top = highest[{t.Area, t.Db}];
    top = std::max(top, t.Offset);
  }
  for (const auto& [db, bytes] : sourceLengths) {
    const auto found = highest.find({'D', db});
    if (found != highest.end() && bytes > 0) found->second = std::max(found->second, bytes - 1);
  }
  std::vector<long long> roundTrips;
  for (const auto& entry : highest) {
    if (!probe.TimeLeft()) break;
    const char area = entry.first.first;
    const std::int32_t db = entry.first.second, top = entry.second;
    const std::string what = area == 'D' ? "data block " + std::to_string(db) : AreaWord(area);
    // A byte as a run reads it alone, by the sensor's own reader.
    const auto read = [&](std::int32_t offset) {
      Channel test;
      test.Address = ByteAddress{area, db, offset};
      test.AreaName = AreaOf(area).ByteName;
      test.Name = test.AreaName + std::to_string(offset) + ": test";
      return ReadChannel(session, test).Code;
    };
    const long long since = platform::SteadyMilliseconds();
    const int code = read(top);
    roundTrips.push_back(platform::SteadyMilliseconds() - since);
    probe.Step(since, "read " + what + " byte " + std::to_string(top) + ": " +
                          (code == 0 ? std::string("ok") : PlcErrorText(code)));
    if (code == 0) continue;
    if (code == static_cast<int>(errCliFunctionRefused) || code == static_cast<int>(errCliFunNotAvailable)) {
      report.Error("the PLC refuses to be read (every channel shows " + Quoted(PlcErrorText(code)) +
                   "): on an S7-1200/1500 allow \"PUT/GET communication from remote partner\" in the CPU's "
                   "protection settings, then download the hardware configuration");
      break;
    }
    if (code == static_cast<int>(errCliItemNotAvailable) && area == 'D') {
      report.Error("data block " + std::to_string(db) +
                   " cannot be read (\"Item not available\"): it does not exist, or it has optimized block access, "
                   "which cannot be read by address; switch \"Optimized block access\" off in the block's "
                   "properties, or correct the DB number");
      continue;
    }
    if (code == static_cast<int>(errCliAddressOutOfRange) || code == static_cast<int>(errCliItemNotAvailable)) {
      // The area's size: the first byte that cannot be read, found by halving.
      std::int32_t good = -1, bad = top;
      while (bad - good > 1 && probe.TimeLeft()) {
        const std::int32_t mid = good + (bad - good) / 2;
        (read(mid) == 0 ? good : bad) = mid;
      }
      const auto source = area == 'D' ? sourceLengths.find(db) : sourceLengths.end();
      if (source != sourceLengths.end() && good >= 0 && good + 1 < source->second) {
        report.Error("the " + what + " holds " + std::to_string(good + 1) + " bytes in the PLC, its source lays it " +
                     "out in " + std::to_string(source->second) +
                     ": the source is older or newer than the PLC's program; export the block's source from the "
                     "program the PLC runs and import it again (or download the block)");
        continue;
      }
      report.Error(std::string("the ") + what +
                   (good < 0 ? " has no byte the PLC lets us read"
                             : " holds " + std::to_string(good + 1) + " bytes (0 to " + std::to_string(good) + ")") +
                   ": channels at byte " + std::to_string(bad) + " and above report " + Quoted(PlcErrorText(code)) +
                   "; correct their addresses or enlarge the area in the PLC");
      continue;
    }
    report.Error("the " + what + " cannot be read: " + PlcErrorText(code));
  }
  return roundTrips;
}

// Step 5: what one poll costs: the connection (request and PDU), the clock
// when the run reads it, the read requests of the plan and one system-status
// request per CPU-state channel.
void EstimatePoll(const ProfileSettings& settings, bool traced, const std::vector<Channel>& channels, int pdu,
                  std::vector<long long> roundTrips, Report& report) {
  const std::string seconds = std::to_string(kReceiveTimeoutMs / 1000) + " s";
  // The sensor's own plan of its values: one request per value when single.
  ChannelList list;
  list.Channels = channels;
  const bool clock = ClockIsRead(settings, traced, ReadsStamps(list));
  const std::vector<ReadRange> values = ValuesToReadAhead(list);
  const std::size_t reads = settings.SingleReads ? values.size() : PlanValueReads(values, pdu).size();
  // The CPU state is asked once per run, however many lines show it.
  const std::size_t states =
      std::any_of(channels.begin(), channels.end(),
                  [](const Channel& c) { return c.Meaning.Kind == ValueKind::CpuState && c.Meaning.Problem.empty(); })
          ? 1
          : 0;
  const std::size_t requests = 2 + (clock ? 1 : 0) + reads + states;
  if (!roundTrips.empty()) {
    std::sort(roundTrips.begin(), roundTrips.end());
    const long long trip = std::max(1LL, roundTrips[roundTrips.size() / 2]);
    report.Line("  one poll: " + std::to_string(requests) + " requests (connection, PDU, " +
                (clock ? std::string("clock, ") : std::string()) + std::to_string(reads) + " read" +
                (states > 0 ? ", " + std::to_string(states) + " CPU state" : std::string()) + "), about " +
                std::to_string(trip * static_cast<long long>(requests)) + " ms at the " + std::to_string(trip) +
                " ms measured per request");
    if (trip >= kSlowAnswerMs) {
      report.Warning("the PLC takes " + std::to_string(trip) + " ms per answer, close to the sensor's " + seconds +
                     " receive timeout: a slower answer fails its channels; lower its communication load");
    }
    // The budget counts the calls after the connection: clock, reads, state.
    if (trip * static_cast<long long>(requests - 2) > kPlcCallBudgetMs) {
      report.Warning("the PLC calls of one poll would take longer than the sensor's " +
                     std::to_string(kPlcCallBudgetMs / 1000) + " s for them: later channels report \"Time budget\"; " +
                     (settings.SingleReads ? "remove \"SPS-Reads..: Single\" or split" : "split") +
                     " the profile over several sensors (Slct= words), or lower the PLC's communication load");
    }
  }
}

}  // namespace

namespace {

// A REAL that the PLC holds as no normal number: the types the bytes would
// be, with the lines to write.
void NameTheLikelyType(const Channel& channel, const unsigned char* bytes, Report& report) {
  const ByteAddress& a = channel.Address;
  const std::string name = Trim(channel.Name.substr(channel.Name.find(':') + 1));
  ValueMeaning dint, integer;
  dint.Kind = integer.Kind = ValueKind::Signed;
  dint.Size = 4, integer.Size = 2;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X", bytes[0], bytes[1], bytes[2], bytes[3]);
  report.Error("channel " + Quoted(channel.Name) + " holds no normal REAL (bytes " + hex +
               "), as an integer read as a REAL looks: as a DINT it is " + ValueText(dint, DecodedValue(dint, bytes)) +
               ", the INT at its first word " + ValueText(integer, DecodedValue(integer, bytes)) +
               "; check the type in the PLC program and write " +
               Quoted("* " + AddressText(a, 'D') + ": " + name + ";DINT") + " or " +
               Quoted("* " + AddressText(a, 'W') + ": " + name + ";INT"));
}

// Step 6: every typed channel read once by the sensor's own reader (its
// read-ahead, bounds, problems and CPU state), with its value as the sensor
// shows it.
void ReadTypedChannels(Probe& probe, PlcSession& session, const ChannelList& list, Report& report) {
  if (probe.TimeLeft()) PrefetchValues(session, ValuesToReadAhead(list));
  for (const Channel& channel : list.Channels) {
    const ValueMeaning& meaning = channel.Meaning;
    if (!HasMeaning(meaning) || !meaning.Problem.empty() || !probe.TimeLeft()) continue;
    const long long since = platform::SteadyMilliseconds();
    const Reading reading = ReadChannel(session, channel);
    std::string text;
    for (const std::string& error : reading.Errors) {
      // The error without the channel's name or address, which the step shows.
      const std::string address = channel.Name.substr(0, channel.Name.find(':'));
      const std::string said = StartsWith(error, channel.Name + ": ") ? error.substr(channel.Name.size() + 2)
                               : StartsWith(error, address + ": ")    ? error.substr(address.size() + 2)
                                                                      : error;
      text += (text.empty() ? "" : "; ") + said;
    }
    if (reading.HasValue) text = reading.Value + (meaning.Unit.empty() ? "" : " " + meaning.Unit);
    probe.Step(since, "read " + Quoted(channel.Name) + " (" + meaning.TypeName + "): " + text);
    // A channel that fails is an error finding, as its line in a run is an
    // error; a REAL that an integer fills names the type instead.
    if (meaning.Kind == ValueKind::Real && reading.Code == 0 && reading.Bytes.size() == 4 &&
        !ValueProblem(meaning, reading.Bytes.data()).empty()) {
      NameTheLikelyType(channel, reading.Bytes.data(), report);
    } else if (!reading.Errors.empty()) {
      report.Error(Quoted(channel.Name) + " cannot be read (" + text +
                   "): a run shows the channel as an error; see the steps above for the PLC's part");
    }
  }
}

// Step 7, in the Nagios dialect: every channel read by the sensor's reader
// once more, and the status line a poll would print now.
void ShowPluginLine(Probe& probe, PlcSession& session, const ChannelList& list, const std::string& description) {
  if (!probe.TimeLeft()) return;
  const long long since = platform::SteadyMilliseconds();
  PluginReport plugin;
  plugin.Description = description;
  PrefetchValues(session, ValuesToReadAhead(list));
  for (const Channel& channel : list.Channels) {
    if (!probe.TimeLeft()) return;
    plugin.Readings.push_back(ReadChannel(session, channel));
  }
  const PluginOutput output = PluginOutputOf(plugin);
  probe.Step(since, "a poll would print (exit status " + std::to_string(static_cast<int>(output.State)) +
                        "): " + output.Text.substr(0, output.Text.find('\n')));
}

}  // namespace

void ProbePlc(const ProfileSettings& settings, std::int32_t rack, std::int32_t slot,
              const std::vector<ByteAddress>& targets, const std::map<std::int32_t, std::int32_t>& sourceLengths,
              const std::vector<Channel>& channels, bool traced, OutputDialect dialect, Report& report) {
  Probe probe(settings, report);
  report.Line("");
  platform::TcpProbe tcp = platform::TcpProbe::Reachable;
  if (!ProbeTcp(probe, settings, tcp, report)) return;
  std::unique_ptr<TS7Client> client = ConnectOrFindRoute(probe, settings, rack, slot, tcp, report);
  if (!client) return;
  // From here on the PLC is read as a run reads it: through a session of the
  // sensor's own and its reader.
  PlcSession session(settings, rack, slot);
  session.Client = std::move(client);
  const int pdu = session.Client->PDULength();
  if (!DescribeCpu(probe, session, report)) return;
  std::vector<long long> roundTrips = TestAreas(probe, session, targets, sourceLengths, report);
  ChannelList list;
  list.Channels = channels;
  ReadTypedChannels(probe, session, list, report);
  if (dialect == OutputDialect::Nagios) ShowPluginLine(probe, session, list, settings.Description);
  EstimatePoll(settings, traced, channels, pdu, std::move(roundTrips), report);
  session.Client->Disconnect();
}

}  // namespace tervalunx
