#include "log/uLog.h"

#include "support/QtPrinters.h"
#include "support/Reporting.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(MessageLevelStr, NamesEveryLevelAndGivesItsLetter) {
  const std::tuple<TMessageLevel, const char*, char> cases[] = {
      {mlConfirmation, "Confirmation", 'C'},
      {mlDebug, "Debug", 'D'},
      {mlInformation, "Information", 'I'},
      {mlWarning, "Warning", 'W'},
      {mlError, "Error", 'E'},
      {mlFatalError, "Fatal Error", 'F'},
      {mlNone, "None", 'N'}};
  for (const auto& [level, name, letter] : cases) {
    EXPECT_EQ(MessageLevelStr(level), QString::fromUtf8(name));
    EXPECT_EQ(MessageLevelStr(level).front(), QLatin1Char(letter));
  }
}

TEST(StrToMessageLevel, ReadsTheLogParameterValue) {
  const std::pair<const char*, TMessageLevel> cases[] = {{"", mlInformation},
                                                         {"0", mlNone},
                                                         {"0abc", mlNone},
                                                         {"verbose", mlInformation},
                                                         {"warning", mlWarning},
                                                         {"WARNING", mlWarning},
                                                         {"Debug", mlDebug},
                                                         {"dEBUG", mlDebug},
                                                         {"confirmation", mlConfirmation},
                                                         {"none", mlNone},
                                                         {"Fatal Error", mlFatalError},
                                                         {"fatal error", mlFatalError},
                                                         {"error", mlError},
                                                         {"err", mlInformation}};
  for (const auto& [text, level] : cases)
    EXPECT_EQ(StrToMessageLevel(QString::fromUtf8(text)), level) << text;
}

TEST(MainLogAdd, IsSafeWithoutALogAndHonoursTheLevel) {
  ASSERT_EQ(MainLog, nullptr);
  MainLogAdd(QStringLiteral("dropped"), mlError);
  EXPECT_FALSE(MainLogEnabled(mlNone));

  test::RecordingLog log;
  log.SetLoggingLevel(mlInformation);
  EXPECT_FALSE(MainLogEnabled(mlDebug));
  EXPECT_TRUE(MainLogEnabled(mlInformation));
  EXPECT_TRUE(MainLogEnabled(mlNone));
  MainLogAdd(QStringLiteral("hidden"), mlDebug);
  MainLogAdd(QStringLiteral("shown"), mlWarning);
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_EQ(log.Lines[0].Text, QStringLiteral("shown"));
}

} // namespace
} // namespace tallyra
