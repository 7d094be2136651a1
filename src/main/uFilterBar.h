#pragma once

// TFilterBar: the strip shown over a result list while a filter hides some of its rows. It
// says what the list shows and offers a button that shows every row again. The window puts
// it in place and moves the list below it; the bar itself knows nothing of the list.

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;

namespace tallyra {

class TDButton;

class TFilterBar : public QFrame {
  Q_OBJECT
public:
  explicit TFilterBar(QWidget* Parent = nullptr);

  // The text shown (already translated).
  void SetText(const QString& Text);
  [[nodiscard]] QString Text() const;
  // Called by the clear button.
  void SetOnClear(std::function<void()> Handler) { FOnClear = std::move(Handler); }
  [[nodiscard]] TDButton* ClearButton() const { return FClear; }

  // The bar's height.
  static constexpr int BarHeight = 26;

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  QLabel* FText = nullptr;
  TDButton* FClear = nullptr;
  std::function<void()> FOnClear;
};

} // namespace tallyra
