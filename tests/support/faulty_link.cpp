#include "tests/support/faulty_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace testing_support {

namespace {

sockaddr_in Address(const std::string& ip) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(102);
  inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
  return address;
}

// The items of a read answer (function 0x04 in an ack-data PDU): where each
// begins in the frame and how many data bytes it carries. Empty for any
// other frame. Offsets: TPKT 0-3, COTP 4-6, S7 header 7-18, function 19,
// item count 20, items from 21, each: return code, transport size, length
// (2 bytes), data, a fill byte after odd data unless it is the last.
struct ReadItem {
  std::size_t At;
  std::size_t Size;
};
std::vector<ReadItem> ReadItemsOf(const std::string& frame) {
  const auto at = [&](std::size_t i) { return i < frame.size() ? static_cast<unsigned char>(frame[i]) : 0; };
  std::vector<ReadItem> items;
  if (frame.size() < 21 || at(5) != 0xF0 || at(8) != 0x03 || at(19) != 0x04) return items;
  std::size_t offset = 21;
  for (int i = 0; i < at(20) && offset + 4 <= frame.size(); ++i) {
    std::size_t size = static_cast<std::size_t>(at(offset + 2) << 8 | at(offset + 3));
    const unsigned char transport = at(offset + 1);
    if (transport != 0x03 && transport != 0x07 && transport != 0x09) size >>= 3;  // a length in bits
    items.push_back({offset, size});
    offset += 4 + size + ((size % 2 != 0 && i + 1 < at(20)) ? 1 : 0);
  }
  return items;
}

// Sets the TPKT length and the S7 header's data length after the frame's
// items changed size by `delta` bytes.
void FitLengths(std::string& frame, int delta) {
  const auto put = [&](std::size_t i, int value) {
    frame[i] = static_cast<char>(value >> 8);
    frame[i + 1] = static_cast<char>(value & 0xFF);
  };
  put(2, static_cast<int>(frame.size()));
  put(15, (static_cast<unsigned char>(frame[15]) << 8 | static_cast<unsigned char>(frame[16])) + delta);
}

// A user-data request of the system-status group (a read of an SZL list
// or its next part): S7 header 7-16, parameters from 17, the type and group
// at 22 (0x44: request, group 4).
bool IsStatusRead(const std::string& frame) {
  return frame.size() >= 25 && static_cast<unsigned char>(frame[8]) == 0x07 &&
         static_cast<unsigned char>(frame[22]) == 0x44 && static_cast<unsigned char>(frame[23]) == 0x01;
}

}  // namespace

std::string FaultyLink::StatusAnswer(const std::string& request) {
  const bool first = static_cast<unsigned char>(request[20]) == 0x04;  // a first request has 4 parameter bytes
  if (first) ++statusLists_;
  std::string data;
  const auto word = [&](int value) {
    data += static_cast<char>(value >> 8 & 0xFF);
    data += static_cast<char>(value & 0xFF);
  };
  if (first) {
    word(play_.Id);
    word(play_.Index);
    const int records = play_.Records;
    if (records >= 0) {  // below 0: not even the list's header
      word(20);
      word(records);
    }
    for (int i = 0; i < records; ++i) {
      std::string record(20, '\x00');
      record[0] = 0x51, record[1] = 0x44, record[2] = '\xFF';
      record[3] = static_cast<char>(play_.State);
      data += record;
    }
  } else {
    data.assign(static_cast<std::size_t>(play_.PartBytes), '\x11');
  }
  const int dataLength = first && play_.DataLength >= 0 ? play_.DataLength : static_cast<int>(data.size());
  std::string frame("\x03\x00\x00\x00\x02\xF0\x80", 7);
  std::string s7("\x32\x07\x00\x00", 4);
  s7 += request.substr(11, 2);  // the PDU reference
  s7 += std::string("\x00\x0C", 2);
  const int s7DataLength = 4 + static_cast<int>(data.size());
  s7 += static_cast<char>(s7DataLength >> 8 & 0xFF);
  s7 += static_cast<char>(s7DataLength & 0xFF);
  // Parameters: head, length 8, method 0x12, response of group 4, the
  // subfunction, a sequence number, the data unit reference, "last unit"
  // (0x00) or "more follows" (0x01), no error.
  std::string parameters("\x00\x01\x12\x08\x12\x84\x01\x07\x00\x00\x00\x00", 12);
  if (play_.More) parameters[9] = 0x01;
  std::string head("\xFF\x09", 2);
  head += static_cast<char>(dataLength >> 8 & 0xFF);
  head += static_cast<char>(dataLength & 0xFF);
  frame += s7 + parameters + head + data;
  if (play_.Cut > 0 && play_.Cut < static_cast<int>(frame.size()) - 7)
    frame.resize(frame.size() - static_cast<std::size_t>(play_.Cut));
  frame[2] = static_cast<char>(frame.size() >> 8 & 0xFF);
  frame[3] = static_cast<char>(frame.size() & 0xFF);
  return frame;
}

FaultyLink::FaultyLink(const std::string& address, const std::string& upstream, int requestsPassed, Fault fault,
                       StatusPlay play)
    : upstream_(upstream), requestsPassed_(requestsPassed), fault_(fault), play_(play) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local = Address(address);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(listener_, 8) != 0) {
    error_ = std::strerror(errno);
    close(listener_);
    listener_ = -1;
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

FaultyLink::~FaultyLink() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

void FaultyLink::Serve() {
  std::vector<int> held;  // silenced connections stay open until the end
  while (!stop_) {
    pollfd fd = {listener_, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (upstream_.empty()) {
      held.push_back(client);
      continue;
    }
    Relay(client);
  }
  for (int fd : held) close(fd);
}

// One connection at a time: the sensor makes one.
void FaultyLink::Relay(int client) {
  ++connections_;
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in remote = Address(upstream_);
  if (connect(server, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    close(server);
    close(client);
    return;
  }
  const bool rewrites = fault_ != Fault::Silence && fault_ != Fault::Close;
  int requests = 0;
  int answers = 0;
  std::string pending;  // server bytes not yet a whole TPKT frame
  bool silent = false;
  while (!stop_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {silent ? -1 : server, POLLIN, 0}};
    if (poll(fds, 2, 50) <= 0) continue;
    char buffer[4096];
    if (fds[0].revents != 0) {
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      if (silent) continue;  // swallowed: the PLC has stopped answering
      if (!rewrites && requests++ == requestsPassed_) {
        if (fault_ == Fault::Close) break;
        silent = true;
        continue;
      }
      const std::string request(buffer, static_cast<std::size_t>(n));
      if (fault_ == Fault::StatusList && IsStatusRead(request)) {
        const std::string answer = StatusAnswer(request);
        if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) break;
        continue;
      }
      if (write(server, buffer, static_cast<std::size_t>(n)) != n) break;
    }
    if (fds[1].revents != 0) {
      const ssize_t n = read(server, buffer, sizeof buffer);
      if (n <= 0) break;
      if (!rewrites) {
        if (write(client, buffer, static_cast<std::size_t>(n)) != n) break;
        continue;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
      bool gone = false;
      while (!gone && pending.size() >= 4) {
        const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(pending[2]) << 8 |
                                                            static_cast<unsigned char>(pending[3]));
        if (length < 4 || pending.size() < length) break;
        gone = !Answer(client, pending.substr(0, length), ++answers);
        pending.erase(0, length);
      }
      if (gone) break;
    }
  }
  close(server);
  close(client);
}

bool FaultyLink::Answer(int client, std::string frame, int index) {
  const auto send = [&](const std::string& bytes) {
    return ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  };
  const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  if (index <= requestsPassed_) return send(frame);
  // Offsets in a frame: TPKT 0-3, COTP 4-6, S7 header 7-18 (an answer's),
  // then the parameters: the function at 19.
  const auto at = [&](std::size_t i) { return i < frame.size() ? static_cast<unsigned char>(frame[i]) : 0; };
  switch (fault_) {
    case Fault::DataLengthOverflow:
      if (at(19) == 0x04 && frame.size() >= 25) frame[23] = frame[24] = '\xFF';  // first item's DataLength
      return send(frame);
    case Fault::TinyPdu:
      if (at(19) == 0xF0 && frame.size() >= 27) frame[25] = 0, frame[26] = 18;
      return send(frame);
    case Fault::BadCotpWith512: {
      std::string bad("\x03\x00\x02\x07\x02\x55\x80", 7);
      return send(bad + std::string(512, '\0'));
    }
    case Fault::SlowAnswers:
      pause(2900);
      return send(frame);
    case Fault::Trickle:
      for (char c : frame) {
        if (stop_ || !send(std::string(1, c))) return false;
        pause(100);
      }
      return true;
    case Fault::TrickleOnce:
      if (trickled_) return send(frame);
      trickled_ = true;
      for (std::size_t at = 0; at < frame.size(); at += 15) {
        if (stop_ || !send(frame.substr(at, 15))) return false;
        pause(200);
      }
      return true;
    case Fault::EndlessFragments:
      // A data fragment without the end-of-transmission bit, again and again.
      while (!stop_) {
        if (!send(std::string("\x03\x00\x00\x08\x02\xF0\x00\x00", 8))) return false;
        pause(200);
      }
      return false;
    case Fault::ForeignReference:
      if (frame.size() >= 13) frame[11] = static_cast<char>(frame[11] ^ 0x5A);  // the S7 header's PDU reference
      return send(frame);
    case Fault::TwiceEach:
      return send(frame) && send(frame);
    case Fault::ClockDigit:
      // A user-data answer (header 10 bytes, parameters 12) of the clock
      // group (0x87, function 1): the time's BCD bytes from 35, seconds at 40.
      if (at(8) == 0x07 && at(22) == 0x87 && at(23) == 0x01 && frame.size() == 43) frame[40] = 0x1A;
      return send(frame);
    case Fault::FirstItemCodeZero:
    case Fault::AllItemCodesZero:
      for (const ReadItem& item : ReadItemsOf(frame)) {
        if (static_cast<unsigned char>(frame[item.At]) == 0xFF) frame[item.At] = 0;
        if (fault_ == Fault::FirstItemCodeZero) break;
      }
      return send(frame);
    case Fault::ErrorItemWithData: {
      const std::vector<ReadItem> items = ReadItemsOf(frame);
      if (items.size() > 1) frame[items[0].At] = 0x0A;
      return send(frame);
    }
    case Fault::OddItemsUnfilled: {
      const std::vector<ReadItem> items = ReadItemsOf(frame);
      if (items.size() < 2) return send(frame);
      int removed = 0;
      for (std::size_t i = items.size() - 1; i-- > 0;) {  // from the back, so that earlier offsets hold
        if (items[i].Size % 2 == 0) continue;
        frame.erase(items[i].At + 4 + items[i].Size, 1);
        ++removed;
      }
      FitLengths(frame, -removed);
      return send(frame);
    }
    case Fault::SlowConfirmRefusedNegotiation:
      if (at(5) == 0xD0) {  // the connect confirm
        pause(2900);
        if (!send(frame.substr(0, 4))) return false;
        pause(2900);
        return send(frame.substr(4));
      }
      if (at(19) == 0xF0 && frame.size() >= 19) frame[17] = '\x81', frame[18] = 0x04;  // error class and code
      return send(frame);
    case Fault::WorstCase:
      if (connections_ == 1) return true;  // swallowed: the first attempt meets a PLC that says nothing
      pause(at(5) == 0xD0 || at(19) == 0xF0 ? 1400 : 2900);
      return send(frame);
    case Fault::OneByteFragments: {
      // Only data (COTP type F0): the connection confirm stays whole.
      if (frame.size() <= 7 || at(5) != 0xF0) return send(frame);
      std::string pieces;
      for (std::size_t i = 7; i < frame.size(); ++i) {
        const char end = i + 1 == frame.size() ? '\x80' : '\x00';
        pieces += std::string("\x03\x00\x00\x08\x02\xF0", 6) + end + frame[i];
      }
      return send(pieces);
    }
    default:
      return send(frame);
  }
}

}  // namespace testing_support
