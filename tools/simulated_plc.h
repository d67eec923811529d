#pragma once
// A Snap7 server serving a PlcMemory on port 102 of one address: the stand-in
// for a real S7 PLC in the simulator and the tests.

#include <string>

#include "snap7.h"
#include "tools/plc_memory.h"

namespace plcsim {

class SimulatedPlc {
 public:
  // The memory must outlive the server: Snap7 serves it in place.
  explicit SimulatedPlc(PlcMemory& memory) : memory_(memory) {}
  ~SimulatedPlc() { Stop(); }
  SimulatedPlc(const SimulatedPlc&) = delete;
  SimulatedPlc& operator=(const SimulatedPlc&) = delete;

  // Registers the areas and listens on address:102. 0 when serving, else the
  // Snap7 code (for example when the port cannot be bound).
  int Start(const std::string& address);
  void Stop();

  static std::string ErrorText(int code);

 private:
  PlcMemory& memory_;
  S7Object server_ = 0;
};

}  // namespace plcsim
