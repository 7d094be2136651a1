/*
 * Takes Ctrl+A itself and leaves other keys to QLineEdit; with Shift also held the exact modifier
 * test fails.
 */
#include "controls/uDEdit.h"

#include <QKeyEvent>

namespace tallyra {

TDEdit::TDEdit(QWidget* Parent) : QLineEdit(Parent) {}

void TDEdit::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_A && Event->modifiers() == Qt::ControlModifier) {
    selectAll();
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}

} // namespace tallyra
