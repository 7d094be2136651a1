/*
 * Keeps a list of file type commands and shows it in a modal grid from which they are registered
 * and unregistered. Entries are appended to the shared FileTypes vector, and an entry's index
 * there is its data row in the view. ShowFileExtensions sizes the view to the list, has
 * RefreshState query each entry, then runs the dialog. The view pulls its cell texts through
 * GetData, and the popup menu acts through MenuClick, which ends in another RefreshState. Entries
 * must therefore be added before the dialog is shown.
 */
#include "app/uFileExt.h"

#include "app/uProjectInfo.h"
#include "app/uReg.h"
#include "controls/uDView.h"
#include "controls/uMenuSkin.h"
#include "i18n/uDictionary.h"
#include "i18n/uFormTranslation.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "text/uOutputFormat.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace tallyra {

std::vector<TFileType> FileTypes;
TfFileExt* fFileExt = nullptr;

namespace {

bool Act(TFileTypeAction Action, const TFileType& Type) {
  return FileTypeAction(Action, Type.FileType, Type.FileTypeCaption, Type.OpenPrograms,
                        Type.MenuCaptions, Type.Icon);
}

} // namespace

void AddFileType(const QString& FileType, const QString& FileTypeCaption, const QString& Icon,
                 const QStringList& OpenPrograms, const QStringList& MenuCaptions) {
  // The initializer follows the field order of TFileType, where MenuCaptions comes before
  // OpenPrograms, the reverse of the parameters. Both are string lists, so a swap would compile
  // unnoticed.
  FileTypes.push_back({FileType, FileTypeCaption, Icon, false, MenuCaptions, OpenPrograms});
}

void AddFolderCommand() {
  // The program path and the placeholder are quoted separately, so a path with blanks stays one
  // argument: /opt/my app/run gives "/opt/my app/run" "%1".
  AddFileType(QStringLiteral("Folder"), {}, {},
              {QLatin1Char('"') + PathToText(ProgramFileName) + QStringLiteral("\" \"%1\"")},
              {ProjectInfo(piProductName)});
}

void ShowFileExtensions() {
  if (fFileExt == nullptr)
    fFileExt = new TfFileExt;
  // The form is kept between calls while the list may have grown, so the row count is set on each
  // opening; RefreshState does not touch it.
  fFileExt->DViewFileExtensions->SetRowCount(static_cast<int>(FileTypes.size()));
  fFileExt->DViewFileExtensions->DataChanged();
  fFileExt->RefreshState();
  fFileExt->ExecModal();
}

void FreeFileTypes() {
  FileTypes.clear();
  delete fFileExt;
  fFileExt = nullptr;
}

TfFileExt::TfFileExt(QWidget* Parent) : TDForm(Parent) {
  setObjectName(QStringLiteral("fFileExt"));
  setWindowFlags(Qt::Dialog);
  SetBackground(baNone);
  SetCaption(QStringLiteral("File Extensions"));
  resize(440, 415);

  DViewFileExtensions = new TDView(this);
  DViewFileExtensions->setObjectName(QStringLiteral("DViewFileExtensions"));
  DViewFileExtensions->setGeometry(rect());
  DViewFileExtensions->AddColumns(
      {{QStringLiteral("Extension"),
        // Wide enough for "Folder" and for the caption with its sort mark in any language.
        std::max(DViewFileExtensions->CellWidth(QStringLiteral("Folder")),
                 DViewFileExtensions->CellWidth(Translate(QStringLiteral("Extension"))) + 12),
        taLeftJustify},
       {QStringLiteral("Description"), 128, taLeftJustify},
       {QStringLiteral("Icon"), 128, taLeftJustify},
       {QStringLiteral("Action Name"), 128, taLeftJustify},
       {QStringLiteral("Action Filename"), 128, taLeftJustify}});
  // Captions are translated in place after the columns are added; the width of the first one was
  // already measured on its translated text.
  for (TColumn& column : DViewFileExtensions->Columns())
    column.Caption = Translate(column.Caption);
  DViewFileExtensions->SetStretchLastColumn(true); // the whole command line in view
  DViewFileExtensions->SetOnGetData([this](TDView&, QString& Data, int Column, int Row,
                                           const QRect&) { GetData(Data, Column, Row); });

  PopupMenuFE = new QMenu(this);
  PopupMenuFE->setObjectName(QStringLiteral("PopupMenuFE"));
  const struct {
    QAction** Item;
    const char* Name;
    const char* Caption;
    int Tag;
  } items[] = {{&Register1, "Register1", "Register", 0},
               {&Unregister1, "Unregister1", "Unregister", 1},
               {&RegisterAll1, "RegisterAll1", "Register All", 2},
               {&UnregisterAll1, "UnregisterAll1", "Unregister All", 3}};
  for (const auto& item : items) {
    *item.Item = PopupMenuFE->addAction(QString::fromLatin1(item.Caption));
    (*item.Item)->setObjectName(QString::fromLatin1(item.Name));
    (*item.Item)->setData(item.Tag);
    // The tag is captured by value because items is gone once the constructor returns.
    connect(*item.Item, &QAction::triggered, this, [this, tag = item.Tag] { MenuClick(tag); });
  }
  Register1->setCheckable(true);
  Unregister1->setCheckable(true);
  SkinMenu(PopupMenuFE);
  connect(PopupMenuFE, &QMenu::aboutToShow, this, [this] { MenuPopup(); });
  DViewFileExtensions->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DViewFileExtensions, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenuFE->popup(DViewFileExtensions->mapToGlobal(At)); });

  // Reads the stored layout only now, when the view has its columns and the default size is set,
  // so that stored values can replace the defaults.
  RWOptions(false);
  TranslateForm(this);
}

TfFileExt::~TfFileExt() {
  // Clears the shared pointer only if it refers to this instance, so destroying another form
  // leaves it intact.
  if (fFileExt == this)
    fFileExt = nullptr;
}

void TfFileExt::RWOptions(bool Save) {
  if (MainIni == nullptr)
    return;
  RWFormPos(*MainIni, *this, Save);
  DViewFileExtensions->Serialize(*MainIni, Save);
}

void TfFileExt::closeEvent(QCloseEvent* Event) {
  RWOptions(true);
  TDForm::closeEvent(Event);
}

void TfFileExt::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    // Going through close() leads to closeEvent, so leaving with Escape saves the layout too.
    close();
    return;
  }
  TDForm::keyPressEvent(Event);
}

void TfFileExt::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  DViewFileExtensions->setGeometry(rect());
}

void TfFileExt::RefreshState() {
  int registered = 0;
  for (TFileType& type : FileTypes) {
    // Exists is a cached answer that GetData and MenuPopup read, so it has to be renewed after
    // every change.
    type.Exists = Act(ftQuery, type);
    registered += type.Exists ? 1 : 0;
  }
  SetCaption(Translate(QStringLiteral("File Extensions")) + QLatin1Char(' ') +
             NumToText(registered, ofDisplay) + QStringLiteral(" / ") +
             NumToText(static_cast<std::int32_t>(FileTypes.size()), ofDisplay));
  DViewFileExtensions->Invalidate();
}

void TfFileExt::MenuClick(int Tag) {
  // The tag holds two choices: even registers and odd unregisters, while 2 and above means all
  // entries. Tag 3 thus unregisters everything, and tag 0 registers the selected rows.
  const TFileTypeAction action = Tag % 2 == 0 ? ftRegister : ftUnregister;
  const bool all = Tag >= 2;
  const std::vector<std::uint8_t>& selected = DViewFileExtensions->SelectedRows();
  // The selection flags are indexed by data row, like FileTypes, and need no mapping through
  // RowOrder. The size check covers a flag list shorter than the entry list.
  for (std::size_t i = 0; i < FileTypes.size(); ++i)
    if (all || (i < selected.size() && selected[i] != 0))
      (void)Act(action, FileTypes[i]);
  // The results of the single actions are dropped; this new query shows what actually took effect.
  RefreshState();
}

void TfFileExt::MenuPopup() {
  const int position = DViewFileExtensions->ActualRow();
  const bool current = position >= 0 && position < DViewFileExtensions->FilteredRowCount();
  Register1->setEnabled(current);
  Unregister1->setEnabled(current);
  bool exists = false;
  if (current) {
    // ActualRow is a position on screen, which sorting or filtering can separate from the data
    // row. If RowOrder holds 2 at position 0, the first visible line stands for FileTypes[2].
    const auto row = static_cast<std::size_t>(
        DViewFileExtensions->RowOrder()[static_cast<std::size_t>(position)]);
    exists = row < FileTypes.size() && FileTypes[row].Exists;
  }
  // Clicking a checkable action toggles its mark, so both marks are set afresh each time the menu
  // opens. Without a current row neither is checked.
  Register1->setChecked(current && exists);
  Unregister1->setChecked(current && !exists);
}

void TfFileExt::GetData(QString& Data, int Column, int Row) {
  if (Row < 0 || Row >= static_cast<int>(FileTypes.size()))
    return;
  const TFileType& type = FileTypes[static_cast<std::size_t>(Row)];
  if (QPainter* canvas = DViewFileExtensions->Canvas()) {
    QFont font = canvas->font();
    // Set for each cell, not just for unregistered entries, because the font stays on the canvas
    // and a strikeout from column 0 would carry over into the next cells.
    font.setStrikeOut(Column == 0 && !type.Exists);
    canvas->setFont(font);
  }
  switch (Column) {
  case 0:
    Data = type.FileType;
    break;
  case 1:
    Data = type.FileTypeCaption;
    break;
  case 2:
    Data = type.Icon;
    break;
  case 3:
    // Only the first caption and the first command are shown; value(0) yields an empty string when
    // the list is empty.
    Data = type.MenuCaptions.value(0);
    break;
  default:
    Data = type.OpenPrograms.value(0);
    break;
  }
}

} // namespace tallyra
