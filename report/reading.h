#pragma once
// What a reader hands the document: a channel's value and what it means, or
// the errors that arose while reading it. Readers include this alone, never
// the document that writes it.

#include <optional>
#include <string>
#include <vector>

#include "profile/limits.h"

namespace tervalunx {

// What reading one channel gave: the errors that arose on the way, in order
// (a spent time budget, the channel's own failure), then its value, if any,
// with what the value means for the document.
struct Reading {
  std::vector<std::string> Errors;
  bool LineProblem = false;  // the error is the profile line's, read as written: nothing was asked of the PLC
  bool HasValue = false;
  std::string Name;   // the channel's name
  std::string Value;  // the value as written
  // The value as a number, as it is written (a REAL's shortest digits, as a
  // host reads them back): what its limits judge. None for a value that is
  // no number.
  std::optional<double> Number;
  std::string Unit;                // "" the default unit
  bool Float = false;              // a REAL or scaled value
  tervalunx::Limits Limits;        // its limits and healthy state
  bool IsText = false;             // a text channel (STRING, CHAR, ...): its value is the text, no number
  bool Counter = false;            // a count that only grows: PRTG shows its change, plugins write the unit c
  std::string Stamp;               // a date's or time's own text, for an age in seconds ("" none)
  bool CpuState = false;           // the CPU's operating state (1 RUN, 0 STOP, 2 other)
  std::optional<double> Min, Max;  // the values it can take, where the meaning says
  // What the reader got, for diagnosis (the document writes neither): the
  // PLC's code (0 for an answer) and the bytes it answered with.
  int Code = 0;
  std::vector<unsigned char> Bytes;
};

}  // namespace tervalunx
