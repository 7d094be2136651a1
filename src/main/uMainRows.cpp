#include "app/uShellOpen.h"
#include "controls/uDMemo.h"
#include "i18n/uDictionary.h"
#include "main/uDesktopActions.h"
#include "main/uMain.h"
#include "main/uMainViews.h"
#include "storage/uFiles.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

// What the user can do with a row of a result list: open the file it names, show it in the
// file manager and copy its path (the row menu, Enter and a double-click).

namespace tallyra {

namespace {

// A Logs line names its file after " - " (errors, folders not entered) or after "Creating
// checksum " (the comparison trace); other lines name none.
std::string PathInLogLine(const QString& Line) {
  static const QString checksum = QStringLiteral("Creating checksum /");
  qsizetype at = -1;
  if (Line.startsWith(checksum))
    at = checksum.size() - 1;
  else if (const qsizetype dash = Line.indexOf(QStringLiteral(" - /")); dash >= 0)
    at = dash + 3;
  // The line writes a path as the path list does: the bytes come back whole.
  return at < 0 ? std::string() : EditTextToPath(Line.mid(at));
}

} // namespace

std::string TfMain::RowPath(const QObject& List, int Row) const {
  if (Row < 0)
    return {};
  const auto index = static_cast<std::size_t>(Row);
  if (&List == DViewS)
    return Row < FEngine->SameRows.Count() ? FEngine->SameRows[Row].FileName : std::string();
  if (&List == DViewBadNames)
    return Row < FEngine->BadNameCount ? FEngine->BadNames[index] : std::string();
  if (&List == DViewLogs)
    return Row < FEngine->LogCount ? PathInLogLine(FEngine->Logs[index]) : std::string();
  if (&List == ListBoxEF)
    return Row < FEngine->EmptyFileCount ? FEngine->EmptyFiles[index] : std::string();
  if (&List == ListBoxED)
    return Row < FEngine->EmptyDirCount ? FEngine->EmptyDirs[index] : std::string();
  return {};
}

void TfMain::CopyPath(const std::string& Path) {
  QGuiApplication::clipboard()->setText(IsValidUtf8(Path) ? QString::fromStdString(Path)
                                                          : PathToEditText(Path));
}

void TfMain::OpenRow(const QObject& List, int Row) {
  const std::string path = RowPath(List, Row);
  if (!path.empty())
    ShellOpen(QString::fromStdString(path), QString(), false);
}

void TfMain::RowMenu(QObject& List, int Row, const QPoint& At) {
  const std::string path = RowPath(List, Row);
  if (path.empty())
    return;
  PopupMenuRow->clear();
  QAction* open = PopupMenuRow->addAction(Translate(QStringLiteral("Open")), this,
                                          [this, &List, Row] { OpenRow(List, Row); });
  PopupMenuRow->setDefaultAction(open);
  PopupMenuRow->addAction(Translate(QStringLiteral("Open Containing Folder")), this,
                          [path] { ShowInFolder(path); });
  PopupMenuRow->addSeparator();
  PopupMenuRow->addAction(Translate(QStringLiteral("Copy Path")), this, [path] { CopyPath(path); });
  if (&List == DViewS && FEngine->RunState == rsIdle) {
    PopupMenuRow->addSeparator();
    QAction* select = PopupMenuRow->addAction(Translate(QStringLiteral("Select This Copy")), this,
                                              [this, Row](bool Checked) {
                                                SetSameTicked(Row, Checked);
                                                SameTicksChanged();
                                              });
    select->setCheckable(true);
    select->setChecked(SameTicked(Row));
    PopupMenuRow->addAction(Translate(QStringLiteral("Keep This Copy")), this,
                            [this, Row] { KeepThisCopy(Row); });
  }
  PopupMenuRow->popup(At);
}

void TfMain::BuildRowActions() {
  PopupMenuRow = new QMenu(this);
  PopupMenuRow->setObjectName(QStringLiteral("PopupMenuRow"));
  for (TResultView* view : {DViewS, DViewBadNames, DViewLogs, ListBoxEF, ListBoxED}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& At) {
      // The row under the mouse becomes the current one; a selection that holds it stays.
      if (view->HitTest(At.x(), At.y()) != vaRow)
        return;
      const int position = view->HitRow();
      const int row = view->RowOrder()[static_cast<std::size_t>(position)];
      if (view->SelectedRows()[static_cast<std::size_t>(row)] == 0)
        view->ClickCell(view->ActualColumn(), position, Qt::NoModifier);
      RowMenu(*view, row, view->mapToGlobal(At));
    });
    view->SetOnDblClick([this](TDView& Sender) {
      if (Sender.Where() == vaRow)
        OpenRow(Sender, Sender.ActualRow());
    });
  }
}

} // namespace tallyra
