#pragma once

// Records the accessibility events the widgets send, as an assistive tool would receive them,
// for as long as the recorder lives: accessibility is switched on and Qt's update handler is
// replaced by the recorder, so no event reaches a real bridge. For each event the type, the
// object, the child number and the name of the interface the event stands for (the child's
// when there is one) are kept at the moment it is sent.

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

namespace tallyra::test {

struct TAccessibleEvent {
  QAccessible::Event Type;
  QPointer<QObject> Object;
  int Child;
  QString Name;
};

class AccessibleEvents {
public:
  AccessibleEvents() {
    Current() = this;
    FPrevious = QAccessible::installUpdateHandler(&Record);
    QAccessible::setActive(true);
  }
  ~AccessibleEvents() {
    QAccessible::installUpdateHandler(FPrevious);
    QAccessible::setActive(false);
    Current() = nullptr;
  }
  AccessibleEvents(const AccessibleEvents&) = delete;
  AccessibleEvents& operator=(const AccessibleEvents&) = delete;

  // The events of Type sent about Object, in the order sent.
  [[nodiscard]] std::vector<TAccessibleEvent> Of(const QObject* Object,
                                                 QAccessible::Event Type) const {
    std::vector<TAccessibleEvent> found;
    for (const TAccessibleEvent& event : FEvents)
      if (event.Object == Object && event.Type == Type)
        found.push_back(event);
    return found;
  }
  void Clear() { FEvents.clear(); }

private:
  static AccessibleEvents*& Current() {
    static AccessibleEvents* current = nullptr;
    return current;
  }
  static void Record(QAccessibleEvent* Event) {
    if (Current() == nullptr)
      return;
    QString name;
    if (QAccessibleInterface* target = Event->accessibleInterface())
      name = target->text(QAccessible::Name);
    Current()->FEvents.push_back({Event->type(), Event->object(), Event->child(), name});
  }

  std::vector<TAccessibleEvent> FEvents;
  QAccessible::UpdateHandler FPrevious = nullptr;
};

} // namespace tallyra::test
