/*
 * Sends key events straight to a TDEdit to check that Ctrl+A selects the whole text and that an
 * ordinary key still types.
 */
#include "controls/uDEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace tallyra {
namespace {

TEST(DEdit, CtrlASelectsAllTextAndOtherKeysEdit) {
  TDEdit edit;
  edit.setText(QStringLiteral("some text"));
  edit.setCursorPosition(0);
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
  QApplication::sendEvent(&edit, &ctrlA);
  EXPECT_EQ(edit.selectedText(), QStringLiteral("some text"));
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  // Typing replaces a selection, so "x" alone remains; with nothing selected it would be "xsome
  // text".
  QApplication::sendEvent(&edit, &x);
  EXPECT_EQ(edit.text(), QStringLiteral("x"));
}

} // namespace
} // namespace tallyra
