#include "plc/byte_read.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/run_state.h"
#include "common/text.h"
#include "plc/batch_read.h"
#include "plc/plc_connection.h"
#include "plc/read_plan.h"
#include "report/output_dialects.h"
#include "report/trace_log.h"
#include "snap7.h"

namespace tervalunx {

namespace {

int ReadAlone(TS7Client& client, char area, std::int32_t start, std::int32_t amount, std::int32_t db,
              unsigned char* buffer) {
  switch (area) {
    case 'E':
      return client.EBRead(start, amount, buffer);
    case 'A':
      return client.ABRead(start, amount, buffer);
    case 'M':
      return client.MBRead(start, amount, buffer);
    default:
      return client.DBRead(db, start, amount, buffer);
  }
}

}  // namespace

std::string ChannelNameOf(const std::string& entry, const std::string& areaName, std::int32_t db) {
  std::string name = entry;
  if (areaName == "DB") name = "DB" + std::to_string(db) + ".DB" + Copy(entry, 2, 1LL << 40);
  const std::size_t semicolon = Pos(";", name);
  if (semicolon != 0) name = Copy(name, 1, static_cast<long long>(semicolon) - 1);
  return name;
}

std::string HexDump(const unsigned char* bytes, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X ", bytes[i]);
    text += digits;
  }
  if (text.empty()) return text;
  while (text.size() < 40) text += " ..";
  TraceLine("DMP " + text);
  return text;
}

void ReadAreaByte(std::int32_t start, std::int32_t amount, std::int32_t size, std::int32_t db) {
  RunState& run = CurrentRun();
  TS7Client& client = *run.Client;
  const char area = run.AreaName.empty() ? '\0' : run.AreaName[0];
  const std::string prefix = area == 'D' ? "DBase=" + std::to_string(db) + "," : "";
  TraceLine("Get " + prefix + run.AreaName + ": Start=" + std::to_string(start) + ", Items=" + std::to_string(amount) +
            ", Size=" + std::to_string(size));
  // Sized to what is asked for, never less than the one byte dumped below.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<std::int32_t>(amount, 1)));
  unsigned char* buffer = bytes.data();
  int code = 0;
  const ByteAddress target{area, area == 'D' ? db : 0, start};
  if (start > kMaxS7ByteOffset) {
    code = kInvalidParamsCode;  // the address field would wrap to another byte
  } else if (amount == 1 && TakePrefetched(target, code, buffer[0])) {
    // A failed batch request may have been cut short by the budget: that
    // reason is said once, before the first channel it cost.
    if (code != 0) CheckPlcBudget();
  } else {
    CheckPlcBudget();
    code = run.TransportLost ? LinkGoneCode() : ReadAlone(client, area, start, amount, db, buffer);
  }
  if (!CheckPlcResult(code, run.AreaName + "-Read")) {
    DropConnectionOnTransportError(code);
    return;
  }
  const std::string dump = HexDump(buffer, 1);
  const int value = HexWordValue("00" + Copy(dump, size, 2));
  EmitChannel(ChannelNameOf(run.CurrentEntry, run.AreaName, db), std::to_string(value), "/xDec");
}

}  // namespace tervalunx
