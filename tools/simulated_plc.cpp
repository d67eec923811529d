#include "tools/simulated_plc.h"

namespace plcsim {

int SimulatedPlc::Start(const std::string& address) {
  Stop();
  server_ = Srv_Create();
  Srv_RegisterArea(server_, srvAreaPE, 0, memory_.inputs.data(), static_cast<int>(memory_.inputs.size()));
  Srv_RegisterArea(server_, srvAreaPA, 0, memory_.outputs.data(), static_cast<int>(memory_.outputs.size()));
  Srv_RegisterArea(server_, srvAreaMK, 0, memory_.flags.data(), static_cast<int>(memory_.flags.size()));
  for (auto& block : memory_.blocks) {
    Srv_RegisterArea(server_, srvAreaDB, static_cast<word>(block.first), block.second.data(),
                     static_cast<int>(block.second.size()));
  }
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

std::string SimulatedPlc::ErrorText(int code) {
  char text[1024] = {};
  Srv_ErrorText(code, text, sizeof text);
  return text;
}

}  // namespace plcsim
