#pragma once
// A link-time stand-in for the Snap7 client functions the sensor calls:
// scripted results, PLC memory and a log of the calls made.

#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct FakeSnap7 {
  std::deque<int> ConnectResults;         // one per Cli_ConnectTo / Cli_Connect; 0 when empty
  std::deque<int> ConnectedFlags;         // one per Cli_GetConnected; follows the last connect when empty
  std::map<int, std::string> ErrorTexts;  // Cli_ErrorText; codes missing here make it fail
  int ClockResult = 0;
  bool ClockThrows = false;                           // Cli_GetPlcDateTime raises instead of answering
  std::function<void()> onClock;                      // runs inside Cli_GetPlcDateTime
  std::function<void()> afterRead;                    // runs after every read call has its answer
  std::tm Clock{};                                    // the record Cli_GetPlcDateTime fills
  std::map<char, std::map<int, int>> ReadResults;     // area letter -> byte -> code of every read that covers it
  int MultiVarsResult = 0;                            // Cli_ReadMultiVars rejects the whole request with it
  std::map<char, std::vector<unsigned char>> Memory;  // 'E', 'A', 'M'
  std::map<int, std::vector<unsigned char>> Blocks;   // DB number -> bytes
  int RequestedPdu = 480, negotiatedPdu = 240;
  bool Connected = false;
  std::map<int, int> Params;       // Cli_SetParam: parameter number -> last value
  std::vector<std::string> Calls;  // "ConnectTo 10.0.0.1 0 2", "EBRead 4 1", "ReadArea M 0 4", "ReadMultiVars 3", ...

  void Reset() { *this = FakeSnap7(); }
  int Count(const std::string& prefix) const;
};

FakeSnap7& Fake();
