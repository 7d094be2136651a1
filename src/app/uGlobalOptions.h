#pragma once

// The global options dialog and what a change of each global option does at once: the
// splash shown or closed, every window repainted in the new background, the desktop items
// created or removed through the desktop integration.
//
// Callers may rely on: GlobalOptionChanged never fakes success; a desktop option whose item
// cannot be made or removed is set back to what the desktop shows, and the user is told why
// (unless there is no place for it at all, such as without a home folder).

#include "app/uCommonMenu.h"

#include <QString>

#include <functional>

namespace tallyra {

// Opens the dialog over the nine global options, with GlobalOptionChanged as its handler.
// True when OK closed it.
bool ShowGlobalOptions();
void GlobalOptionChanged(int OptionIndex);

// Stands in for the desktop integration (app/uDesktop) when set: make (On) or remove the item
// of one of the four desktop options; false with a reason when it could not. Tests set it;
// an empty hook restores the real integration.
using TDesktopItemHook = std::function<bool(TGlobalOption Option, bool On, QString& Reason)>;
void SetDesktopItemHook(TDesktopItemHook Hook);

// Repaints every window in the background the global options now give.
void RepaintAllForms();

} // namespace tallyra
