/*
 * Answers a scan's questions from the parsed options and draws its progress as a single line on
 * standard error that is overwritten in place. SetEditText remembers the current folder,
 * ServeEvents redraws at a limited rate, and InitButtons erases the line. The options are held by
 * reference and must outlive the view; nothing is drawn until SetModel has supplied the counters.
 */
#include "cli/uTerminalView.h"

#include "scan/uScanReport.h"

#include <cstdio>

namespace tallyra {

namespace {

constexpr qint64 ProgressIntervalMs = 100;
// Counted in QString characters, not terminal columns.
constexpr qsizetype ProgressWidth = 100;

} // namespace

TTerminalView::TTerminalView(const TScanOptions& Options, bool ShowProgress)
    : FOptions(Options), FShowProgress(ShowProgress) {
  FLastShown.start();
}

bool TTerminalView::ToggleDown(TScanToggle Toggle) const {
  const TScanFlags& f = FOptions.Flags;
  switch (Toggle) {
  case stSubDirs:
    return f.SubDirs;
  case stSameFiles:
    return f.SameFiles;
  case stDateTime:
    return f.DateTime;
  case stEmptyFiles:
    return f.EmptyFiles;
  case stEmptyDirs:
    return f.EmptyDirs;
  case stSortDirs:
    return f.SortDirs;
  case stAccess:
    return f.Access;
  case stRead:
    return f.Read;
  case stDOSNames:
    return f.DOSNames;
  case stIlleagalNames:
    return f.IlleagalNames;
  case stStaticCluster:
    return FOptions.StaticCluster;
  }
  return false;
}

QString TTerminalView::StaticClusterText() const {
  return FOptions.StaticClusterText;
}

TFileNames TTerminalView::SearchPathLines() const {
  return FOptions.Paths;
}

QStringList TTerminalView::TypeMaskLines() const {
  return FOptions.Mask;
}

QString TTerminalView::PathText(const std::string& Path) const {
  return EscapePathText(Path);
}

void TTerminalView::SetEditText(TScanEdit Edit, const QString& Text) {
  if (Edit == TScanEdit::EditSD)
    FCurrentFolder = Text;
}

void TTerminalView::ServeEvents() {
  ShowProgress(false);
}

void TTerminalView::InitButtons() {
  // Without a drawn line nothing is written, so redirected output gets no escape codes.
  if (FLineShown) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    FLineShown = false;
  }
}

void TTerminalView::ShowProgress(bool Force) {
  // Force skips only the time limit, not the other two conditions.
  if (!FShowProgress || !FModel || (!Force && FLastShown.elapsed() < ProgressIntervalMs))
    return;
  FLastShown.restart();
  // The folder is filled in last, so a "%1" in its name is not taken for a place marker.
  QString line = QStringLiteral("%1 folders, %2 files, %3 copies  %4")
                     .arg(FModel->FolderCount)
                     .arg(FModel->FileCount)
                     .arg(FModel->SameFileTotal)
                     .arg(FCurrentFolder);
  if (line.size() > ProgressWidth)
    line = line.left(ProgressWidth - 1) + QChar(0x2026);
  std::fprintf(stderr, "\r\033[K%s", qUtf8Printable(line));
  std::fflush(stderr);
  FLineShown = true;
}

} // namespace tallyra
