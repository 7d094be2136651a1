/*
 * Sends a Ctrl+A key press to a TDMemo of two lines; selectedText() marks a line break with
 * U+2029, hence the expected text.
 */
#include "controls/uDMemo.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(DMemo, CtrlASelectsAllLines) {
  TDMemo memo;
  memo.setPlainText(QStringLiteral("one\ntwo"));
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
  QApplication::sendEvent(&memo, &ctrlA);
  EXPECT_EQ(memo.textCursor().selectedText(), QStringLiteral("one\u2029two"));
}

} // namespace
} // namespace tallyra
