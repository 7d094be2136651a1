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

// The Empty Files and Empty Dirs pages: their lists and deleting the selected entries.

namespace tallyra {

namespace {

// The block numbers of the lines that the selection touches, or the cursor's line.
std::vector<int> SelectedLines(const QPlainTextEdit& Memo) {
  const QTextCursor cursor = Memo.textCursor();
  const QTextDocument* document = Memo.document();
  const int first = document->findBlock(cursor.selectionStart()).blockNumber();
  const QTextBlock lastBlock = document->findBlock(cursor.selectionEnd());
  int last = lastBlock.blockNumber();
  // A selection dragged down to the start of a line does not take that line in.
  if (last > first && cursor.selectionEnd() == lastBlock.position())
    --last;
  std::vector<int> lines;
  for (int i = first; i <= last; ++i)
    lines.push_back(i);
  return lines;
}

} // namespace

void TfMain::BuildEmptyPage(QWidget* Page, TDLabel*& Count, TDMemo*& List, TDButton*& Enable,
                            const QString& Suffix) {
  Count = NewPanel(Page, QStringLiteral("PanelN") + Suffix, {4, 4, 80, 24});
  Enable = NewButton(Page, QStringLiteral("ButtonE") + Suffix, QStringLiteral("&Enable"),
                     {96, 4, 88, 24}, true, true);
  List = new TDMemo(Page);
  List->setObjectName(QStringLiteral("ListBox") + Suffix);
  List->setGeometry(0, 32, 799, 298);
  List->setReadOnly(true);
  List->setLineWrapMode(QPlainTextEdit::NoWrap);
  List->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  List->setTabChangesFocus(false);
  List->installEventFilter(this);
}

void TfMain::ListBoxEFKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !Shift.testFlag(Qt::ControlModifier)) {
    Key = 0;
    OpenRow(*ListBoxEF, ListBoxEF->textCursor().blockNumber());
    return;
  }
  if (Key != Qt::Key_Delete)
    return;
  Key = 0;
  DeleteListLines(*ListBoxEF, TScanMemo::ListBoxEF);
}

void TfMain::ListBoxEDKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !Shift.testFlag(Qt::ControlModifier)) {
    Key = 0;
    OpenRow(*ListBoxED, ListBoxED->textCursor().blockNumber());
    return;
  }
  if (Key != Qt::Key_Delete)
    return;
  Key = 0;
  DeleteListLines(*ListBoxED, TScanMemo::ListBoxED);
}

void TfMain::DeleteListLines(TDMemo& List, TScanMemo Memo) {
  if (FEngine->RunState != rsIdle || List.document()->isEmpty())
    return;
  const std::vector<int> lines = SelectedLines(List);
  const auto selected = [&lines](std::int32_t Index) {
    return std::binary_search(lines.begin(), lines.end(), Index);
  };
  try {
    const TDeleteOutcome outcome =
        Memo != TScanMemo::ListBoxEF           ? DeleteEmptyDirs(*FEngine, selected)
        : ReclaimBy() == TReclaimAction::Trash ? TrashEmptyFiles(*FEngine, selected)
                                               : DeleteEmptyFiles(*FEngine, selected);
    if (outcome.Deleted > 0)
      ResultsChanged();
  } catch (const std::exception& e) {
    ReportException(e, this);
  }
}

void TfMain::RefillList(TScanMemo Memo) {
  const bool files = Memo == TScanMemo::ListBoxEF;
  const TFileNames& names = files ? FEngine->EmptyFiles : FEngine->EmptyDirs;
  const std::int32_t count = files ? FEngine->EmptyFileCount : FEngine->EmptyDirCount;
  QStringList lines;
  for (std::int32_t i = 0; i < count; ++i)
    lines << ListLineText(names[static_cast<std::size_t>(i)]);
  (files ? ListBoxEF : ListBoxED)->setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace tallyra
