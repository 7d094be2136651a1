/*
 * Checks how arrays grow and how dates are held as numbers. Capacity is rounded up to powers of
 * two, apart from the count in use. A date is a count of days whose fraction is the time,
 * converted to and from parts and QDateTime.
 */
#include "common/uTypes.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(GrowCapacity, GrowsToNextPowerOfTwoOfAtLeastEight) {
  struct Case {
    std::int64_t length, needed;
    bool resize;
    std::int64_t after;
  };
  // When a resize is due, the second argument comes back as the new length; otherwise it is
  // unchanged. From length 100, a need of 129 gives 256, the next power of two, and a need of 0
  // empties the array.
  const Case cases[] = {
      {0, 1, true, 8},
      {0, 8, true, 8},
      {8, 9, true, 16},
      {8, 8, false, 8},
      {16, 9, false, 9},
      {0, 0, false, 0},
      {5, 0, true, 0},
      {16, 17, true, 32},
      {32, 33, true, 64},
      {100, 129, true, 256},
      {1 << 20, (1 << 20) + 1, true, 1 << 21},
  };
  for (const Case& c : cases) {
    // GrowCapacity writes to this argument, so each case works on a copy.
    std::int64_t needed = c.needed;
    EXPECT_EQ(GrowCapacity(c.length, needed), c.resize) << c.length << " " << c.needed;
    EXPECT_EQ(needed, c.after) << c.length << " " << c.needed;
  }
}

TEST(GrowCapacity, AppendGrowKeepsCountApartFromLength) {
  TArrayOfString names;
  std::int32_t count = 0;
  for (int i = 0; i < 9; ++i)
    AppendGrow(names, count, QString::number(i));
  EXPECT_EQ(count, 9);
  // The ninth name no longer fits in 8, so the array goes to 16 while count says 9.
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(names[8], QStringLiteral("8"));
}

TEST(DateTime, EncodesDaysSince1899December30) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2010, 5, 7), 40305.0);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
  EXPECT_EQ(EncodeDate(2010, 2, 30), 0.0); // invalid
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
}

TEST(DateTime, DecodesDateAndTimeIncludingNegativeValues) {
  int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(40305.5, y, m, d);
  EXPECT_EQ((std::tuple{y, m, d}), (std::tuple{2010, 5, 7}));
  DecodeTime(EncodeDate(2010, 5, 7) + EncodeTime(12, 30, 5, 500), h, mi, s, ms);
  EXPECT_EQ((std::tuple{h, mi, s, ms}), (std::tuple{12, 30, 5, 500}));
  // Below zero the whole part is the day and the absolute fraction the time.
  DecodeDate(-1.25, y, m, d);
  // The whole part -1 is one day before the zero day, and 0.25 of a day is 6 hours.
  EXPECT_EQ((std::tuple{y, m, d}), (std::tuple{1899, 12, 29}));
  DecodeTime(-1.25, h, mi, s, ms);
  EXPECT_EQ(h, 6);
}

TEST(DateTime, RoundTripsThroughLocalQDateTime) {
  const QDateTime local(QDate(2024, 2, 29), QTime(23, 59, 58, 125));
  const TDateTime value = DateTimeFromQDateTime(local);
  EXPECT_EQ(QDateTimeFromDateTime(value), local);
  EXPECT_EQ(DateTimeFromQDateTime(QDateTime()), 0.0);
  const QDateTime before(QDate(1899, 12, 29), QTime(6, 0));
  // Below zero the time is subtracted: day -1 and a quarter day give -1.25, not -0.75.
  EXPECT_DOUBLE_EQ(DateTimeFromQDateTime(before), -1.25);
  EXPECT_EQ(QDateTimeFromDateTime(-1.25), before);
}

} // namespace
} // namespace tallyra
