#pragma once

// Records the accessibility events the program's controls send, as an assistive tool would
// receive them, for as long as the recorder lives (it is their event sink, so the controls
// act as if a tool listened). For each event the type, the object, the child number and the
// name of the interface the event stands for (the child's when there is one) are kept at the
// moment it is sent.

#include "controls/uAccessible.h"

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
    SetAccessibleEventSink([this](QAccessibleEvent& Event) { Record(Event); });
  }
  ~AccessibleEvents() { SetAccessibleEventSink({}); }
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
  void Record(QAccessibleEvent& Event) {
    QString name;
    if (QAccessibleInterface* target = Event.accessibleInterface())
      name = target->text(QAccessible::Name);
    FEvents.push_back({Event.type(), Event.object(), Event.child(), name});
  }

  std::vector<TAccessibleEvent> FEvents;
};

} // namespace tallyra::test
