#include "controls/uDMemo.h"

#include <QKeyEvent>

namespace tallyra {

TDMemo::TDMemo(QWidget* Parent) : QPlainTextEdit(Parent) {}

void TDMemo::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_A && Event->modifiers() == Qt::ControlModifier) {
    selectAll();
    Event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(Event);
}

} // namespace tallyra
