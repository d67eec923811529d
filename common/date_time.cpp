#include "common/date_time.h"

#include <cmath>
#include <cstdio>

namespace tervalunx {

namespace {

constexpr long long kEpochOffset = 693594;  // days from 0001-01-01 (day 1) to 1899-12-30

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Day number counting 0001-01-01 as day 1 (proleptic Gregorian).
long long DayNumber(int year, int month, int day) {
  const long long y = year - 1;
  long long days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day;
}

void SplitDayNumber(long long number, int& year, int& month, int& day) {
  year = 1;
  // 400 years are 146097 days; walk the rest a year at a time.
  const long long cycles = (number - 1) / 146097;
  year += static_cast<int>(cycles * 400);
  number -= cycles * 146097;
  while (number > (IsLeapYear(year) ? 366 : 365)) number -= IsLeapYear(year++) ? 366 : 365;
  month = 1;
  while (number > DaysInMonth(year, month)) number -= DaysInMonth(year, month++);
  day = static_cast<int>(number);
}

// Whole days and the seconds of the day, rounded to the nearest second.
void Split(double value, long long& days, long long& seconds) {
  days = static_cast<long long>(std::trunc(value));
  seconds = std::llround(std::fabs(value - static_cast<double>(days)) * 86400.0);
  if (seconds >= 86400) seconds = 86399;
}

}  // namespace

bool EncodeDateTime(int year, int month, int day, int hour, int minute, int second, double& value) {
  const std::optional<long long> seconds = CivilSeconds(year, month, day, hour, minute, second);
  if (!seconds) return false;
  const double date = static_cast<double>(*seconds / kSecondsPerDay + 1 - kEpochOffset);
  const double time = static_cast<double>(*seconds % kSecondsPerDay) / 86400.0;
  value = date >= 0 ? date + time : date - time;
  return true;
}

std::optional<long long> CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return {};
  if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60) return {};
  return (DayNumber(year, month, day) - 1) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

std::string CivilText(long long seconds) {
  int year, month, day;
  SplitDayNumber(seconds / kSecondsPerDay + 1, year, month, day);
  const long long time = seconds % kSecondsPerDay;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02lld:%02lld:%02lld", year, month, day, time / 3600, time / 60 % 60,
                time % 60);
  return text;
}

std::string DateText(double value) {
  long long days, seconds;
  Split(value, days, seconds);
  int year, month, day;
  SplitDayNumber(days + kEpochOffset, year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", day % 100, month % 100, year % 100);
  return text;
}

std::string TimeText(double value) {
  long long days, seconds;
  Split(value, days, seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace tervalunx
