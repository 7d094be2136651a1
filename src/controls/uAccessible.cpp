#include "controls/uAccessible.h"

#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "controls/uDView.h"
#include "controls/uDViewAccessible.h"
#include "controls/uDWinControl.h"

#include <QAccessibleWidget>
#include <QKeySequence>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>

#include <vector>

namespace tallyra {

namespace {

// The drawn button: a push button, or with AutoChange a toggle that tells its Down state.
// Its own Enabled flag (the widget itself stays enabled and keeps its focus) is what a
// reader must hear as "dimmed".
class TDButtonAccessible : public QAccessibleWidget {
public:
  explicit TDButtonAccessible(TDButton* Button) : QAccessibleWidget(Button, QAccessible::Button) {}

  [[nodiscard]] TDButton* Button() const { return static_cast<TDButton*>(object()); }

  [[nodiscard]] QString text(QAccessible::Text Kind) const override {
    switch (Kind) {
    case QAccessible::Name: {
      QString name = widget()->accessibleName();
      if (name.isEmpty())
        name = AccessibleCaption(ButtonCaption(Button()->text(), Button()->objectName()));
      // A button that shows only its picture is named after its role in the form.
      return name.isEmpty() ? ReadableName(Button()->objectName()) : name;
    }
    case QAccessible::Accelerator: {
      const QKeySequence key = QKeySequence::mnemonic(Button()->text());
      return key.isEmpty() ? QString() : key.toString(QKeySequence::NativeText);
    }
    default:
      return QAccessibleWidget::text(Kind);
    }
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const TDButton* button = Button();
    if (!button->Enabled())
      state.disabled = true;
    if (button->AutoChange()) {
      state.checkable = true;
      state.checked = button->Down();
      state.pressed = button->Down();
    } else {
      state.pressed = button->isDown();
    }
    state.defaultButton = button->isDefault();
    return state;
  }

  [[nodiscard]] QStringList actionNames() const override {
    QStringList names;
    if (Button()->Enabled())
      names << (Button()->AutoChange() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& Name) override {
    if (Name != pressAction() && Name != toggleAction()) {
      QAccessibleWidget::doAction(Name);
      return;
    }
    // The click runs from the event loop: a click may start a scan or open a dialog, and
    // the assistive tool that asked must get its answer first.
    QPointer<TDButton> button(Button());
    QMetaObject::invokeMethod(
        button,
        [button] {
          if (button)
            button->Click();
        },
        Qt::QueuedConnection);
  }

  [[nodiscard]] QStringList keyBindingsForAction(const QString& Name) const override {
    if (Name == pressAction() || Name == toggleAction()) {
      const QString key = text(QAccessible::Accelerator);
      if (!key.isEmpty())
        return {key};
    }
    return QAccessibleWidget::keyBindingsForAction(Name);
  }
};

// The drawn label: static text named by its caption.
class TDLabelAccessible : public QAccessibleWidget {
public:
  explicit TDLabelAccessible(TDLabel* Label) : QAccessibleWidget(Label, QAccessible::StaticText) {}

  [[nodiscard]] QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? AccessibleCaption(static_cast<TDLabel*>(object())->Caption()) : name;
    }
    return QAccessibleWidget::text(Kind);
  }
};

// A form that is a window of its own: a frame (a dialog when it is modal) named by its title,
// where Qt would see a plain widget; a screen reader tells the user which window is active
// by it.
class TDFormAccessible : public QAccessibleWidget {
public:
  explicit TDFormAccessible(TDForm* Form)
      : QAccessibleWidget(Form, Form->isModal() ? QAccessible::Dialog : QAccessible::Window) {}

  [[nodiscard]] QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Name && widget()->accessibleName().isEmpty())
      return widget()->windowTitle();
    return QAccessibleWidget::text(Kind);
  }
};

// One page tab of a tab list; it holds only its place in the list.
class TPageTabAccessible : public TAccessibleItem, public QAccessibleActionInterface {
public:
  TPageTabAccessible(QTabBar* Tabs, int Index) : FTabs(Tabs), FIndex(Index) {}

  void* interface_cast(QAccessible::InterfaceType Type) override {
    return Type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  [[nodiscard]] bool isValid() const override { return FTabs && FIndex < FTabs->count(); }
  [[nodiscard]] QWindow* window() const override {
    return FTabs ? FTabs->window()->windowHandle() : nullptr;
  }
  [[nodiscard]] QAccessibleInterface* parent() const override {
    return FTabs ? QAccessible::queryAccessibleInterface(FTabs) : nullptr;
  }
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::PageTab; }
  [[nodiscard]] QString text(QAccessible::Text Kind) const override {
    if (!isValid())
      return {};
    if (Kind == QAccessible::Name)
      return AccessibleCaption(FTabs->tabText(FIndex));
    if (Kind == QAccessible::Description)
      return FTabs->tabToolTip(FIndex);
    return {};
  }
  [[nodiscard]] QRect rect() const override {
    return isValid() ? ScreenRect(*FTabs, FTabs->tabRect(FIndex)) : QRect();
  }
  [[nodiscard]] QAccessible::State state() const override {
    if (!isValid())
      return InvalidState();
    QAccessible::State state = SelectableState(*FTabs, FTabs->currentIndex() == FIndex);
    state.disabled = !FTabs->isTabEnabled(FIndex);
    state.invisible = !FTabs->isTabVisible(FIndex);
    return state;
  }

  [[nodiscard]] QStringList actionNames() const override {
    return isValid() && FTabs->isTabEnabled(FIndex) ? QStringList{pressAction()} : QStringList();
  }
  void doAction(const QString& Name) override {
    if (Name == pressAction() && isValid())
      FTabs->setCurrentIndex(FIndex);
  }
  [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<QTabBar> FTabs;
  int FIndex;
};

// A tab list named by its accessible name where it has one (Qt's own takes the caption of the
// page shown, so a reader would hear "Same Files, Same Files"); its children are the tabs,
// then the arrow buttons shown when the captions do not fit.
class TPageTabsAccessible : public QAccessibleWidget {
public:
  explicit TPageTabsAccessible(QTabBar* Tabs) : QAccessibleWidget(Tabs, QAccessible::PageTabList) {}
  ~TPageTabsAccessible() override {
    for (const QAccessible::Id id : FTabs)
      QAccessible::deleteAccessibleInterface(id);
  }
  TPageTabsAccessible(const TPageTabsAccessible&) = delete;
  TPageTabsAccessible& operator=(const TPageTabsAccessible&) = delete;

  [[nodiscard]] QTabBar* Tabs() const { return static_cast<QTabBar*>(object()); }

  [[nodiscard]] QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Name && widget()->accessibleName().isEmpty())
      return AccessibleCaption(Tabs()->tabText(Tabs()->currentIndex()));
    return QAccessibleWidget::text(Kind);
  }
  [[nodiscard]] int childCount() const override {
    return Tabs()->count() + static_cast<int>(Arrows().size());
  }
  [[nodiscard]] QAccessibleInterface* child(int Index) const override {
    const int tabs = Tabs()->count();
    if (Index < 0)
      return nullptr;
    if (Index < tabs) {
      while (static_cast<int>(FTabs.size()) <= Index)
        FTabs.push_back(QAccessible::registerAccessibleInterface(
            new TPageTabAccessible(Tabs(), static_cast<int>(FTabs.size()))));
      return QAccessible::accessibleInterface(FTabs[static_cast<std::size_t>(Index)]);
    }
    const QList<QToolButton*> arrows = Arrows();
    return Index - tabs < arrows.size()
               ? QAccessible::queryAccessibleInterface(arrows[Index - tabs])
               : nullptr;
  }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* Child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (child(i) == Child)
        return i;
    return -1;
  }

private:
  [[nodiscard]] QList<QToolButton*> Arrows() const {
    return Tabs()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
  }

  mutable std::vector<QAccessible::Id> FTabs;
};

// Marks some captions draw before their text to show where a control belongs ("|- Read"
// stands under the toggle above it).
bool IsDrawingMark(QChar Character) {
  return Character == u'|' || Character == u'-' || Character == u'`' || Character == u'+' ||
         Character.isSpace();
}

std::function<void(QAccessibleEvent&)>& EventSink() {
  static std::function<void(QAccessibleEvent&)> sink;
  return sink;
}

} // namespace

QAccessible::State TAccessibleItem::InvalidState() {
  QAccessible::State state;
  state.invalid = true;
  return state;
}

QAccessible::State TAccessibleItem::SelectableState(const QWidget& Owner, bool Selected) {
  QAccessible::State state;
  state.selectable = true;
  state.focusable = true;
  state.selected = Selected;
  state.focused = Selected && Owner.hasFocus();
  return state;
}

QRect ScreenRect(const QWidget& Owner, const QRect& Local) {
  return QRect(Owner.mapToGlobal(Local.topLeft()), Local.size());
}

QString AccessibleCaption(const QString& Caption) {
  QString text = StripAccessKeys(Caption);
  qsizetype start = 0;
  while (start < text.size() && IsDrawingMark(text[start]))
    ++start;
  // A caption made of marks only keeps them: that is all there is to read.
  return start < text.size() ? text.mid(start).trimmed() : text.trimmed();
}

QAccessibleInterface* ControlsAccessibleFactory(const QString& ClassName, QObject* Object) {
  Q_UNUSED(ClassName);
  if (Object == nullptr || !Object->isWidgetType())
    return nullptr;
  if (auto* view = qobject_cast<TDView*>(Object))
    return new TDViewAccessible(view);
  if (auto* button = qobject_cast<TDButton*>(Object))
    return new TDButtonAccessible(button);
  if (auto* label = qobject_cast<TDLabel*>(Object))
    return new TDLabelAccessible(label);
  if (auto* tabs = qobject_cast<QTabBar*>(Object))
    return new TPageTabsAccessible(tabs);
  if (auto* form = qobject_cast<TDForm*>(Object); form != nullptr && form->isWindow())
    return new TDFormAccessible(form);
  return nullptr;
}

bool AccessibilityListening() {
  return static_cast<bool>(EventSink()) || QAccessible::isActive();
}

void SetAccessibleEventSink(std::function<void(QAccessibleEvent&)> Sink) {
  EventSink() = std::move(Sink);
}

void SendAccessibleEvent(QAccessibleEvent& Event) {
  if (EventSink())
    EventSink()(Event);
  else
    QAccessible::updateAccessibility(&Event);
}

void NotifyAccessible(QObject* Object, QAccessible::Event Type, int Child) {
  if (Object == nullptr || !AccessibilityListening())
    return;
  QAccessibleEvent event(Object, Type);
  if (Child >= 0)
    event.setChild(Child);
  SendAccessibleEvent(event);
}

void NotifyAccessibleState(QObject* Object, QAccessible::State Changed) {
  if (Object == nullptr || !AccessibilityListening())
    return;
  QAccessibleStateChangeEvent event(Object, Changed);
  SendAccessibleEvent(event);
}

void InstallControlsAccessibility() {
  // Qt keeps a factory once, however often it is installed.
  QAccessible::installFactory(ControlsAccessibleFactory);
}

} // namespace tallyra
