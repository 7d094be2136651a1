#pragma once

// The list of commands the program offers for file types (here one: its folder command) and
// the dialog "File Extensions" that shows whether each is registered and registers or
// unregisters them (app/uReg does the work).
//
// Callers may rely on: the dialog shows the real state each time it opens and after every
// action; "Register" and "Unregister" act on the selected rows only, "Register All" and
// "Unregister All" on every entry.

#include "controls/uDForm.h"

#include <QString>
#include <QStringList>

#include <vector>

class QAction;
class QMenu;

namespace tallyra {

class TDView;

struct TFileType {
  QString FileType;
  QString FileTypeCaption;
  QString Icon;
  bool Exists = false; // registered, as the last refresh found it
  QStringList MenuCaptions;
  QStringList OpenPrograms;
};

// The offered entries.
extern std::vector<TFileType> FileTypes;

void AddFileType(const QString& FileType, const QString& FileTypeCaption, const QString& Icon,
                 const QStringList& OpenPrograms, const QStringList& MenuCaptions);
// The program's own entry: "Folder", the product name as caption, the program with "%1".
void AddFolderCommand();
// Opens the dialog modally (created on first use).
void ShowFileExtensions();
// Empties the list and frees the dialog.
void FreeFileTypes();

class TfFileExt : public TDForm {
  Q_OBJECT
public:
  explicit TfFileExt(QWidget* Parent = nullptr);
  ~TfFileExt() override;

  TDView* DViewFileExtensions = nullptr;
  QMenu* PopupMenuFE = nullptr;
  QAction *Register1 = nullptr, *Unregister1 = nullptr, *RegisterAll1 = nullptr,
          *UnregisterAll1 = nullptr;

  // Every entry's Exists from the desktop, the caption with the counts, the view repainted.
  void RefreshState();
  // The popup menu's handler: Tag 0 register, 1 unregister (selected rows), 2 and 3 the same
  // for every entry.
  void MenuClick(int Tag);
  // Enables and checks Register and Unregister for the current row.
  void MenuPopup();

protected:
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override; // Esc closes
  void resizeEvent(QResizeEvent* Event) override;

private:
  void GetData(QString& Data, int Column, int Row);
  void RWOptions(bool Save);
};

extern TfFileExt* fFileExt;

} // namespace tallyra
