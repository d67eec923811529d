#include "sim/simulated_plc.h"

#include <chrono>
#include <thread>

namespace plcsim {

int SimulatedPlc::Start(const std::string& address) {
  Stop();
  server_ = Srv_Create();
  Srv_RegisterArea(server_, srvAreaPE, 0, memory_.Inputs.data(), static_cast<int>(memory_.Inputs.size()));
  Srv_RegisterArea(server_, srvAreaPA, 0, memory_.Outputs.data(), static_cast<int>(memory_.Outputs.size()));
  Srv_RegisterArea(server_, srvAreaMK, 0, memory_.Flags.data(), static_cast<int>(memory_.Flags.size()));
  Srv_RegisterArea(server_, srvAreaTM, 0, memory_.Timers.data(), static_cast<int>(memory_.Timers.size()));
  Srv_RegisterArea(server_, srvAreaCT, 0, memory_.Counters.data(), static_cast<int>(memory_.Counters.size()));
  for (auto& block : memory_.Blocks) {
    Srv_RegisterArea(server_, srvAreaDB, static_cast<word>(block.first), block.second.data(),
                     static_cast<int>(block.second.size()));
  }
  connection_ = clock_ = read_ = other_ = 0;
  Srv_SetGateCallback(server_, &SimulatedPlc::Gate, this);
  if (behaviour_.Stopped) Srv_SetCpuStatus(server_, S7CpuStatusStop);
  if (behaviour_.ClockSeconds > 0) Srv_SetClock(server_, static_cast<longword>(behaviour_.ClockSeconds));
  if (behaviour_.MaxConnections > 0) Srv_SetParam(server_, p_i32_MaxClients, &behaviour_.MaxConnections);
  // Our Snap7 patch raises a read event with code evcPDUincoming for every
  // request before the server answers it.
  Srv_SetReadEventsCallback(server_, &SimulatedPlc::OnRequest, this);
  const int code = Srv_StartTo(server_, address.c_str());
  if (code != 0) Stop();
  return code;
}

void SimulatedPlc::Stop() {
  if (server_ == 0) return;
  Srv_Stop(server_);
  Srv_Destroy(&server_);
  server_ = 0;
}

void S7API SimulatedPlc::OnRequest(void* self, PSrvEvent event, int) {
  if (event->EvtCode != evcPDUincoming) return;  // the per-item read events
  auto& plc = *static_cast<SimulatedPlc*>(self);
  constexpr int kRequest = 0x01, kUserData = 0x07;  // PDU types
  constexpr int kRead = 0x04, kNegotiate = 0xF0;    // functions of a request
  constexpr int kClockGroup = 0x47;                 // user-data group
  if (event->EvtParam1 == kRequest && event->EvtParam2 == kRead) {
    ++plc.read_;
  } else if (event->EvtParam1 == kRequest && event->EvtParam2 == kNegotiate) {
    ++plc.connection_;
  } else if (event->EvtParam1 == kUserData && event->EvtParam3 == kClockGroup) {
    ++plc.clock_;
  } else {
    ++plc.other_;
  }
}

int S7API SimulatedPlc::Gate(void* self, int kind, int param1, int param2) {
  const Behaviour& behaviour = static_cast<SimulatedPlc*>(self)->behaviour_;
  constexpr int kConnect = 1, kRequest = 2;
  if (kind == kConnect) return behaviour.OnlyRemoteTsap >= 0 && param1 != behaviour.OnlyRemoteTsap ? 1 : 0;
  if (kind != kRequest) return 0;
  // Here, outside the server's locks, connections wait side by side.
  if (behaviour.DelayMilliseconds > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(behaviour.DelayMilliseconds));
  constexpr int kJob = 0x01, kRead = 0x04;
  constexpr int kFunctionNotAvailable = 0x8104;  // error class 0x81 (application), code 0x04
  return behaviour.RefuseReads && param1 == kJob && param2 == kRead ? kFunctionNotAvailable : 0;
}

SimulatedPlc::Served SimulatedPlc::served() const {
  Served s;
  s.Connection = connection_;
  s.Clock = clock_;
  s.Read = read_;
  s.Other = other_;
  return s;
}

std::string SimulatedPlc::ServedText(const Served& s) {
  return std::to_string(s.total()) + " requests (connection " + std::to_string(s.Connection) + ", clock " +
         std::to_string(s.Clock) + ", read " + std::to_string(s.Read) + ", other " + std::to_string(s.Other) + ")";
}

std::string SimulatedPlc::ErrorText(int code) {
  char text[1024] = {};
  Srv_ErrorText(code, text, sizeof text);
  return text;
}

}  // namespace plcsim
