#pragma once

// What screen readers and other assistive tools see of the program's own controls, through
// Qt's accessibility (AT-SPI on the Linux desktop): the forms as windows, the drawn push and
// toggle buttons, the drawn labels and the grid (uDViewAccessible). Qt's own widgets (edits, check
// boxes, combo boxes, tabs) keep Qt's interfaces.
//
// Callers may rely on: a name never carries the access-key marks of a caption ("&P&rocess..."
// is "Process..."); a description is the control's tool tip; a toggle button tells whether it
// is down (checkable, checked and pressed); pressing a button through its accessible action
// clicks it once the event loop runs again, so the caller of the action never waits for what
// the click starts (a scan, a dialog).

#include <QAccessible>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace tallyra {

// Installs the interfaces of the drawn controls. The controls call it when they are made:
// Qt keeps the interface it made for a widget once, so it must be there before a widget is
// first asked for. Installing twice does nothing more.
void InstallControlsAccessibility();

// A caption as a name: without its access-key marks ("&&" stays one "&") and without the
// drawing marks some captions begin with ("|- &Read" is "Read"); blanks trimmed.
[[nodiscard]] QString AccessibleCaption(const QString& Caption);

// Whether an assistive tool listens (Qt's accessibility is active), or a sink is set.
[[nodiscard]] bool AccessibilityListening();
// Where the events go instead of Qt's accessibility, for the tests, which have no bridge:
// while a sink is set every event is handed to it, and the controls act as if a tool
// listened. Empty: Qt's again.
void SetAccessibleEventSink(std::function<void(QAccessibleEvent&)> Sink);
// Hands Event to the sink, or to Qt's accessibility.
void SendAccessibleEvent(QAccessibleEvent& Event);

// An item drawn by its control, with no widget of its own and no children (a page tab, a grid
// cell, a map folder): what every such item answers alike. Its text cannot be set.
class TAccessibleItem : public QAccessibleInterface {
public:
  [[nodiscard]] QObject* object() const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

protected:
  // The state of an item that is gone.
  [[nodiscard]] static QAccessible::State InvalidState();
  // An item of Owner that can be selected and focused: selected when Selected, focused when
  // also Owner has the focus.
  [[nodiscard]] static QAccessible::State SelectableState(const QWidget& Owner, bool Selected);
};

// Local, a rectangle in Owner, on the screen (where an item drawn by Owner lies).
[[nodiscard]] QRect ScreenRect(const QWidget& Owner, const QRect& Local);

// Tells the assistive tools that listen (nothing is done while none does): an event of Type
// on Object, or on its child number Child (as the object's interface counts its children).
void NotifyAccessible(QObject* Object, QAccessible::Event Type, int Child = -1);
// The states of Object marked in Changed changed.
void NotifyAccessibleState(QObject* Object, QAccessible::State Changed);

// The factory itself: the interface for one of the program's controls, else nullptr.
[[nodiscard]] QAccessibleInterface* ControlsAccessibleFactory(const QString& ClassName,
                                                              QObject* Object);

} // namespace tallyra
