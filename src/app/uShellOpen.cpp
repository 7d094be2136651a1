/*
 * Hands a document to a replaceable opener on a thread of its own and loops there until it opens
 * or the user gives up. The question runs on the main thread while the worker waits for the
 * answer. OpenerLock guards the replaceable function, and the atomic Running counts requests from
 * start to clean-up.
 */
#include "app/uShellOpen.h"

#include "log/uLog.h"
#include "log/uMsg.h"
#include "platform/uOpenDocument.h"
#include "storage/uFiles.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

namespace tallyra {

namespace {

std::mutex OpenerLock;
TDocumentOpener& Opener() {
  static TDocumentOpener opener;
  return opener;
}

std::atomic<int> Running{0};

bool CallOpener(const QString& FileName, const QString& Params, QString& ErrorText) {
  // The function is copied under the lock and called outside it, so a slow opener does not hold up
  // SetDocumentOpener.
  TDocumentOpener opener;
  {
    const std::lock_guard lock(OpenerLock);
    opener = Opener();
  }
  return opener ? opener(FileName, Params, ErrorText) : OpenDocument(FileName, Params, ErrorText);
}

// Runs Question on the main thread and waits for its answer.
bool AskOnMainThread(const std::function<bool()>& Question) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the current thread would deadlock, so the main thread asks directly.
  if (app == nullptr || QThread::currentThread() == app->thread())
    return Question();
  bool answer = false;
  QMetaObject::invokeMethod(
      app, [&] { answer = Question(); }, Qt::BlockingQueuedConnection);
  return answer;
}

} // namespace

void SetDocumentOpener(TDocumentOpener NewOpener) {
  const std::lock_guard lock(OpenerLock);
  Opener() = std::move(NewOpener);
}

int ShellOpenRunning() {
  return Running.load();
}

void ShellOpen(const QString& FileName, const QString& Params, bool ExpandNames) {
  MainLogAdd(QStringLiteral("ShellExecute ") + FileName + QLatin1Char(' ') + Params, mlDebug);
  const QString target =
      ExpandNames ? QString::fromStdString(ExpandEnvNames(FileName.toStdString())) : FileName;
  ++Running;
  QThread* thread = QThread::create([FileName, target, Params] {
    bool again = true;
    while (again) {
      QString error;
      if (CallOpener(target, Params, error))
        break;
      again = AskOnMainThread([&] { return IOErrorMessageRetry(FileName, error); });
    }
  });
  // The thread object lives in the caller's thread, so this runs in that thread's event loop, and
  // Running stays up until then.
  QObject::connect(thread, &QThread::finished, thread, [thread] {
    --Running;
    thread->deleteLater();
  });
  thread->start();
}

} // namespace tallyra
