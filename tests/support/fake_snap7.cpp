#include "tests/support/fake_snap7.h"

#include <cstring>
#include <stdexcept>

#include "snap7.h"

FakeSnap7& Fake() {
  static FakeSnap7 fake;
  return fake;
}

int FakeSnap7::Count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& call : Calls) n += call.compare(0, prefix.size(), prefix) == 0;
  return n;
}

namespace {

int NextConnect() {
  FakeSnap7& f = Fake();
  int code = 0;
  if (!f.ConnectResults.empty()) {
    code = f.ConnectResults.front();
    f.ConnectResults.pop_front();
  }
  f.Connected = code == 0;
  return code;
}

// The scripted code of the first byte in the range that has one, else the
// bytes (0 past the end).
int Answer(char area, int start, int size, const std::vector<unsigned char>& bytes, void* data) {
  const std::map<int, int>& scripted = Fake().ReadResults[area];
  for (auto at = scripted.lower_bound(start); at != scripted.end() && at->first < start + size; ++at) {
    if (at->second != 0) return at->second;
  }
  for (int i = 0; i < size; ++i) {
    static_cast<unsigned char*>(data)[i] = static_cast<std::size_t>(start + i) < bytes.size() ? bytes[start + i] : 0;
  }
  return 0;
}

const std::vector<unsigned char>& Memory(char area, int db) {
  return area == 'D' ? Fake().Blocks[db] : Fake().Memory[area];
}

char AreaLetter(int s7Area) {
  switch (s7Area) {
    case S7AreaPE:
      return 'E';
    case S7AreaPA:
      return 'A';
    case S7AreaMK:
      return 'M';
    default:
      return 'D';
  }
}

// A read call's code, after the PLC's memory has moved on as scripted.
int Answered(int code) {
  if (Fake().afterRead) Fake().afterRead();
  return code;
}

int Read(char area, int start, int size, void* data) {
  FakeSnap7& f = Fake();
  f.Calls.push_back(std::string(1, area) + "BRead " + std::to_string(start) + " " + std::to_string(size));
  return Answered(Answer(area, start, size, f.Memory[area], data));
}

}  // namespace

S7Object S7API Cli_Create() {
  Fake().Calls.push_back("Create");
  return 42;
}

void S7API Cli_Destroy(S7Object* client) {
  Fake().Calls.push_back("Destroy");
  *client = 0;
}

int S7API Cli_SetConnectionType(S7Object, word type) {
  Fake().Calls.push_back("SetConnectionType " + std::to_string(type));
  return 0;
}

int S7API Cli_ConnectTo(S7Object, const char* address, int rack, int slot) {
  Fake().Calls.push_back(std::string("ConnectTo ") + address + " " + std::to_string(rack) + " " + std::to_string(slot));
  return NextConnect();
}

int S7API Cli_SetConnectionParams(S7Object, const char* address, word local, word remote) {
  Fake().Calls.push_back(std::string("SetConnectionParams ") + address + " " + std::to_string(local) + " " +
                         std::to_string(remote));
  return 0;
}

int S7API Cli_Connect(S7Object) {
  Fake().Calls.push_back("Connect");
  return NextConnect();
}

int S7API Cli_GetConnected(S7Object, int* connected) {
  FakeSnap7& f = Fake();
  f.Calls.push_back("GetConnected");
  if (!f.ConnectedFlags.empty()) {
    *connected = f.ConnectedFlags.front();
    f.ConnectedFlags.pop_front();
  } else {
    *connected = f.Connected;
  }
  return 0;
}

int S7API Cli_GetPduLength(S7Object, int* requested, int* negotiated) {
  Fake().Calls.push_back("GetPduLength");
  *requested = Fake().RequestedPdu;
  *negotiated = Fake().negotiatedPdu;
  return 0;
}

int S7API Cli_GetPlcDateTime(S7Object, tm* record) {
  FakeSnap7& f = Fake();
  f.Calls.push_back("GetPlcDateTime");
  if (f.onClock) f.onClock();
  if (f.ClockThrows) throw std::runtime_error("fault inside the client library");
  if (f.ClockResult == 0) *record = f.Clock;
  return f.ClockResult;
}

int S7API Cli_Disconnect(S7Object) {
  Fake().Calls.push_back("Disconnect");
  Fake().Connected = false;
  return 0;
}

int S7API Cli_ErrorText(int code, char* text, int length) {
  auto found = Fake().ErrorTexts.find(code);
  if (found == Fake().ErrorTexts.end()) return 1;
  std::strncpy(text, found->second.c_str(), static_cast<std::size_t>(length));
  return 0;
}

int S7API Cli_EBRead(S7Object, int start, int size, void* data) {
  return Read('E', start, size, data);
}
int S7API Cli_ABRead(S7Object, int start, int size, void* data) {
  return Read('A', start, size, data);
}
int S7API Cli_MBRead(S7Object, int start, int size, void* data) {
  return Read('M', start, size, data);
}

int S7API Cli_DBRead(S7Object, int db, int start, int size, void* data) {
  FakeSnap7& f = Fake();
  f.Calls.push_back("DBRead " + std::to_string(db) + " " + std::to_string(start) + " " + std::to_string(size));
  return Answer('D', start, size, f.Blocks[db], data);
}

int S7API Cli_ReadArea(S7Object, int s7Area, int db, int start, int amount, int, void* data) {
  const char area = AreaLetter(s7Area);
  Fake().Calls.push_back("ReadArea " + std::string(1, area) + " " + (area == 'D' ? std::to_string(db) + " " : "") +
                         std::to_string(start) + " " + std::to_string(amount));
  return Answered(Answer(area, start, amount, Memory(area, db), data));
}

int S7API Cli_ReadMultiVars(S7Object, PS7DataItem items, int count) {
  FakeSnap7& f = Fake();
  f.Calls.push_back("ReadMultiVars " + std::to_string(count));
  if (f.MultiVarsResult != 0) return f.MultiVarsResult;
  for (int i = 0; i < count; ++i) {
    TS7DataItem& item = items[i];
    const char area = AreaLetter(item.Area);
    item.Result = Answer(area, item.Start, item.Amount, Memory(area, item.DBNumber), item.pdata);
    // A broken link fails the request as a whole, as in Snap7.
    if ((item.Result & 0x000FFFFF) != 0) return Answered(item.Result);
  }
  return Answered(0);
}

int S7API Cli_SetParam(S7Object, int number, void* value) {
  Fake().Params[number] = *static_cast<int*>(value);
  return 0;
}

// The check's PLC probe links these; the fake plays a CPU that tells nothing
// of itself (the probe is tested against Snap7's real server).
int S7API Cli_GetOrderCode(S7Object, TS7OrderCode*) {
  return static_cast<int>(errCliFunNotAvailable);
}

int S7API Cli_GetCpuInfo(S7Object, TS7CpuInfo*) {
  return static_cast<int>(errCliFunNotAvailable);
}

int S7API Cli_GetPlcStatus(S7Object, int*) {
  return static_cast<int>(errCliFunNotAvailable);
}
