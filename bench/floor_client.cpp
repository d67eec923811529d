// The floor for one channel: the least a program can do to read one flag
// byte from an S7 PLC. A static program that connects, sends the connection
// request, negotiates the PDU and reads one byte with raw socket calls, then
// prints it. No profile, no document, no library: what the sensor's 1-channel
// run is measured against.
//   floor_client ADDRESS BYTE

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int g_socket = -1;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "floor_client: %s\n", what);
  std::exit(1);
}

void Send(const unsigned char* bytes, std::size_t size) {
  if (send(g_socket, bytes, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) Fail("send failed");
}

void ReceiveExactly(unsigned char* into, std::size_t size) {
  for (std::size_t got = 0; got < size;) {
    const ssize_t n = recv(g_socket, into + got, size - got, 0);
    if (n <= 0) Fail("connection lost");
    got += static_cast<std::size_t>(n);
  }
}

// One TPKT frame (RFC 1006) into `frame`; its length.
std::size_t ReceiveFrame(unsigned char* frame, std::size_t capacity) {
  ReceiveExactly(frame, 4);
  const std::size_t length = static_cast<std::size_t>(frame[2] << 8 | frame[3]);
  if (length < 7 || length > capacity) Fail("bad frame length");
  ReceiveExactly(frame + 4, length - 4);
  return length;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: floor_client ADDRESS BYTE");
  const long offset = std::strtol(argv[2], nullptr, 10);
  g_socket = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(g_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in plc{};
  plc.sin_family = AF_INET;
  plc.sin_port = htons(102);
  if (inet_pton(AF_INET, argv[1], &plc.sin_addr) != 1) Fail("not an IPv4 address");
  if (connect(g_socket, reinterpret_cast<sockaddr*>(&plc), sizeof plc) != 0) Fail("cannot connect");

  unsigned char frame[1024];
  // Connection request: PG, rack 0, slot 2 (remote TSAP 01.02).
  const unsigned char request[] = {0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00,
                                   0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, 0x01, 0x02};
  Send(request, sizeof request);
  ReceiveFrame(frame, sizeof frame);
  if (frame[5] != 0xD0) Fail("connection refused");
  // PDU negotiation, asking for 960 bytes.
  const unsigned char negotiate[] = {0x03, 0x00, 0x00, 0x19, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x00, 0x00,
                                     0x00, 0x08, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x03, 0xC0};
  Send(negotiate, sizeof negotiate);
  ReceiveFrame(frame, sizeof frame);
  // Read one byte of the flags (area 0x83); the address counts bits.
  const long bits = offset * 8;
  const unsigned char read[] = {0x03,
                                0x00,
                                0x00,
                                0x1F,
                                0x02,
                                0xF0,
                                0x80,
                                0x32,
                                0x01,
                                0x00,
                                0x00,
                                0x00,
                                0x01,
                                0x00,
                                0x0E,
                                0x00,
                                0x00,
                                0x04,
                                0x01,
                                0x12,
                                0x0A,
                                0x10,
                                0x02,
                                0x00,
                                0x01,
                                0x00,
                                0x00,
                                0x83,
                                static_cast<unsigned char>(bits >> 16),
                                static_cast<unsigned char>(bits >> 8),
                                static_cast<unsigned char>(bits)};
  Send(read, sizeof read);
  const std::size_t length = ReceiveFrame(frame, sizeof frame);
  // TPKT 4, COTP 3, S7 header 12, parameters 2, then the item: return code first.
  if (length < 26 || frame[21] != 0xFF) Fail("read refused");
  std::printf("MB%ld = %u\n", offset, frame[25]);
  close(g_socket);
  return 0;
}
