#include "profile/stamps.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/date_time.h"

namespace tervalunx {

namespace {

// The bytes as "26 13 18 09 ...", for a message about them.
std::string BytesText(const unsigned char* bytes, std::int32_t count) {
  std::string text;
  char hex[4];
  for (std::int32_t i = 0; i < count; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    text += (i ? " " : "") + std::string(hex);
  }
  return text;
}

// Two BCD digits of a DATE_AND_TIME byte; nothing for a digit over 9.
std::optional<int> TwoBcdDigits(unsigned char byte) {
  if ((byte >> 4) > 9 || (byte & 0xF) > 9) return std::nullopt;
  return (byte >> 4) * 10 + (byte & 0xF);
}

// DATE counts days from 1990-01-01; its largest, 65378, is 2168-12-31.
const long long kDateEpochDays = *CivilSeconds(1990, 1, 1, 0, 0, 0) / kSecondsPerDay;
constexpr long long kLargestDate = 65378;
constexpr long long kMillisecondsPerDay = 86400000;

std::uint32_t FourBytes(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

void PutFourBytes(unsigned char* at, std::uint32_t value) {
  for (int i = 3; i >= 0; --i, value >>= 8) at[i] = static_cast<unsigned char>(value & 0xFF);
}

unsigned char BcdByte(long long value) {
  return static_cast<unsigned char>((value / 10 % 10) << 4 | value % 10);
}

// The weekday as DATE_AND_TIME and DTL write it: 1 Sunday to 7 Saturday
// (0001-01-01 was a Monday).
int WeekdayOf(long long seconds) {
  return static_cast<int>((seconds / kSecondsPerDay + 1) % 7) + 1;
}

}  // namespace

Result<Stamp> StampOf(const ValueMeaning& meaning, const unsigned char* bytes) {
  const std::string& type = meaning.TypeName;
  const auto failure = [&](const std::string& why) {
    return Result<Stamp>::Failure("not a " + type + ": " + why + " (bytes " + BytesText(bytes, meaning.Size) + ")");
  };
  Stamp stamp;
  if (meaning.Size == 2) {  // DATE
    const long long days = bytes[0] << 8 | bytes[1];
    if (days > kLargestDate) return failure("its days from 1990-01-01 go past 2168-12-31");
    stamp.Seconds = (kDateEpochDays + days) * kSecondsPerDay;
    stamp.DateOnly = true;
    return stamp;
  }
  if (meaning.Size == 4) {  // TIME_OF_DAY: ms from midnight
    const long long ms = FourBytes(bytes);
    if (ms >= kMillisecondsPerDay) return failure("its milliseconds from midnight go past 23:59:59.999");
    stamp.Seconds = ms / 1000;
    stamp.Fraction = ms % 1000;
    stamp.FractionDigits = 3;
    stamp.TimeOfDay = true;
    return stamp;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (meaning.Size == 8) {
    // DATE_AND_TIME: BCD year (90..99 the 1990s, 00..89 2000 to 2089), month,
    // day, hour, minute, second, then three digits of ms and the weekday.
    int field[6];
    for (int i = 0; i < 6; ++i) {
      const std::optional<int> digits = TwoBcdDigits(bytes[i]);
      if (!digits) return failure("a BCD digit is over 9");
      field[i] = *digits;
    }
    const std::optional<int> ms = TwoBcdDigits(bytes[6]);
    if (!ms || (bytes[7] >> 4) > 9) return failure("a BCD digit is over 9");
    year = field[0] + (field[0] >= 90 ? 1900 : 2000);
    month = field[1], day = field[2], hour = field[3], minute = field[4], second = field[5];
    stamp.Fraction = *ms * 10 + (bytes[7] >> 4);
    stamp.FractionDigits = 3;
  } else {
    // DTL: the year as a UINT (1970 to 2262), month, day, weekday, hour,
    // minute and second a byte each, then the nanoseconds as a UDINT.
    year = bytes[0] << 8 | bytes[1];
    month = bytes[2], day = bytes[3], hour = bytes[5], minute = bytes[6], second = bytes[7];
    const std::uint32_t ns = FourBytes(bytes + 8);
    if (year < 1970 || year > 2262) return failure("year " + std::to_string(year) + " is outside 1970 to 2262");
    if (ns > 999999999) return failure(std::to_string(ns) + " nanoseconds are more than a second");
    stamp.Fraction = ns;
    stamp.FractionDigits = 9;
  }
  if (month < 1 || month > 12) return failure("month " + std::to_string(month));
  if (hour > 23 || minute > 59 || second > 59)
    return failure("time " + std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second));
  const std::optional<long long> seconds = CivilSeconds(year, month, day, hour, minute, second);
  if (!seconds) return failure("day " + std::to_string(day) + " of month " + std::to_string(month));
  stamp.Seconds = *seconds;
  return stamp;
}

std::string StampText(const Stamp& stamp) {
  std::string text = CivilText(stamp.TimeOfDay ? stamp.Seconds + kDateEpochDays * kSecondsPerDay : stamp.Seconds);
  if (stamp.DateOnly) return text.substr(0, 10);
  if (stamp.TimeOfDay) text = text.substr(11);
  if (stamp.Fraction == 0) return text;
  // Milliseconds as three digits; nanoseconds to the last group of three that is not 000.
  std::string fraction = std::to_string(stamp.Fraction);
  fraction.insert(0, static_cast<std::size_t>(stamp.FractionDigits) - fraction.size(), '0');
  while (fraction.size() > 3 && fraction.compare(fraction.size() - 3, 3, "000") == 0)
    fraction.resize(fraction.size() - 3);
  return text + "." + fraction;
}

std::optional<Stamp> ParseStampText(const std::string& text) {
  Stamp stamp;
  int year = 1990, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::size_t at = 0;
  const auto field = [&](std::size_t width, int& value, char after) {
    if (at + width > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[at + i]))) return false;
      value = value * 10 + (text[at + i] - '0');
    }
    at += width;
    if (after == 0) return true;
    return at < text.size() && text[at++] == after;
  };
  const bool dated = text.size() >= 10 && text[4] == '-';
  if (dated && !(field(4, year, '-') && field(2, month, '-') && field(2, day, 0))) return std::nullopt;
  stamp.DateOnly = dated && at == text.size();
  stamp.TimeOfDay = !dated;
  if (!stamp.DateOnly) {
    if (dated && (at >= text.size() || text[at++] != ' ')) return std::nullopt;
    if (!(field(2, hour, ':') && field(2, minute, ':') && field(2, second, 0))) return std::nullopt;
    if (at < text.size()) {
      if (text[at++] != '.' || at == text.size() || text.size() - at > 9) return std::nullopt;
      stamp.FractionDigits = static_cast<int>(text.size() - at);
      for (; at < text.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
        stamp.Fraction = stamp.Fraction * 10 + (text[at] - '0');
      }
    }
  }
  const std::optional<long long> seconds = CivilSeconds(year, month, day, hour, minute, second);
  if (!seconds) return std::nullopt;
  stamp.Seconds = stamp.TimeOfDay ? *seconds % kSecondsPerDay : *seconds;
  return stamp;
}

long long StampAge(const Stamp& stamp, long long clock) {
  if (!stamp.TimeOfDay) return clock - stamp.Seconds;
  return ((clock % kSecondsPerDay - stamp.Seconds) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
}

std::optional<std::vector<unsigned char>> StampBytes(const ValueMeaning& meaning, const Stamp& stamp) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(meaning.Size));
  long long ns = stamp.Fraction;
  for (int digits = stamp.FractionDigits; digits < 9; ++digits) ns *= 10;
  const long long ms = ns / 1000000;  // DATE_AND_TIME and TIME_OF_DAY hold milliseconds
  if (meaning.Size == 2) {
    const long long days = stamp.Seconds / kSecondsPerDay - kDateEpochDays;
    if (stamp.TimeOfDay || days < 0 || days > kLargestDate) return std::nullopt;
    bytes[0] = static_cast<unsigned char>(days >> 8), bytes[1] = static_cast<unsigned char>(days & 0xFF);
    return bytes;
  }
  if (meaning.Size == 4) {
    PutFourBytes(bytes.data(), static_cast<std::uint32_t>(stamp.Seconds % kSecondsPerDay * 1000 + ms));
    return bytes;
  }
  if (stamp.TimeOfDay) return std::nullopt;
  const std::string text = CivilText(stamp.Seconds);  // YYYY-MM-DD hh:mm:ss
  const int year = std::atoi(text.c_str());
  const int field[] = {std::atoi(text.c_str() + 5), std::atoi(text.c_str() + 8), std::atoi(text.c_str() + 11),
                       std::atoi(text.c_str() + 14), std::atoi(text.c_str() + 17)};
  if (meaning.Size == 8) {
    if (year < 1990 || year > 2089) return std::nullopt;
    bytes[0] = BcdByte(year % 100);
    for (int i = 0; i < 5; ++i) bytes[1 + i] = BcdByte(field[i]);
    bytes[6] = BcdByte(ms / 10);
    bytes[7] = static_cast<unsigned char>((ms % 10) << 4 | WeekdayOf(stamp.Seconds));
    return bytes;
  }
  if (year < 1970 || year > 2262) return std::nullopt;
  bytes[0] = static_cast<unsigned char>(year >> 8), bytes[1] = static_cast<unsigned char>(year & 0xFF);
  bytes[2] = static_cast<unsigned char>(field[0]), bytes[3] = static_cast<unsigned char>(field[1]);
  bytes[4] = static_cast<unsigned char>(WeekdayOf(stamp.Seconds));
  for (int i = 2; i < 5; ++i) bytes[3 + i] = static_cast<unsigned char>(field[i]);
  PutFourBytes(bytes.data() + 8, static_cast<std::uint32_t>(ns));
  return bytes;
}

}  // namespace tervalunx
