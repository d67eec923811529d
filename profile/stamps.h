#pragma once
// Dates and times of day as a PLC program writes them (DATE, TIME_OF_DAY,
// DATE_AND_TIME, DTL): each layout read and written in one place, the
// stamp's text, and its age against the PLC's clock.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "profile/typed_value.h"

namespace tervalunx {

// A date or time of day as the PLC's program wrote it, in the PLC's local
// time (S7 stamps carry no time zone).
struct Stamp {
  long long Seconds = 0;   // whole seconds from 0001-01-01 00:00:00; a TIME_OF_DAY's from midnight
  long long Fraction = 0;  // the part of a second, in 10^-FractionDigits
  int FractionDigits = 0;  // 3 for ms (TOD, DT), 9 for ns (DTL), 0 for a DATE
  bool TimeOfDay = false;  // a TIME_OF_DAY: no date
  bool DateOnly = false;   // a DATE: no time
};
// The stamp in the bytes of a Stamp meaning, or why they hold none (a BCD
// digit over 9, a month 13, a day 32, a time of day past midnight).
Result<Stamp> StampOf(const ValueMeaning& meaning, const unsigned char* bytes);
// "2026-12-18 09:00:00.250", "2026-12-18", "09:00:00": as the PLC shows it.
std::string StampText(const Stamp& stamp);
// A stamp as StampText writes it ("2026-12-18 09:00:00.250", "2026-12-18",
// "09:00:00", up to nine digits after the point); nothing for any other text.
std::optional<Stamp> ParseStampText(const std::string& text);
// Its age in whole seconds at the PLC clock's `clock` (seconds as Stamp
// counts them): a time of day is taken as its last time before the clock
// (0 to 86399 s); a stamp after the clock is a negative age.
long long StampAge(const Stamp& stamp, long long clock);
// The bytes of a stamp in the meaning's layout (what plc-sim stores); nothing
// when the layout cannot hold it (a DATE before 1990, a DT past 2089).
std::optional<std::vector<unsigned char>> StampBytes(const ValueMeaning& meaning, const Stamp& stamp);

}  // namespace tervalunx
