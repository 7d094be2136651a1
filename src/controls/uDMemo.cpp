#include "controls/uDMemo.h"

#include <QKeyEvent>

namespace tallyra {

TDMemo::TDMemo(QWidget* Parent) : QPlainTextEdit(Parent) {
  // Tab goes on to the next control, as everywhere else: a memo must not keep the keyboard.
  setTabChangesFocus(true);
}

void TDMemo::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_A && Event->modifiers() == Qt::ControlModifier) {
    selectAll();
    Event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(Event);
}

} // namespace tallyra
