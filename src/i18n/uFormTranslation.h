#pragma once

// The widget side of the dictionary: puts the texts of windows, controls and menus through
// Translate.
//
// Callers may rely on:
// - Nothing changes while there is no dictionary or English is chosen.
// - One call translates each text once, even where an object is reached twice (an action
//   owned by the window and shown in a menu, a dialog owned by another window).
// - Texts translated: tool tips of widgets; label texts, also of skinned labels; button and
//   check box texts; menu titles and action texts through every sub-menu; tab captions;
//   combo box items (the selected item stays selected, the text of an editable box stays);
//   the column captions of data grid views; the window title of a window other than
//   "fMain". Edits, memos and group boxes keep their texts.

#include <QList>

class QAction;
class QObject;
class QWidget;

namespace tallyra {

// Translates a window's title (unless it is named "fMain") and everything it holds.
void TranslateForm(QWidget* Form);
// Translates one object and everything it holds; a window goes through TranslateForm.
void TranslateComponent(QObject* Component);
// Translates the texts of menu items, recursively through their sub-menus.
void TranslateMenu(const QList<QAction*>& Items);

} // namespace tallyra
