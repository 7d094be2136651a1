#pragma once

// TDEdit, the program's single-line edit: Ctrl+A (Ctrl alone) selects all text; every other
// key goes to the edit's own handling.

#include <QLineEdit>

namespace tallyra {

class TDEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TDEdit(QWidget* Parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

} // namespace tallyra
