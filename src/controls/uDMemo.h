#pragma once

// TDMemo, the program's multi-line edit: Ctrl+A (Ctrl alone) selects all text; Tab and
// Shift+Tab move the focus on (no memo keeps the keyboard); every other key goes to the
// editor's own handling.

#include <QPlainTextEdit>

namespace tallyra {

class TDMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TDMemo(QWidget* Parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

} // namespace tallyra
