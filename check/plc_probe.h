#pragma once
// tervalunx-check --plc: the PLC probed with the profile's settings, step by
// step with the time each took, never writing to it and bounded in time.

#include <vector>

#include "check/profile_check.h"
#include "common/byte_address.h"

namespace tervalunx {

// Probes the PLC of CurrentRun().Settings (rack and slot numbers already
// converted) for the bytes a run reads; `traced` runs read the clock too.
void ProbePlc(const std::vector<ByteAddress>& targets, bool traced, Report& report);

}  // namespace tervalunx
