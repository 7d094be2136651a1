/*
 * Lists the bad names beside their proposed names and drives the guided rename. Start stores the
 * marked rows and hands control to RunRename, passing the form itself along; the click handlers of
 * the other four rename buttons rename nothing, they just write a new RunState. WaitAndServe pumps
 * the Qt event queue, so such clicks can arrive while an outer call is still on the stack. For the
 * same reason Start begins with a test for rsIdle: a second press during a run must not begin
 * another one.
 */
#include "app/fAbout.h"
#include "app/uCommon.h"
#include "app/uFileExt.h"
#include "app/uGlobalOptions.h"
#include "app/uShellOpen.h"
#include "cmdline/uParams.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "fileops/uReclaim.h"
#include "i18n/uDictionary.h"
#include "log/uMsg.h"
#include "main/uFolderReport.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "main/uReclaimOptions.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "text/uOutputFormat.h"
#include "treemap/uTreeMap.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <sys/stat.h>
#include <utility>

// The Names page: the bad names with their proposed names and the guided rename.

namespace tallyra {

// Creates the controls at fixed design positions and wires the five rename buttons. The list ends
// at y = 32 + 232 = 264, and the two edit rows follow at 270 and 300.
void TfMain::BuildNamesPage() {
  QWidget* page = TabSheetAccess;
  ButtonAccess = NewButton(page, QStringLiteral("ButtonAccess"), QStringLiteral("&Access"),
                           {4, 4, 88, 24}, true, true);
  ButtonRead = NewButton(page, QStringLiteral("ButtonRead"), QStringLiteral("&|- &Read"),
                         {96, 4, 88, 24}, true, true);
  ButtonDOSNames = NewButton(page, QStringLiteral("ButtonDOSNames"), QStringLiteral("&DOS"),
                             {196, 4, 88, 24}, true, false);
  ButtonIllegal = NewButton(page, QStringLiteral("ButtonIllegal"), QStringLiteral("&Illegal chars"),
                            {288, 4, 112, 24}, true, false);
  DViewBadNames = new TResultView(page);
  DViewBadNames->setObjectName(QStringLiteral("DViewBadNames"));
  DViewBadNames->SetFrameCurrentAlways(true); // the row the guided rename asks about
  DViewBadNames->setGeometry(0, 32, 799, 232);
  // The view stores no text of its own here: each cell is computed when it is asked for, so the
  // proposed name is worked out again on every request. Row indexes BadNames without a range
  // check, so the view's row count must not exceed the size of that list.
  DViewBadNames->SetOnGetData([this](TDView&, QString& Data, int Column, int Row, const QRect&) {
    const std::string& name = FEngine->BadNames[static_cast<std::size_t>(Row)];
    Data = PathToEditText(Column == 0 ? name : FEngine->ProposeName(name));
  });
  FLabelOldName = NewText(page, QStringLiteral("Old Name"), {4, 270, 70, 24});
  EditOldName = new TDEdit(page);
  EditOldName->setObjectName(QStringLiteral("EditOldName"));
  // Read-only because it shows the name being replaced; the new name below stays editable, and
  // NewNameText reads back what the user made of it.
  EditOldName->setReadOnly(true);
  EditOldName->setGeometry(76, 270, 300, 24);
  FLabelNewName = NewText(page, QStringLiteral("New Name"), {4, 300, 70, 24});
  EditNewName = new TDEdit(page);
  EditNewName->setObjectName(QStringLiteral("EditNewName"));
  EditNewName->setGeometry(76, 300, 300, 24);
  ButtonStartRename = NewButton(page, QStringLiteral("ButtonStartRename"),
                                QStringLiteral("&Start..."), {388, 270, 96, 24});
  ButtonSkipAll = NewButton(page, QStringLiteral("ButtonSkipAll"), QStringLiteral("&Skip All"),
                            {488, 270, 96, 24});
  ButtonRenameAll = NewButton(page, QStringLiteral("ButtonRenameAll"),
                              QStringLiteral("&Rename All"), {588, 270, 96, 24});
  ButtonSkip =
      NewButton(page, QStringLiteral("ButtonSkip"), QStringLiteral("&Skip"), {488, 300, 96, 24});
  ButtonRename = NewButton(page, QStringLiteral("ButtonRename"), QStringLiteral("&Rename"),
                           {588, 300, 96, 24});
  ButtonStartRename->SetOnClick([this](TDButton&) { ButtonStartRenameClick(); });
  ButtonSkipAll->SetOnClick([this](TDButton&) { ButtonSkipAllClick(); });
  ButtonRenameAll->SetOnClick([this](TDButton&) { ButtonRenameAllClick(); });
  ButtonSkip->SetOnClick([this](TDButton&) { ButtonSkipClick(); });
  ButtonRename->SetOnClick([this](TDButton&) { ButtonRenameClick(); });
}

// Runs the whole rename inside this one click. The stored selection is a snapshot, so marking
// other rows while events are served does not change what BadNameSelected answers.
void TfMain::ButtonStartRenameClick() {
  if (FEngine->RunState != rsIdle)
    return;
  // The rows shown and marked when Start was pressed; a row hidden by the filter is never
  // renamed.
  FRenameSelection = DViewBadNames->ShownSelection();
  // Stays 0 when RunRename throws, since the assignment is then not reached; the handler below
  // sets it for that case.
  std::int32_t renamed = 0;
  try {
    renamed = RunRename(*FEngine, *this);
  } catch (const std::exception& e) {
    // Set back before the buttons are updated and the error is shown; with any other state left
    // behind, the test at the top would refuse the next Start.
    FEngine->RunState = rsIdle;
    InitButtons();
    ReportException(e, this);
    renamed = 1; // whatever was renamed before the error has left the lists
  }
  if (renamed > 0)
    ResultsChanged();
}

void TfMain::ButtonRenameClick() {
  FEngine->RunState = rsRenameOne;
}

void TfMain::ButtonRenameAllClick() {
  FEngine->RunState = rsRenameAll;
}

void TfMain::ButtonSkipClick() {
  FEngine->RunState = rsRenameSkip;
}

void TfMain::ButtonSkipAllClick() {
  FEngine->RunState = rsRenameStop;
}

// Answers from the snapshot taken by Start, not from the live view. An index that is negative or
// past the end counts as not selected, so an empty snapshot selects nothing.
bool TfMain::BadNameSelected(std::int32_t Index) const {
  const std::vector<std::uint8_t>& selected = FRenameSelection;
  return Index >= 0 && static_cast<std::size_t>(Index) < selected.size() &&
         selected[static_cast<std::size_t>(Index)] != 0;
}

// Makes the row current, then scrolls to it; the order matters because ShowActualCell works on
// whatever row is current.
void TfMain::MarkBadName(std::int32_t Index) {
  DViewBadNames->SetActualRow(Index);
  DViewBadNames->ShowActualCell();
}

void TfMain::ShowNames(const QString& OldName, const QString& NewName) {
  EditOldName->setText(OldName);
  EditNewName->setText(NewName);
}

QString TfMain::NewNameText() const {
  return EditNewName->text();
}

// Sleeps on the calling thread first and then handles what has queued up, so a click may wait up
// to Ms milliseconds before its handler runs. Handlers run nested inside this call and may change
// RunState before it returns.
void TfMain::WaitAndServe(std::uint32_t Ms) {
  QThread::msleep(Ms);
  QCoreApplication::processEvents();
}

} // namespace tallyra
