// libFuzzer target: PLC answers mutated on their way to the sensor. A small
// S7 peer in-process answers every request correctly, then XORs each answer
// (from the PDU negotiation on) with the next bytes of the input; the sensor
// reads ahead in batches and reads single bytes through it. Whatever the
// answers say, nothing may overflow, crash or hang.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "plc/batch_read.h"
#include "plc/byte_read.h"
#include "plc/plc_connection.h"
#include "profile/channel_table.h"
#include "profile/typed_value.h"
#include "report/document.h"
#include "snap7.h"

using namespace tervalunx;

namespace {

// One listener for the whole fuzz run, on a free port of 127.0.0.1.
int Listener(std::uint16_t& port) {
  static int fd = -1;
  static std::uint16_t bound = 0;
  if (fd < 0) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      __builtin_trap();
    }
    bound = ntohs(address.sin_port);
  }
  port = bound;
  return fd;
}

// One TPKT frame from the client; empty when it is gone.
std::string ReadFrame(int fd) {
  std::string frame(4, '\0');
  if (recv(fd, &frame[0], 4, MSG_WAITALL) != 4) return "";
  const std::size_t length = static_cast<unsigned char>(frame[2]) << 8 | static_cast<unsigned char>(frame[3]);
  if (length < 4) return "";
  frame.resize(length);
  if (length > 4 && recv(fd, &frame[4], length - 4, MSG_WAITALL) != static_cast<ssize_t>(length - 4)) return "";
  return frame;
}

std::string Frame(const std::string& cotpAndData) {
  const std::size_t length = cotpAndData.size() + 4;
  return std::string{3, 0, static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} + cotpAndData;
}

// The correct answer to a request (after the connection request).
std::string AnswerTo(const std::string& request) {
  const auto at = [&](std::size_t i) { return i < request.size() ? static_cast<unsigned char>(request[i]) : 0; };
  // Request: TPKT 0-3, COTP 4-6, S7 header 7-16, parameters from 17.
  std::string header = {0x32, 0x03, 0, 0, static_cast<char>(at(11)), static_cast<char>(at(12))};
  std::string params, data;
  if (at(17) == 0xF0) {  // PDU negotiation: grant 240
    params = {static_cast<char>(0xF0), 0, 0, 1, 0, 1, 0, static_cast<char>(240)};
  } else if (at(17) == 0x04) {  // read: every item answered with a pattern
    const int items = at(18);
    params = {0x04, static_cast<char>(items)};
    for (int i = 0; i < items; ++i) {
      const std::size_t item = 19 + 12 * static_cast<std::size_t>(i);
      const int length = at(item + 4) << 8 | at(item + 5);
      data += {static_cast<char>(0xFF), 0x04, static_cast<char>((length * 8) >> 8), static_cast<char>(length * 8)};
      for (int b = 0; b < length; ++b) data += static_cast<char>(0x40 + b);
      if (i + 1 < items && length % 2 != 0) data += '\0';
    }
  } else if (at(8) == 0x07 && at(22) == 0x44 && at(23) == 0x01) {
    // A system-status read (the CPU state): a user-data answer with the
    // list asked for, one record in RUN, the last part.
    const std::string list = {0, 0x14, 0, 1, 0x51, 0x44, static_cast<char>(0xFF), 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0,    0, 0, 0,    0};
    data = std::string{static_cast<char>(0xFF),
                       0x09,
                       0,
                       static_cast<char>(4 + list.size()),
                       static_cast<char>(at(29)),
                       static_cast<char>(at(30)),
                       static_cast<char>(at(31)),
                       static_cast<char>(at(32))} +
           list;
    params = {0, 1, 0x12, 0x08, 0x12, static_cast<char>(0x84), 0x01, static_cast<char>(at(24)), 0, 0, 0, 0};
    std::string userData = {0x32,
                            0x07,
                            0,
                            0,
                            static_cast<char>(at(11)),
                            static_cast<char>(at(12)),
                            0,
                            static_cast<char>(params.size()),
                            0,
                            static_cast<char>(data.size())};
    return Frame(std::string{2, static_cast<char>(0xF0), static_cast<char>(0x80)} + userData + params + data);
  } else {
    return "";
  }
  header += {static_cast<char>(params.size() >> 8),
             static_cast<char>(params.size()),
             static_cast<char>(data.size() >> 8),
             static_cast<char>(data.size()),
             0,
             0};
  return Frame(std::string{2, static_cast<char>(0xF0), static_cast<char>(0x80)} + header + params + data);
}

void Serve(int listener, const std::uint8_t* mask, std::size_t size) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  std::size_t used = 0;
  std::string request = ReadFrame(fd);  // connection request
  const char confirm[] = {
      0x11, static_cast<char>(0xD0), 0, 1, 0, 1, 0, static_cast<char>(0xC0), 1, 0x0A, static_cast<char>(0xC1), 2, 1,
      0,    static_cast<char>(0xC2), 2, 1, 2};
  std::string answer = Frame(std::string(confirm, sizeof confirm));
  while (!request.empty() && send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) >= 0) {
    request = ReadFrame(fd);
    answer = AnswerTo(request);
    if (answer.empty()) break;
    for (char& c : answer) {
      if (used < size) c = static_cast<char>(c ^ mask[used++]);
    }
    // An input that runs out ends the answers with it: the peer closes.
    if (used >= size && size > 0 && answer.size() > 4) answer.resize(answer.size() - mask[size - 1] % 4);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint16_t port = 0;
  const int listener = Listener(port);
  std::thread peer(Serve, listener, data, size);

  std::string sink;
  platform::CaptureConsole(&sink);
  {
    Document document(OutputDialect::PrtgXml);
    PlcSession session(ProfileSettings(), 0, 2);
    CreateClient(session);
    int value = port;
    session.Client->SetParam(p_u16_RemotePort, &value);
    value = 50;  // ms: an answer cut short costs little
    session.Client->SetParam(p_i32_RecvTimeout, &value);
    if (session.Client->ConnectTo("127.0.0.1", 0, 2) == 0) {
      const std::vector<ByteAddress> targets = {{'E', 0, 0},  {'E', 0, 1}, {'M', 0, 5}, {'M', 0, 7},
                                                {'M', 0, 40}, {'D', 1, 2}, {'D', 1, 3}, {'A', 0, 9}};
      // Typed values of every decoding a PLC's bytes meet: 8-byte numbers,
      // durations, a timer's S5TIME, a counter's BCD, texts with their lengths.
      std::vector<Channel> typed;
      for (const char* entry :
           {"DB1.DBB10: a;LREAL", "DB1.DBB20: b;LINT", "DB1.DBB30: c;ULINT", "MD16: d;TIME", "MW12: e;S5TIME",
            "DB1.DBB40: f;LTIME", "T3: g", "Z4: h", "MD20: i;REAL", "DB1.DBB50: j;STRING[6]", "DB1.DBB60: k;WSTRING[3]",
            "DB1.DBB70: l;WCHAR", "DB1.DBB80: m;DT", "DB1.DBB90: n;DTL", "MW24: o;DATE", "MD26: p;TOD"}) {
        Channel channel;
        channel.Address = TypedAddressOfEntry(entry)->Address;
        channel.Meaning = TypedAddressOfEntry(entry)->Meaning;
        ApplyMeaningWords(entry, channel.Meaning);
        channel.AreaName = AreaOf(channel.Address.Area).ByteName;
        channel.Entry = entry;
        channel.Name = NameOfEntry(entry);
        typed.push_back(channel);
      }
      std::vector<ReadRange> values;
      for (const ByteAddress& t : targets) values.push_back(ReadRange{t, 1});
      for (const Channel& c : typed) values.push_back(ReadRange{c.Address, c.Meaning.Size});
      ReadPlcClock(session);  // the stamps' ages count from it
      PrefetchValues(session, values);
      for (const Channel& c : typed) document.Write(ReadChannel(session, c));
      for (const ByteAddress& t : targets) {
        Channel channel;
        channel.Address = t;
        channel.AreaName = std::string(1, t.Area) + "B";
        channel.Entry = channel.AreaName + std::to_string(t.Offset) + ": x";
        channel.Name = ChannelNameOf(channel.Entry, channel.AreaName, t.Db);
        document.Write(ReadChannel(session, channel));
      }
      Channel cpu;  // the CPU state: a system-status list through Snap7's checks
      cpu.Name = "CPU: state";
      cpu.AreaName = "CPU";
      cpu.Meaning = ParseTypedAddress("CPU")->Meaning;
      document.Write(ReadChannel(session, cpu));
      unsigned char bytes[10];
      session.Client->ReadArea(S7AreaMK, 0, 0, 10, S7WLByte, bytes);
      session.Client->Disconnect();
    }
  }
  platform::CaptureConsole(nullptr);
  peer.join();
  return 0;
}
