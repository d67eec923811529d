#pragma once
// A TCP relay on loopback port 102 between the sensor and an S7 server that
// breaks the link on purpose: after a given number of client requests it
// stops answering (keeping the connection open) or closes it. With zero
// requests and no upstream it is a listener that accepts and never answers.

#include <atomic>
#include <string>
#include <thread>

namespace testing_support {

class FaultyLink {
 public:
  enum class Fault { Silence, Close };

  // Listens on address:102. upstream "" means no server behind it.
  FaultyLink(const std::string& address, const std::string& upstream, int requestsPassed, Fault fault);
  ~FaultyLink();
  FaultyLink(const FaultyLink&) = delete;
  FaultyLink& operator=(const FaultyLink&) = delete;

  bool listening() const { return listener_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  void Serve();
  void Relay(int client);

  std::string upstream_;
  int requestsPassed_;
  Fault fault_;
  int listener_ = -1;
  std::string error_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing_support
