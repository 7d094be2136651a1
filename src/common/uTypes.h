#pragma once

// Shared basic types: the growable arrays that keep their count apart from their length,
// the capacity rule they grow by, and TDateTime (days since 1899-12-30) with its
// conversions to and from the local time of the machine.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace tallyra {

// Growable arrays. Their length is the capacity; the owner keeps the number of used entries
// in a separate count and resizes by GrowCapacity (see AppendGrow).
using TArrayOfString = std::vector<QString>;
using TArrayOfSG = std::vector<std::int32_t>;
using TArrayOfBG = std::vector<std::uint8_t>; // byte Booleans: 0 false, else true
using TFileNames = std::vector<std::string>;  // file-system names as raw bytes

// Capacity rule of every growable array. When length < needed, needed becomes the next
// power of two not below it (at least 8) and the result is true: resize to needed. When
// length > needed and needed is 0 the result is also true: the array may be emptied.
// Otherwise false.
[[nodiscard]] bool GrowCapacity(std::int64_t length, std::int64_t& needed);

// Stores value at array[count] and raises count, growing the array by GrowCapacity first.
template <class Array, class Value>
void AppendGrow(Array& array, std::int32_t& count, Value&& value) {
  std::int64_t needed = std::int64_t{count} + 1;
  if (GrowCapacity(static_cast<std::int64_t>(array.size()), needed))
    array.resize(static_cast<std::size_t>(needed));
  array[static_cast<std::size_t>(count)] = std::forward<Value>(value);
  ++count;
}

// Days since 1899-12-30; the fraction is the time of day. For values below zero the whole
// part is the day and the absolute fraction the time (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

inline constexpr std::int64_t MsPerDay = 86'400'000;

// Whole days of the date; 0 is 1899-12-30. Invalid dates give 0.
[[nodiscard]] TDateTime EncodeDate(int year, int month, int day);
// The fraction of a day of the given time.
[[nodiscard]] TDateTime EncodeTime(int hour, int minute, int second, int ms);
// The calendar date of the whole-day part.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// The time of day of the fraction, rounded to the nearest millisecond.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& ms);
// Milliseconds since midnight of the time-of-day part (0..86400000).
[[nodiscard]] std::int64_t TimeOfDayMs(TDateTime value);

// Conversions with QDateTime in local time. An invalid QDateTime gives 0.
[[nodiscard]] TDateTime DateTimeFromQDateTime(const QDateTime& value);
[[nodiscard]] QDateTime QDateTimeFromDateTime(TDateTime value);
// The current local date and time.
[[nodiscard]] TDateTime Now();

} // namespace tallyra
