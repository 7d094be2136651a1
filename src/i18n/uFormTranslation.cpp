#include "i18n/uFormTranslation.h"

#include "controls/uDLabel.h"
#include "controls/uDView.h"
#include "i18n/uDictionary.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QWidget>

namespace tallyra {

namespace {

bool Translating() {
  return Dictionary && Dictionary->LanguageIndex >= 0;
}

// One translation run. Qt reaches an object along several ways (parent, menu, buddy), so the
// run remembers what it has done: a second translation could match the translated text.
class TFormTranslator {
public:
  void Form(QWidget* Form) {
    if (!Form || !First(Form))
      return;
    if (Form->objectName() != QLatin1String("fMain"))
      Form->setWindowTitle(Translate(Form->windowTitle()));
    Hint(Form);
    Children(Form);
  }

  void Component(QObject* Object) {
    if (!Object)
      return;
    if (auto* action = qobject_cast<QAction*>(Object)) {
      Action(action);
      return;
    }
    if (auto* widget = qobject_cast<QWidget*>(Object);
        widget && widget->isWindow() && !qobject_cast<QMenu*>(widget)) {
      Form(widget);
      return;
    }
    if (!First(Object))
      return;
    if (auto* widget = qobject_cast<QWidget*>(Object))
      Hint(widget);

    if (auto* skinned = qobject_cast<TDLabel*>(Object)) {
      skinned->SetCaption(Translate(skinned->Caption()));
    } else if (auto* label = qobject_cast<QLabel*>(Object)) {
      label->setText(Translate(label->text()));
    } else if (auto* menu = qobject_cast<QMenu*>(Object)) {
      // The title is the text of the menu's own action, which a parent menu may have
      // translated already.
      Text(menu->menuAction());
      Menu(menu->actions());
    } else if (auto* menuBar = qobject_cast<QMenuBar*>(Object)) {
      Menu(menuBar->actions());
    } else if (auto* button = qobject_cast<QAbstractButton*>(Object)) {
      button->setText(Translate(button->text()));
    } else if (auto* group = qobject_cast<QGroupBox*>(Object)) {
      group->setTitle(Translate(group->title()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(Object)) {
      for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabText(i, Translate(tabs->tabText(i)));
    } else if (auto* combo = qobject_cast<QComboBox*>(Object)) {
      const int selected = combo->currentIndex();
      const QSignalBlocker blocker(combo);
      for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, Translate(combo->itemText(i)));
      // Setting the index of an editable box also sets its text, which would wipe a text
      // that is no item (a stored pattern) when nothing is selected.
      if (combo->currentIndex() != selected)
        combo->setCurrentIndex(selected);
    } else if (auto* view = qobject_cast<TDView*>(Object)) {
      for (int i = 0; i < view->ColumnCount(); ++i) {
        QString& caption = view->Columns()[static_cast<std::size_t>(i)].Caption;
        caption = Translate(caption);
      }
      view->Invalidate();
    }
    Children(Object);
  }

  void Menu(const QList<QAction*>& Items) {
    for (QAction* item : Items)
      Action(item);
  }

private:
  // Whether Object is met for the first time in this run.
  bool First(const QObject* Object) {
    if (FDone.contains(Object))
      return false;
    FDone.insert(Object);
    return true;
  }

  void Hint(QWidget* Widget) {
    if (!Widget->toolTip().isEmpty())
      Widget->setToolTip(Translate(Widget->toolTip()));
  }

  void Text(QAction* Item) {
    if (First(Item))
      Item->setText(Translate(Item->text()));
  }

  void Action(QAction* Item) {
    if (!Item || Item->isSeparator())
      return;
    Text(Item);
    if (QMenu* sub = Item->menu())
      Component(sub);
  }

  void Children(QObject* Parent) {
    // A copy: translating may create or delete helper objects (a combo box's view).
    const QObjectList children = Parent->children();
    for (QObject* child : children)
      Component(child);
  }

  QSet<const QObject*> FDone;
};

} // namespace

void TranslateForm(QWidget* Form) {
  if (Translating())
    TFormTranslator().Form(Form);
}

void TranslateComponent(QObject* Component) {
  if (Translating())
    TFormTranslator().Component(Component);
}

void TranslateMenu(const QList<QAction*>& Items) {
  if (Translating())
    TFormTranslator().Menu(Items);
}

} // namespace tallyra
