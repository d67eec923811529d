// tervalunx-check [--plc] [--against OLD.Prf] PROFILE [WORD]...: the
// installation judged as the sensor would judge it, near misses named with the
// line to write, and with --plc the PLC probed. Exit status 0 clean, 1
// warnings, 2 a run would fail or a channel would report an error.

#include "check/profile_check.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tervalunx::platform::InitProcess();
  return tervalunx::CheckMain(argc, argv);
}
