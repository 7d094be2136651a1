#pragma once

// The settings of windows and controls in the options file: form bounds and state, column
// widths and order, list selections, menu check marks and the values of combo boxes, edits,
// buttons and check boxes. Each member reads (Save false) or writes (Save true) through the
// TDIniFile it is given, so one routine per window describes its settings for both
// directions.
//
// Callers may rely on: values read from a hand-edited file never put a control outside its
// range (an index beyond the items, a column that does not exist, a window off every
// screen); combo boxes and edits emit no change signal while a value read is set.

#include "storage/uDIniFile.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTreeView;
class QWidget;

namespace tallyra {

enum TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
inline constexpr const char* WindowStateNames[] = {"wsNormal", "wsMinimized", "wsMaximized"};
inline constexpr TEnumInfo WindowStateInfo{"TWindowState", WindowStateNames};

// Where a window opens; it decides which of its bounds are stored. Qt windows open where
// they were placed, which is poDesigned.
enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

// The top-left corner that centres a window of Size over the program's main window while it
// is shown (so that one dialog after another opens at the same place, whichever window was
// active last), else over the active window, else on the available area of its screen;
// halves rounded toward zero.
[[nodiscard]] QPoint FormCenterPoint(const QWidget& Form, const QSize& Size);

// Section: the window's object name. A sizeable window (its minimum and maximum sizes
// differ) stores "WindowState" (a minimised one as wsNormal). Unless a maximised window is
// saved, "Width" and "Height" (sizeable windows not opened at a default size) and "Left" and
// "Top" (poDesigned and poDefaultSizeOnly; read with the centred place as default). A window
// read to a place on no screen is centred; one that sticks out of its screen is moved in.
void RWFormPos(TDIniFile& Ini, QWidget& Form, bool Save, TPosition Position = poDesigned);
// RWFormPos, then "Visible" (default true).
void RWFormPosV(TDIniFile& Ini, QWidget& Form, bool Save, TPosition Position = poDesigned);

// Section: the view's object name. "Width<i>" per column i; when the columns can be dragged,
// also "Index<p>": the column shown at position p.
void RWListView(TDIniFile& Ini, QTreeView& ListView, bool Save);
// Section: the list's object name. "Index<i>": whether item i is selected.
void RWListBox(TDIniFile& Ini, QListWidget& ListBox, bool Save);

// Menu items store under RemoveTrailingNumber of their object name. RWBoolM: the item's
// check mark.
void RWBoolM(TDIniFile& Ini, const QString& Section, QAction& MenuItem, bool Save);
// A number; with SubMenu, reading checks the sub-item of that index when it exists.
void RWNumM(TDIniFile& Ini, const QString& Section, QAction& MenuItem, std::int32_t& Value,
            bool SubMenu, bool Save);
// An enumeration under its own key (RWEnum); reading checks the sub-item of that index.
template <class E>
requires std::is_enum_v<E>
void RWEnumM(TDIniFile& Ini, const QString& Section, QAction& MenuItem, const TEnumInfo& Info,
             E& Value, bool Save);
// An item with a sub-menu: the index of its checked sub-item (-1 for none), through RWNumM;
// any other item: its check mark, through RWBoolM.
void RWMenuItem(TDIniFile& Ini, const QString& Section, QAction& MenuItem, bool Save);
// Checks the sub-item of that index of the item's sub-menu, when it exists.
void CheckSubItem(QAction& MenuItem, std::int32_t Index);

// Controls store under ComponentKeyName of their object name. A combo box that only offers
// its items stores the current index, an editable one its text.
void RWComboBox(TDIniFile& Ini, const QString& Section, QComboBox& ComboBox, bool Save);
void RWEdit(TDIniFile& Ini, const QString& Section, QLineEdit& Edit, bool Save);
// The button's checked (pressed) state.
void RWButton(TDIniFile& Ini, const QString& Section, QAbstractButton& Button, bool Save);
void RWCheckBox(TDIniFile& Ini, const QString& Section, QCheckBox& CheckBox, bool Save);

template <class E>
requires std::is_enum_v<E>
void RWEnumM(TDIniFile& Ini, const QString& Section, QAction& MenuItem, const TEnumInfo& Info,
             E& Value, bool Save) {
  Ini.RWEnum(Section, Info, Value, Save);
  if (!Save)
    CheckSubItem(MenuItem, static_cast<std::int32_t>(Value));
}

} // namespace tallyra
