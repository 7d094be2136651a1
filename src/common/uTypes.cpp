/*
 * Holds the growth rule for arrays and converts between calendar values and a day count stored as
 * a double. Truncation toward zero yields the day and the absolute fraction yields the time, on
 * both sides of day zero. Each decoding path goes through DateOf or TimeOfDayMs, so the two must
 * keep splitting a value the same way.
 */
#include "common/uTypes.h"

#include <QDate>
#include <QTime>

#include <bit>
#include <cmath>

namespace tallyra {

bool GrowCapacity(std::int64_t length, std::int64_t& needed) {
  if (length < needed) {
    // Needing 9 gives 16, while 16 stays 16. When the result is false, needed is left unchanged.
    needed = needed <= 8
                 ? 8
                 : static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(needed)));
    return true;
  }
  return length > needed && needed == 0;
}

namespace {

const QDate DayZero(1899, 12, 30);

QDate DateOf(TDateTime value) {
  return DayZero.addDays(static_cast<qint64>(std::trunc(value)));
}

} // namespace

TDateTime EncodeDate(int year, int month, int day) {
  const QDate date(year, month, day);
  // The 0.0 for an invalid date equals the value of 1899-12-30, so callers can't tell the two
  // apart.
  return date.isValid() ? static_cast<TDateTime>(DayZero.daysTo(date)) : 0.0;
}

TDateTime EncodeTime(int hour, int minute, int second, int ms) {
  const std::int64_t total = ((std::int64_t{hour} * 60 + minute) * 60 + second) * 1000 + ms;
  return static_cast<TDateTime>(total) / static_cast<TDateTime>(MsPerDay);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  DateOf(value).getDate(&year, &month, &day);
}

std::int64_t TimeOfDayMs(TDateTime value) {
  const double fraction = std::fabs(value - std::trunc(value));
  // Rounding can reach a full 86400000: a fraction of 0.9999999999 is 86399999.99 ms.
  // QDateTimeFromDateTime carries that into the next day.
  return std::llround(fraction * static_cast<double>(MsPerDay));
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& ms) {
  std::int64_t rest = TimeOfDayMs(value);
  ms = static_cast<int>(rest % 1000);
  rest /= 1000;
  second = static_cast<int>(rest % 60);
  rest /= 60;
  minute = static_cast<int>(rest % 60);
  hour = static_cast<int>(rest / 60);
}

TDateTime DateTimeFromQDateTime(const QDateTime& value) {
  if (!value.isValid())
    return 0.0;
  const QDateTime local = value.toLocalTime();
  const double days = static_cast<double>(DayZero.daysTo(local.date()));
  const double time =
      static_cast<double>(local.time().msecsSinceStartOfDay()) / static_cast<double>(MsPerDay);
  // Below zero the time moves the value away from zero: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
  return days < 0 ? days - time : days + time;
}

QDateTime QDateTimeFromDateTime(TDateTime value) {
  // A time of day of exactly 24:00 after rounding belongs to the next day.
  std::int64_t ms = TimeOfDayMs(value);
  QDate date = DateOf(value);
  if (ms >= MsPerDay) {
    ms -= MsPerDay;
    date = date.addDays(1);
  }
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime Now() {
  return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

} // namespace tallyra
