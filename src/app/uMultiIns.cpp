#include "app/uMultiIns.h"

#include "app/uProjectInfo.h"
#include "cmdline/uParams.h"
#include "log/uLog.h"
#include "log/uMsg.h"
#include "platform/uInstanceChannel.h"
#include "storage/uFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

namespace tallyra {

namespace {

std::unique_ptr<TInstanceChannel> Channel;

std::function<void()>& ActivateHook() {
  static std::function<void()> hook;
  return hook;
}

// Command lines that arrived before the program was ready to read them.
std::vector<QStringList>& Pending() {
  static std::vector<QStringList> pending;
  return pending;
}

void ReadArrived(const QStringList& Arguments) {
  if (ActivateHook())
    ActivateHook()();
  ReadCommandArguments(Arguments);
}

void CommandLineArrived(const QStringList& Arguments) {
  if (Arguments.isEmpty())
    return;
  MainLogAdd(QStringLiteral("Command line of another start: ") + Arguments.join(QLatin1Char(' ')),
             mlDebug);
  // Until the main window exists (the activation hook is its sign) its parameters, "--file"
  // among them, are not registered yet: a later start during the splash or a start-up
  // question would lose its paths.
  if (!ActivateHook()) {
    Pending().push_back(Arguments);
    return;
  }
  ReadArrived(Arguments);
}

} // namespace

QString InstanceName(const std::string& ProgramFile) {
  QString name = PathToText(LongPathName(ProgramFile));
  name.remove(QLatin1Char('/'));
  return name;
}

QString InstanceSocketName(const QString& Name, QString& ErrorText) {
  QString folder;
  ErrorText.clear();
  static_cast<void>(
      TInstanceChannel::PrivateFolder(ProjectInfo(piInternalName).toLower(), folder, ErrorText));
  // A hash keeps the name short enough for a socket address and free of odd characters.
  const QByteArray hash =
      QCryptographicHash::hash(Name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return folder + ProjectInfo(piInternalName) + QLatin1Char('-') + QString::fromLatin1(hash) +
         QStringLiteral(".sock");
}

QStringList AbsoluteArguments(const QStringList& Arguments, const QString& Folder) {
  QStringList result = Arguments;
  const QDir folder(Folder);
  for (qsizetype i = 1; i < result.size(); ++i) {
    const QString& argument = result.at(i);
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')) ||
        QDir::isAbsolutePath(argument))
      continue;
    // Arguments are in the path list's edit form ("\xHH" for bytes that are not UTF-8).
    const std::string path =
        QFile::encodeName(folder.absolutePath()).toStdString() + "/" + EditTextToPath(argument);
    if (FileExistsExpanded(path) || FolderExistsExpanded(path))
      result[i] = QDir::cleanPath(PathToEditText(path));
  }
  return result;
}

bool InitInstance(const QStringList& Arguments) {
  if (ProgramFileName.empty())
    InitPaths();
  QString error;
  const QString socketName = InstanceSocketName(InstanceName(ProgramFileName), error);
  if (!error.isEmpty()) {
    // Without a private folder the command line would go to, or come from, whoever made the
    // socket: this copy runs alone.
    Error(QStringLiteral("Single instance channel %1 cannot be opened: %2"), {socketName, error});
    return true;
  }
  QStringList arguments = Arguments;
  if (arguments.isEmpty())
    arguments = QCoreApplication::arguments();
  if (TInstanceChannel::Send(socketName, AbsoluteArguments(arguments, QDir::currentPath())))
    return false;
  Channel = std::make_unique<TInstanceChannel>();
  Channel->SetLog([](const QString& Line) { MainLogAdd(Line, mlWarning); });
  if (!Channel->Listen(socketName, CommandLineArrived, error)) {
    Channel.reset();
    Error(QStringLiteral("Single instance channel %1 cannot be opened: %2"), {socketName, error});
  }
  return true;
}

void FinalizeInstance() {
  Channel.reset();
}

void SetInstanceActivateHook(std::function<void()> Hook) {
  ActivateHook() = std::move(Hook);
  if (!ActivateHook() || Pending().empty())
    return;
  // Read from the event loop, after the program's own command line.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        std::vector<QStringList> pending;
        pending.swap(Pending());
        for (const QStringList& arguments : pending)
          ReadArrived(arguments);
      },
      Qt::QueuedConnection);
}

} // namespace tallyra
