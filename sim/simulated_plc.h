#pragma once
// A Snap7 server serving a PlcMemory on port 102 of one address: the stand-in
// for a real S7 PLC in the simulator and the tests.

#include <atomic>
#include <string>

#include "sim/plc_memory.h"
#include "snap7.h"

namespace plcsim {

class SimulatedPlc {
 public:
  // How the PLC behaves beyond serving its memory: a real CPU's pace and
  // refusals, so that clients can be tested against them.
  struct Behaviour {
    int DelayMilliseconds = 0;   // every answer waits this long, per connection, as a scan cycle
    int OnlyRemoteTsap = -1;     // accept only this TSAP (0x0102: PG, rack 0, slot 2); -1 any
    bool RefuseReads = false;    // PUT/GET access off: read jobs answered with error class 0x81, code 0x04
    bool Stopped = false;        // CPU status STOP
    int MaxConnections = 0;      // connections served at once; 0 no limit
    long long ClockSeconds = 0;  // the clock it shows, standing: seconds from 1970-01-01 00:00; 0 the computer's
  };

  // The memory must outlive the server: Snap7 serves it in place.
  explicit SimulatedPlc(PlcMemory& memory) : memory_(memory) {}
  SimulatedPlc(PlcMemory& memory, Behaviour behaviour) : memory_(memory), behaviour_(behaviour) {}
  ~SimulatedPlc() { Stop(); }
  SimulatedPlc(const SimulatedPlc&) = delete;
  SimulatedPlc& operator=(const SimulatedPlc&) = delete;

  // Registers the areas and listens on address:102. 0 when serving, else the
  // Snap7 code (for example when the port cannot be bound).
  int Start(const std::string& address);
  void Stop();
  // The clock it shows from its next start (Behaviour::ClockSeconds).
  void SetClock(long long secondsSince1970) { behaviour_.ClockSeconds = secondsSince1970; }

  static std::string ErrorText(int code);

  // Requests served since Start, by kind.
  struct Served {
    long Connection = 0;  // PDU negotiations, one per connection
    long Clock = 0;       // clock reads
    long Read = 0;        // read requests, whatever their item count
    long Other = 0;
    long total() const { return Connection + Clock + Read + Other; }
  };
  Served served() const;
  // "3 requests (connection 1, clock 1, read 1, other 0)"
  static std::string ServedText(const Served& served);

 private:
  static void S7API OnRequest(void* self, PSrvEvent event, int size);
  static int S7API Gate(void* self, int kind, int param1, int param2);

  PlcMemory& memory_;
  Behaviour behaviour_;
  S7Object server_ = 0;
  std::atomic<long> connection_{0}, clock_{0}, read_{0}, other_{0};
};

}  // namespace plcsim
