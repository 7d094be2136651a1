#pragma once

// The main window for a screen reader and for the keyboard alone: the interfaces of the
// program's own controls installed, a name for every control that shows none beside it
// (the grids and lists are named after their page, an edit after the label left of it on
// its line), the result grids reachable with Tab, and the focus order of every page
// following its layout, line by line from the top and left to right on a line.

namespace tallyra {

class TfMain;

// Called once, when the window's controls exist.
void MakeMainWindowAccessible(TfMain& Window);

} // namespace tallyra
