#include "app/uWindowSkin.h"

#include "app/uCommonMenu.h"
#include "controls/uDWinControl.h"

#include <QGuiApplication>
#include <QPalette>

namespace tallyra {

QColor StoredColorToQColor(std::int32_t Value) {
  if (Value >= 0) {
    const auto bits = static_cast<std::uint32_t>(Value);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
  }
  const QPalette palette = QGuiApplication::palette();
  // The system colour numbers of the original platform that have a palette counterpart.
  switch (static_cast<std::uint32_t>(Value) & 0xFF) {
  case 5: // window
    return palette.color(QPalette::Base);
  case 8:  // window text
  case 18: // button text
    return palette.color(QPalette::WindowText);
  case 13: // highlight
    return palette.color(QPalette::Highlight);
  case 14: // highlight text
    return palette.color(QPalette::HighlightedText);
  case 16: // button shadow
    return palette.color(QPalette::Dark);
  case 20: // button highlight
    return palette.color(QPalette::Light);
  case 15: // button face
  default:
    return palette.color(QPalette::Window);
  }
}

void InstallWindowBackgroundHooks() {
  SetWindowBackgroundHooks([] { return StoredColorToQColor(TCommonMenu::WindowBackgroundColor()); },
                           [] { return TCommonMenu::WindowBackgroundTexture(); });
}

} // namespace tallyra
