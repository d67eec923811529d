#include "plc/byte_read.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/text.h"
#include "plc/batch_read.h"
#include "plc/plc_connection.h"
#include "plc/read_plan.h"
#include "profile/channel_table.h"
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

void ReadAreaByte(PlcSession& session, const Channel& channel, std::int32_t size) {
  const ByteAddress& target = channel.Address;
  const std::string prefix = target.Area == 'D' ? "DBase=" + std::to_string(target.Db) + "," : "";
  TraceLine("Get " + prefix + channel.AreaName + ": Start=" + std::to_string(target.Offset) +
            ", Items=1, Size=" + std::to_string(size));
  std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<std::int32_t>(size, 1)));
  int code = 0;
  if (target.Offset > kMaxS7ByteOffset) {
    code = kInvalidParamsCode;  // the address field would wrap to another byte
  } else if (size == 1 && TakePrefetched(session, target, code, bytes[0])) {
    // A failed batch request may have been cut short by the budget: that
    // reason is said once, before the first channel it cost.
    if (code != 0) CheckPlcBudget(session);
  } else {
    CheckPlcBudget(session);
    code = session.TransportLost
               ? LinkGoneCode(session)
               : ReadAlone(*session.Client, target.Area, target.Offset, size, target.Db, bytes.data());
  }
  if (!CheckPlcResult(code, channel.AreaName + "-Read")) {
    DropConnectionOnTransportError(session, code);
    return;
  }
  HexDump(bytes.data(), static_cast<int>(bytes.size()));
  EmitChannel(channel.Name, std::to_string(bytes[0]), "/xDec");
}

}  // namespace tervalunx
