#pragma once
// PlcDateTime values: days counted from 1899-12-30 00:00:00, the time of day
// as the fraction of a day. Before that date the whole days are negative and
// the time of day is still added away from zero.

#include <optional>
#include <string>

namespace tervalunx {

// False (value untouched) unless year 1..9999, month 1..12, day within the
// month, hour < 24, minute < 60 and second < 60.
bool EncodeDateTime(int year, int month, int day, int hour, int minute, int second, double& value);

// "DD.MM.YY" and "hh:mm:ss" of a value.
std::string DateText(double value);
std::string TimeText(double value);

// A date and time as whole seconds from 0001-01-01 00:00:00, no time zone
// (a PLC's clock and the stamps its program writes are both its local time):
// nothing unless year 1..9999, month 1..12, day within the month, hour < 24,
// minute < 60 and second < 60.
std::optional<long long> CivilSeconds(int year, int month, int day, int hour, int minute, int second);
// Such seconds as "YYYY-MM-DD hh:mm:ss" (0 <= seconds, year up to 9999).
std::string CivilText(long long seconds);
constexpr long long kSecondsPerDay = 86400;

}  // namespace tervalunx
