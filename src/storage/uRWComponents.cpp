/*
 * Copies window and control state to and from an ini file, with one Save flag choosing the
 * direction so that the key names and conditions for both directions stay together. Windows, list
 * views and list boxes use their object name as the section, while menu items and single controls
 * take a section from the caller and derive the key from their object name. Read values pass range
 * checks before they reach a widget. Window placement combines the screen lookup, the centring and
 * the edge correction, and needs the size settled first.
 */
#include "storage/uRWComponents.h"

#include "text/uStrings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRect>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace tallyra {

namespace {

// These words are part of the file format: renaming one orphans the values already saved. Width
// and Index also serve as prefixes, with a column, position or item number appended, as in
// "Width3".
const QString WidthKey = QStringLiteral("Width");
const QString HeightKey = QStringLiteral("Height");
const QString LeftKey = QStringLiteral("Left");
const QString TopKey = QStringLiteral("Top");
const QString VisibleKey = QStringLiteral("Visible");
const QString IndexKey = QStringLiteral("Index");

// Widths beyond this come only from a damaged file.
constexpr int MaxExtent = 32767;

// A difference in one dimension is enough, so a window fixed only in height still counts as
// sizeable.
bool Sizeable(const QWidget& Form) {
  return Form.minimumSize() != Form.maximumSize();
}

// The available area of the screen that shows Point, or of the window's own screen.
QRect AvailableArea(const QWidget& Form, const QPoint& Point, bool& OnScreen) {
  QScreen* screen = QGuiApplication::screenAt(Point);
  OnScreen = screen != nullptr;
  if (!screen)
    screen = Form.screen();
  // Without any screen the result is an empty rectangle, which KeepInside takes as "leave the
  // position alone".
  return screen ? screen->availableGeometry() : QRect();
}

// Moves the bounds into the area: left and up where they stick out right or down, but never
// past the area's left or top edge.
QPoint KeepInside(const QPoint& TopLeft, const QSize& Size, const QRect& Area) {
  if (Area.isEmpty())
    return TopLeft;
  // QRect::right() is left + width - 1, hence the + 1. In an area from 0 to 1919, a window 800
  // wide at 1500 moves to min(1500, 1120) = 1120. One 2000 wide would get -80, and the outer max
  // brings it back to 0, so its left edge stays reachable.
  const int x = std::max(Area.left(), std::min(TopLeft.x(), Area.right() + 1 - Size.width()));
  const int y = std::max(Area.top(), std::min(TopLeft.y(), Area.bottom() + 1 - Size.height()));
  return {x, y};
}

} // namespace

QPoint FormCenterPoint(const QWidget& Form, const QSize& Size) {
  const QWidget* active = QApplication::activeWindow();
  for (const QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == QLatin1String("fMain") && window->isVisible() &&
        !window->isMinimized())
      active = window;
  QRect area;
  // A window is not centred over itself; in that case, or with no other window active, its screen
  // is used.
  if (active && active != &Form && active != Form.window())
    area = active->frameGeometry();
  else if (const QScreen* screen = Form.screen())
    area = screen->availableGeometry();
  // A main window at left 100 and 1000 wide gives a dialog 400 wide the left edge 100 + 600 / 2 =
  // 400. A Size larger than the area gives a point outside it, which RWFormPos corrects with
  // KeepInside.
  return {area.left() + (area.width() - Size.width()) / 2,
          area.top() + (area.height() - Size.height()) / 2};
}

void RWFormPos(TDIniFile& Ini, QWidget& Form, bool Save, TPosition Position) {
  const QString section = Form.objectName();
  const bool sizeable = Sizeable(Form);
  const bool storeSize = sizeable && Position != poDefault && Position != poDefaultSizeOnly;
  const bool storePlace = Position == poDesigned || Position == poDefaultSizeOnly;
  if (Save) {
    // A minimised window that is not also maximised counts as wsNormal here.
    TWindowState state = Form.isMaximized() ? wsMaximized : wsNormal;
    if (sizeable)
      Ini.RWEnum(section, WindowStateInfo, state, true);
    // A maximised window keeps its last normal bounds in the file.
    if (state == wsMaximized)
      return;
    if (storeSize) {
      Ini.WriteNum(section, WidthKey, Form.width());
      Ini.WriteNum(section, HeightKey, Form.height());
    }
    if (storePlace) {
      Ini.WriteNum(section, LeftKey, Form.x());
      Ini.WriteNum(section, TopKey, Form.y());
    }
    return;
  }

  TWindowState state = Form.isMaximized() ? wsMaximized : wsNormal;
  if (sizeable)
    Ini.RWEnum(section, WindowStateInfo, state, false);
  QSize size = Form.size();
  if (storeSize) {
    // The current width is the default for a missing key, and the window's own limits bound
    // whatever is read.
    size.setWidth(std::clamp(Ini.ReadNum(section, WidthKey, size.width()), Form.minimumWidth(),
                             std::min(Form.maximumWidth(), MaxExtent)));
    size.setHeight(std::clamp(Ini.ReadNum(section, HeightKey, size.height()), Form.minimumHeight(),
                              std::min(Form.maximumHeight(), MaxExtent)));
  }
  QPoint place = Form.pos();
  if (storePlace) {
    // Centring uses the size just read, not the window's present one, so the size has to be
    // restored before the place.
    const QPoint center = FormCenterPoint(Form, size);
    place = {Ini.ReadNum(section, LeftKey, center.x()), Ini.ReadNum(section, TopKey, center.y())};
    bool onScreen = false;
    const QRect area = AvailableArea(Form, place, onScreen);
    // The centre replaces a place that lies on no screen, for example after a monitor was
    // unplugged; either one is then pushed inside the area.
    place = KeepInside(onScreen ? place : center, size, area);
  }
  // The maximised state is taken off before resize and move, so that these set the normal bounds,
  // and put back last. The user then returns to the restored bounds on leaving the maximised
  // state.
  if (sizeable && Form.isMaximized())
    Form.setWindowState(Form.windowState() & ~Qt::WindowMaximized);
  Form.resize(size);
  Form.move(place);
  if (sizeable && state == wsMaximized)
    Form.setWindowState((Form.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void RWFormPosV(TDIniFile& Ini, QWidget& Form, bool Save, TPosition Position) {
  // The bounds are set before the visibility, so a window shown here appears at its restored
  // place.
  RWFormPos(Ini, Form, Save, Position);
  const bool visible = Ini.RWBGF(Form.objectName(), VisibleKey, Form.isVisible(), true, Save);
  if (!Save)
    Form.setVisible(visible);
}

// Widths belong to the columns (their logical index), so they follow a column that is
// dragged elsewhere. The order is restored position by position: the column stored for
// position p is moved there, which rebuilds exactly the saved order.
void RWListView(TDIniFile& Ini, QTreeView& ListView, bool Save) {
  const QString section = ListView.objectName();
  QHeaderView& header = *ListView.header();
  const int count = header.count();
  for (int i = 0; i < count; ++i) {
    const int width = header.sectionSize(i);
    const int read = Ini.RWSGF(section, WidthKey + QString::number(i), width, width, Save);
    if (!Save && read != width)
      header.resizeSection(i, std::clamp(read, 0, MaxExtent));
  }
  if (!header.sectionsMovable())
    return;
  for (int position = 0; position < count; ++position) {
    // Asked anew in each round, because earlier moves shift the columns. With columns 0, 1, 2 and
    // a saved order 2, 0, 1, position 0 pulls column 2 to the front, after which positions 1 and 2
    // already match and nothing more moves.
    const int column = header.logicalIndex(position);
    const int read = Ini.RWSGF(section, IndexKey + QString::number(position), column, column, Save);
    if (!Save && read >= 0 && read < count && read != column)
      header.moveSection(header.visualIndex(read), position);
  }
}

void RWListBox(TDIniFile& Ini, QListWidget& ListBox, bool Save) {
  const QString section = ListBox.objectName();
  for (int i = 0; i < ListBox.count(); ++i) {
    QListWidgetItem& item = *ListBox.item(i);
    bool selected = item.isSelected();
    Ini.RWBool(section, IndexKey + QString::number(i), selected, Save);
    if (!Save)
      item.setSelected(selected);
  }
}

// A Qt action shows a check mark only when it is checkable.
void CheckSubItem(QAction& MenuItem, std::int32_t Index) {
  // An item without a sub-menu and the index -1, which RWMenuItem uses for "none checked", both
  // end here without effect.
  const QMenu* menu = MenuItem.menu();
  if (!menu || Index < 0 || Index >= menu->actions().size())
    return;
  QAction& item = *menu->actions().at(Index);
  item.setCheckable(true);
  // Other sub-items lose their check mark only if they share an exclusive action group with this
  // one.
  item.setChecked(true);
}

void RWBoolM(TDIniFile& Ini, const QString& Section, QAction& MenuItem, bool Save) {
  bool checked = MenuItem.isChecked();
  Ini.RWBool(Section, RemoveTrailingNumber(MenuItem.objectName()), checked, Save);
  // Saving leaves the menu item untouched, including whether it is checkable.
  if (Save)
    return;
  MenuItem.setCheckable(true);
  MenuItem.setChecked(checked);
}

void RWNumM(TDIniFile& Ini, const QString& Section, QAction& MenuItem, std::int32_t& Value,
            bool SubMenu, bool Save) {
  Ini.RWNum(Section, RemoveTrailingNumber(MenuItem.objectName()), Value, Save);
  if (!Save && SubMenu)
    CheckSubItem(MenuItem, Value);
}

void RWMenuItem(TDIniFile& Ini, const QString& Section, QAction& MenuItem, bool Save) {
  const QMenu* menu = MenuItem.menu();
  if (!menu) {
    RWBoolM(Ini, Section, MenuItem, Save);
    return;
  }
  const QList<QAction*> items = menu->actions();
  const auto checked = std::find_if(items.begin(), items.end(),
                                    [](const QAction* item) { return item->isChecked(); });
  // The position counts every action of the menu, separators included, as CheckSubItem does. With
  // the third action checked the index is 2; if several are checked, the first counts.
  auto index = static_cast<std::int32_t>(checked == items.end() ? -1 : checked - items.begin());
  RWNumM(Ini, Section, MenuItem, index, true, Save);
}

void RWComboBox(TDIniFile& Ini, const QString& Section, QComboBox& ComboBox, bool Save) {
  const QString key = ComponentKeyName(ComboBox.objectName());
  if (!ComboBox.isEditable()) {
    const int index =
        Ini.RWSGF(Section, key, ComboBox.currentIndex(), ComboBox.currentIndex(), Save);
    // -1 is accepted because it is the combo box's "no item selected".
    if (!Save && index >= -1 && index < ComboBox.count()) {
      // Signals stay blocked to the end of this scope, so a caller that keeps other state in step
      // with the selection must update it after reading.
      const QSignalBlocker detached(ComboBox);
      ComboBox.setCurrentIndex(index);
    }
    return;
  }
  const QString text =
      Ini.RWStringF(Section, key, ComboBox.currentText(), ComboBox.currentText(), Save);
  if (!Save) {
    const QSignalBlocker detached(ComboBox);
    ComboBox.setCurrentText(text);
  }
}

void RWEdit(TDIniFile& Ini, const QString& Section, QLineEdit& Edit, bool Save) {
  const QString text =
      Ini.RWStringF(Section, ComponentKeyName(Edit.objectName()), Edit.text(), Edit.text(), Save);
  if (!Save) {
    const QSignalBlocker detached(Edit);
    Edit.setText(text);
  }
}

void RWButton(TDIniFile& Ini, const QString& Section, QAbstractButton& Button, bool Save) {
  const bool down = Ini.RWBGF(Section, ComponentKeyName(Button.objectName()), Button.isChecked(),
                              Button.isChecked(), Save);
  // No signal blocker here, unlike the combo box and edit: a changed state emits toggled, and
  // connected slots run during reading.
  if (!Save)
    Button.setChecked(down);
}

void RWCheckBox(TDIniFile& Ini, const QString& Section, QCheckBox& CheckBox, bool Save) {
  // A partially checked box reports isChecked as true, so it is stored as checked.
  RWButton(Ini, Section, CheckBox, Save);
}

} // namespace tallyra
