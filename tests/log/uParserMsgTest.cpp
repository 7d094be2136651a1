/*
 * Checks that parser messages are collected, written as numbered positions, and reported together
 * in a single dialog that empties the list.
 */
#include "log/uParserMsg.h"

#include "support/QtPrinters.h"
#include "support/Reporting.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(TParserMessages, FormatsOneLinePerMessage) {
  TParserMessages messages;
  // Positions go in counted from zero and come out counted from one: 2, 4, 8 prints as (3, 5..9).
  messages.Add(0, 2, 4, 8, QStringLiteral("Unknown function"), mlError);
  messages.Add(0, 0, 0, 1, QStringLiteral("Value replaced"), mlWarning);
  EXPECT_EQ(messages.Count(), 2);
  EXPECT_EQ(messages.ToString(), QStringLiteral("[Error] (3, 5..9): Unknown function\r\n"
                                                "[Warning] (1, 1..2): Value replaced"));
  // The old entry must vanish, since ToStrings replaces the list's content instead of appending.
  QStringList lines{QStringLiteral("old")};
  messages.ToStrings(lines);
  EXPECT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[1], QStringLiteral("[Warning] (1, 1..2): Value replaced"));
}

TEST(TParserMessages, ShowAndClearReportsOnceAndEmpties) {
  test::RecordingLog log;
  test::ScriptedResponder dialog;
  TParserMessages messages;
  // An empty list opens no dialog.
  messages.ShowAndClear(QStringLiteral("a.ini"));
  EXPECT_TRUE(dialog.Requests.empty());

  messages.Add(0, 0, 0, 3, QStringLiteral("Bad"), mlError);
  messages.ShowAndClear(QStringLiteral("a.ini"));
  EXPECT_EQ(messages.Count(), 0);
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(dialog.Requests[0].Text, QStringLiteral("Parsing file %1"));
  EXPECT_EQ(dialog.Requests[0].Params,
            QStringList{QStringLiteral("a.ini\n[Error] (1, 1..4): Bad")});

  messages.Add(0, 0, 0, 3, QStringLiteral("Bad"), mlError);
  // With no file name the line break sits in the template; with one, it is inside the parameter,
  // after the name.
  messages.ShowAndClear();
  EXPECT_EQ(dialog.Requests[1].Text, QStringLiteral("Parsing\n%1"));
  EXPECT_EQ(log.At(mlError).size(), 2);
}

} // namespace
} // namespace tallyra
