/*
 * Checks how dotted version texts are compared and parsed. Parts are compared as numbers, and
 * parsing ends at the first piece that cannot be read, leaving that part and the later ones at 0.
 */
#include "app/uProjectVersion.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

struct CompareCase {
  const char* A;
  const char* B;
  int Expected;
};

class CompareVersions : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareVersions, NumberByNumber) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(CompareVersion(QString::fromLatin1(c.A), QString::fromLatin1(c.B)), c.Expected);
  // Swapping the arguments must turn the sign around, so each row tests both directions.
  EXPECT_EQ(CompareVersion(QString::fromLatin1(c.B), QString::fromLatin1(c.A)), -c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareVersions,
    ::testing::Values(CompareCase{"2.2.48.0", "2.2.47.90", 1},
                      CompareCase{"2.2.47.90", "2.2.47.90", 0}, CompareCase{"2.1", "2.2.47.90", -1},
                      CompareCase{"3.0.0.1+beta", "3.0.0.1", 0},
                      CompareCase{"3.0.0.2+beta", "3.0.0.1", 1},
                      CompareCase{"10.0.0.0", "9.99.99.99", 1}, CompareCase{"N/A", "0.0.0.0", 0},
                      CompareCase{"", "0.0.0.1", -1}, CompareCase{"2.2.48.0\n", "2.2.47.90", 1},
                      CompareCase{"2.2.47.91\r\n", "2.2.47.90", 1}));

TEST(ProjectVersion, ParsingStopsAtTheFirstUnreadablePiece) {
  // The bracket ends the parsing after 2, so the 5 and the 1 are dropped and not moved up.
  const TProjectVersion v = StrToProjectVersion(QStringLiteral("2.(.5.1"));
  EXPECT_EQ(v.Major, 2);
  EXPECT_EQ(v.Minor, 0);
  EXPECT_EQ(v.Release, 0);
  EXPECT_EQ(v.Build, 0);

  const TProjectVersion b = StrToProjectVersion(QStringLiteral("1.2.3.4+rc.7"));
  EXPECT_EQ(b.Release, 3);
  EXPECT_EQ(b.Build, 4);

  // A minus sign makes a piece unreadable: Minor stays 0 instead of becoming -2, and the 4 is not
  // reached.
  const TProjectVersion negative = StrToProjectVersion(QStringLiteral("1.-2.3.4"));
  EXPECT_EQ(negative.Major, 1);
  EXPECT_EQ(negative.Minor, 0);
  EXPECT_EQ(negative.Build, 0);
}

} // namespace
} // namespace tallyra
