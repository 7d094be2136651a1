/*
 * Pairs a plain text label with a clear button and positions both by hand whenever the bar is
 * resized. The bar starts hidden, so its owner must show it, and a click does nothing but call the
 * handler set from outside.
 */
#include "main/uFilterBar.h"

#include "controls/uDButton.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace tallyra {

TFilterBar::TFilterBar(QWidget* Parent) : QFrame(Parent) {
  setObjectName(QStringLiteral("FilterBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  // The colours of a tool tip: a note over the list, not part of it.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
  colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
  setPalette(colours);
  FText = new QLabel(this);
  FText->setObjectName(QStringLiteral("FilterBarText"));
  FText->setTextFormat(Qt::PlainText);
  FClear = new TDButton(this);
  FClear->setObjectName(QStringLiteral("FilterBarClear"));
  FClear->setText(QStringLiteral("Show &All"));
  FClear->setToolTip(QStringLiteral("Show every row again"));
  FClear->SetOnClick([this](TDButton&) {
    // Checked at click time, so the handler may be set after construction or left empty.
    if (FOnClear)
      FOnClear();
  });
  hide();
}

void TFilterBar::SetText(const QString& Text) {
  FText->setText(Text);
  // The tool tip keeps the whole text readable when the label is too narrow for it.
  FText->setToolTip(Text);
}

QString TFilterBar::Text() const {
  return FText->text();
}

void TFilterBar::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  // The '&' marks the access key and is not drawn, so it is not measured. In a bar 400 wide with a
  // 90 wide button, the button starts at 308 and the text spans 6 to 302.
  const int buttonWidth = std::max(
      FClear->fontMetrics().horizontalAdvance(FClear->text().remove(QLatin1Char('&'))) + 24, 90);
  FClear->setGeometry(width() - buttonWidth - 2, 1, buttonWidth, height() - 2);
  FText->setGeometry(6, 0, std::max(width() - buttonWidth - 14, 10), height());
}

} // namespace tallyra
