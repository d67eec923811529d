#include "plc/byte_read.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "common/text.h"
#include "plc/batch_read.h"
#include "plc/plc_connection.h"
#include "plc/read_plan.h"
#include "profile/channel_table.h"
#include "profile/stamps.h"
#include "report/trace_log.h"
#include "snap7.h"

namespace tervalunx {

namespace {

// Snap7's read of a lone value, a row per letter area of the area table.
using AreaRead = int (TS7Client::*)(int, int, void*);
constexpr AreaRead kAreaReads[] = {&TS7Client::EBRead, &TS7Client::ABRead, &TS7Client::MBRead};
static_assert(std::size(kAreaReads) == kDataBlockRow, "a read for every letter area");

int ReadAlone(TS7Client& client, char area, std::int32_t start, std::int32_t amount, std::int32_t db,
              unsigned char* buffer) {
  if (IsElementArea(area)) {
    const S7Request request = S7RequestOf(ByteAddress{area, db, start}, amount);
    return client.ReadArea(request.Area, request.Db, request.Start, request.Amount, request.WordLen, buffer);
  }
  if (!IsLetterArea(area)) return client.DBRead(db, start, amount, buffer);
  return (client.*kAreaReads[AreaRow(area)])(start, amount, buffer);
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

namespace {

// A reading's value with what its meaning says of it; a REAL that is no
// number is the reading's error.
void TakeValue(const Channel& channel, const ShownValue& shown, Reading& reading) {
  const ValueMeaning& meaning = channel.Meaning;
  const std::string& text = shown.Text;
  // A text in quotes (its control bytes escaped already): an empty text is a value.
  TraceLine("VAL " + channel.Name.substr(0, channel.Name.find(':')) + " " + meaning.TypeName + " = " +
            (!shown.IsNumber ? "\"" + text + "\""
             : text.empty()  ? "not a number"
                             : text));
  if (text.empty() && shown.IsNumber) {
    reading.Errors.push_back(channel.Name + ": not a number");
    return;
  }
  reading.HasValue = true;
  reading.Name = channel.Name;
  reading.Value = text;
  if (shown.IsNumber) reading.Number = shown.Number;
  reading.IsText = !shown.IsNumber;
  reading.Unit = meaning.Unit;
  reading.Float = IsFloatValue(meaning);
  reading.Limits = meaning.Limits;
  reading.CpuState = meaning.Kind == ValueKind::CpuState;
  reading.Counter = meaning.Counter;
  if (const std::optional<ValueRange> range = KnownRange(meaning)) {
    reading.Min = range->Low;
    reading.Max = range->High;
  }
}

// A stamp's age against the PLC's clock, read once in the run; the stamp
// goes with it for the dialects that show a text.
void TakeAge(const PlcSession& session, const Channel& channel, const Stamp& stamp, Reading& reading) {
  if (!session.PlcClock) {
    const std::string why =
        session.PlcClockCode != 0 ? PlcErrorText(session.PlcClockCode) : "its answer was no date and time";
    TraceLine("VAL " + channel.Name.substr(0, channel.Name.find(':')) + " " + channel.Meaning.TypeName + " = " +
              StampText(stamp) + ", no clock");
    reading.Errors.push_back(channel.Name + ": " + StampText(stamp) +
                             ": its age needs the PLC's clock, which could not be read (" + why + ")");
    return;
  }
  const long long age = StampAge(stamp, *session.PlcClock);
  ShownValue shown;
  shown.Text = std::to_string(age);
  shown.Number = static_cast<double>(age);
  TakeValue(channel, shown, reading);
  reading.Stamp = StampText(stamp);
}

// Adds an error to the reading when it is one ("" is none).
void Add(Reading& reading, const std::string& error) {
  if (!error.empty()) reading.Errors.push_back(error);
}

// The CPU's operating state: 1 in RUN, 0 in STOP, 2 in any other state. It
// is asked once per run: further CPU lines show the same answer.
Reading ReadCpuState(PlcSession& session, const Channel& channel) {
  Reading reading;
  reading.Name = channel.Name;
  if (!session.CpuStatus) {
    TraceLine("Get CPU status");
    Add(reading, CheckPlcBudget(session));
    session.CpuStatus = session.TransportLost ? LinkGoneCode(session) : session.Client->PlcStatus();
  }
  const int status = *session.CpuStatus;
  const std::optional<int> state = CpuStateValue(status);
  reading.Code = state ? 0 : status;
  if (!state) {
    Add(reading, PlcFailure(status, "CPU-Read"));
    DropConnectionOnTransportError(session, status);
    return reading;
  }
  TakeValue(channel, ShowValue(channel.Meaning, *state), reading);
  return reading;
}

}  // namespace

Reading ReadChannel(PlcSession& session, const Channel& channel) {
  const ValueMeaning& meaning = channel.Meaning;
  if (!meaning.Problem.empty()) {
    // As written, the line cannot be read: it says why, without a request.
    TraceLine("SPS " + channel.Name + " --> " + meaning.Problem);
    Reading reading;
    reading.Name = channel.Name;
    reading.Errors.push_back(channel.Name + ": " + meaning.Problem);
    reading.LineProblem = true;
    return reading;
  }
  if (meaning.Kind == ValueKind::CpuState) return ReadCpuState(session, channel);
  Reading reading;
  reading.Name = channel.Name;  // the document names a failed channel too
  const std::int32_t size = meaning.Size;
  const ByteAddress& target = channel.Address;
  const std::string prefix = target.Area == 'D' ? "DBase=" + std::to_string(target.Db) + "," : "";
  // A timer or counter by its number, as the request gives it.
  TraceLine("Get " + prefix + channel.AreaName +
            ": Start=" + std::to_string(target.Offset / AreaOf(target.Area).ElementBytes) +
            ", Items=1, Size=" + std::to_string(size));
  std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<std::int32_t>(size, 1)));
  int code = 0;
  if (target.Offset > kMaxS7ByteOffset) {
    code = kInvalidParamsCode;  // the address field would wrap to another byte
  } else if (TakePrefetchedValue(session, target, size, code, bytes.data())) {
    // A failed batch request may have been cut short by the budget: that
    // reason is said once, before the first channel it cost.
    if (code != 0) Add(reading, CheckPlcBudget(session));
  } else {
    Add(reading, CheckPlcBudget(session));
    code = session.TransportLost
               ? LinkGoneCode(session)
               : ReadAlone(*session.Client, target.Area, target.Offset, size, target.Db, bytes.data());
  }
  // In a typed profile an error names its channel's address: with words,
  // bits and bytes of one area, the area's name alone would not say which.
  const std::string operation =
      session.Settings.TypedValues ? channel.Name.substr(0, channel.Name.find(':')) : channel.AreaName + "-Read";
  reading.Code = code;
  if (code != 0) {
    Add(reading, PlcFailure(code, operation));
    DropConnectionOnTransportError(session, code);
    return reading;
  }
  HexDump(bytes.data(), static_cast<int>(bytes.size()));
  reading.Bytes = bytes;
  const std::string problem = HasMeaning(meaning) ? ValueProblem(meaning, bytes.data()) : std::string();
  if (!problem.empty()) {
    TraceLine("VAL " + channel.Name.substr(0, channel.Name.find(':')) + " " + meaning.TypeName + " = " + problem);
    reading.Errors.push_back(channel.Name + ": " + problem);
  } else if (meaning.Kind == ValueKind::Stamp) {
    TakeAge(session, channel, *StampOf(meaning, bytes.data()), reading);
  } else if (HasMeaning(meaning)) {
    TakeValue(channel, ShowBytes(meaning, bytes.data()), reading);
  } else {
    reading.HasValue = true;
    reading.Name = channel.Name;
    reading.Value = std::to_string(bytes[0]);
    reading.Number = bytes[0];
  }
  return reading;
}

std::optional<int> CpuStateValue(int status) {
  // The client gives the status (0x00 unknown, 0x04 STOP, 0x08 RUN) or an error code.
  if (status != S7CpuStatusRun && status != S7CpuStatusStop && status != S7CpuStatusUnknown) return std::nullopt;
  return status == S7CpuStatusRun ? 1 : status == S7CpuStatusStop ? 0 : 2;
}

bool ReadsStamps(const ChannelList& list) {
  return std::any_of(list.Channels.begin(), list.Channels.end(), [](const Channel& channel) {
    return channel.Meaning.Kind == ValueKind::Stamp && channel.Meaning.Problem.empty();
  });
}

std::vector<ReadRange> ValuesToReadAhead(const ChannelList& list) {
  std::vector<ReadRange> values;
  for (const Channel& channel : list.Channels) {
    if (channel.Meaning.Problem.empty() && channel.Meaning.Size > 0)
      values.push_back(ReadRange{channel.Address, channel.Meaning.Size});
  }
  return values;
}

}  // namespace tervalunx
