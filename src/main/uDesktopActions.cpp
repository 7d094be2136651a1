/*
 * Passes folder picking and file showing to a replacement function if one is set, otherwise to the
 * built-in way. Picking then uses Qt's dialog and showing sends a D-Bus call whose reply is
 * handled later, from the event loop. Without a session bus, or when the reply is an error, the
 * containing folder is opened instead.
 */
#include "main/uDesktopActions.h"

#include "app/uShellOpen.h"
#include "storage/uFiles.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileDialog>
#include <QUrl>

namespace tallyra {

namespace {

TFolderPicker& FolderPicker() {
  static TFolderPicker picker;
  return picker;
}

TFolderShower& FolderShower() {
  static TFolderShower shower;
  return shower;
}

// A file manager that does not answer within this time is taken as absent.
constexpr int ShowItemsTimeoutMs = 5000;

void OpenFolderOf(const std::string& Path) {
  std::string folder = ExtractFilePath(Path);
  if (folder.empty())
    folder = Path;
  ShellOpen(QString::fromStdString(folder), QString(), false);
}

} // namespace

QString PickFolder(QWidget* Parent, const QString& Start) {
  if (FolderPicker())
    return FolderPicker()(Parent, Start);
  // Qt's own dialog: it looks the same on every desktop and needs no portal.
  return QFileDialog::getExistingDirectory(
      Parent, QString(), Start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

void SetFolderPicker(TFolderPicker Picker) {
  FolderPicker() = std::move(Picker);
}

QString FileUri(const std::string& Path) {
  const QByteArray encoded =
      QByteArray::fromStdString(Path).toPercentEncoding(QByteArrayLiteral("/"));
  return QStringLiteral("file://") + QString::fromLatin1(encoded);
}

void ShowInFolder(const std::string& Path) {
  if (FolderShower()) {
    FolderShower()(Path);
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    OpenFolderOf(Path);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{FileUri(Path)} << QString();
  // The function returns before the reply comes, so the watcher lives on the heap with the
  // application as its parent.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ShowItemsTimeoutMs),
                                              QCoreApplication::instance());
  // Path is captured by value because the caller's string may be gone by then. A timeout also
  // arrives as an error. The watcher is still emitting its signal here, hence deleteLater instead
  // of delete.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [Path](QDBusPendingCallWatcher* Call) {
                     if (Call->isError())
                       OpenFolderOf(Path);
                     Call->deleteLater();
                   });
}

void SetFolderShower(TFolderShower Shower) {
  FolderShower() = std::move(Shower);
}

} // namespace tallyra
