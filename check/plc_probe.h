#pragma once
// tervalunx-check --plc: the PLC probed with the profile's settings, step by
// step with the time each took, never writing to it and bounded in time.

#include <cstdint>
#include <map>
#include <vector>

#include "check/check_report.h"
#include "common/byte_address.h"
#include "profile/channel_table.h"
#include "profile/profile_file.h"
#include "report/dialect.h"

namespace tervalunx {

// Probes the PLC of `settings` (rack and slot already converted) for the
// bytes a run reads, in steps that each add to the report: TCP, the
// connection (or a route that works), what the CPU says of itself, a test
// read per area, every typed channel of `channels` read once with its value,
// in the Nagios dialect the status line a poll would print, the cost of one
// poll. `traced` runs read the clock too. `sourceLengths` (data block,
// bytes) are the blocks' lengths as their sources lay them out: a PLC's
// block shorter than that is named.
void ProbePlc(const ProfileSettings& settings, std::int32_t rack, std::int32_t slot,
              const std::vector<ByteAddress>& targets, const std::map<std::int32_t, std::int32_t>& sourceLengths,
              const std::vector<Channel>& channels, bool traced, OutputDialect dialect, Report& report);

}  // namespace tervalunx
