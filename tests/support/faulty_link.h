#pragma once
// A TCP relay on loopback port 102 between the sensor and an S7 server that
// breaks the link on purpose: after a given number of client requests it
// stops answering (keeping the connection open) or closes it; or, from a
// given answer on, it plays a hostile or slow PLC by rewriting or delaying
// the server's answers. With zero requests and no upstream it is a listener
// that accepts and never answers.

#include <atomic>
#include <string>
#include <thread>

namespace testing_support {

// How the relay answers system-status reads for FaultyLink::Fault::StatusList
// (-1: as a sound answer has it).
struct StatusPlay {
  int State = 0x08;     // the record's state byte (0x08 RUN, 0x04 STOP)
  int Records = 1;      // records in the list (20 bytes each); -1: no list header either
  int DataLength = -1;  // the first part's data length field
  bool More = false;    // every part says that more follows
  int PartBytes = 0;    // data bytes in each continued part
  int Id = 0x0424;      // the list echoed
  int Index = 0;        // and its index
  int Cut = 0;          // bytes missing at the end of the frame
};

class FaultyLink {
 public:
  using StatusPlay = testing_support::StatusPlay;
  enum class Fault {
    Silence,             // requests after the passed ones are swallowed
    Close,               // the link is closed at the first request after them
    DataLengthOverflow,  // answers: a read item claims 0xFFFF data bytes
    TinyPdu,             // answers: the PDU negotiation grants 18 bytes
    BadCotpWith512,      // answers: an invalid COTP type and 512 trailing bytes
    SlowAnswers,         // answers: each one 2.9 s late
    Trickle,             // answers: one byte every 100 ms
    EndlessFragments,    // answers: fragments without an end, every 200 ms
    TwiceEach,           // answers: each one sent twice, as a confused gateway does
    OneByteFragments,    // answers: a data fragment per payload byte, the end marked on the last
    ForeignReference,    // answers: each with another PDU reference, as if meant for another request
    FirstItemCodeZero,   // read answers: the first item's return code 0x00 (reserved) instead of 0xFF
    AllItemCodesZero,    // read answers: every item's return code 0x00
    ErrorItemWithData,   // multi-item read answers: the first item says 0x0A (not available) but keeps its data
    OddItemsUnfilled,    // multi-item read answers: no fill byte after odd items, the lengths made to fit
    SlowConfirmRefusedNegotiation,  // the connect confirm in two parts, each 2.9 s late; the negotiation refused
    WorstCase,    // the first connection never answered; then confirm and negotiation each 1.4 s late, the rest 2.9 s
    StatusList,   // system-status reads (the CPU state) answered by the relay itself, as StatusPlay says
    TrickleOnce,  // the first answer after the passed ones: 15 bytes every 200 ms; every other as it comes
    ClockDigit,   // clock answers: the seconds' BCD byte 0x1A (a plausible 20 when taken as BCD)
  };

  // Listens on address:102. upstream "" means no server behind it. For the
  // answer faults, `passed` answers go through unchanged (the first answer is
  // the connection confirm, the second the PDU negotiation, the third the
  // clock); for the others, `passed` requests.
  FaultyLink(const std::string& address, const std::string& upstream, int passed, Fault fault,
             StatusPlay play = StatusPlay());
  ~FaultyLink();
  FaultyLink(const FaultyLink&) = delete;
  FaultyLink& operator=(const FaultyLink&) = delete;

  bool listening() const { return listener_ >= 0; }
  // System-status lists asked for so far (Fault::StatusList).
  int statusLists() const { return statusLists_; }
  const std::string& error() const { return error_; }

 private:
  void Serve();
  void Relay(int client);
  // Sends one answer frame of the server to the client, as the fault has it;
  // false when the client is gone.
  bool Answer(int client, std::string frame, int index);
  // The relay's own answer to a system-status read request.
  std::string StatusAnswer(const std::string& request);

  std::string upstream_;
  int connections_ = 0;  // connections relayed so far, the current one included
  int requestsPassed_;
  Fault fault_;
  StatusPlay play_;
  bool trickled_ = false;            // TrickleOnce: the one slow answer began
  std::atomic<int> statusLists_{0};  // system-status lists begun so far
  int listener_ = -1;
  std::string error_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing_support
