/*
 * Connects Qt's application state signal to the watch list's check.
 */
#include "storage/uWatchActivation.h"

#include "storage/uWatch.h"

#include <QGuiApplication>

namespace tallyra {

void InstallWatchActivation() {
  SetWatchActivationHook([] {
    // The cast gives null without an application or with a non-GUI one; nothing is connected then.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
      return;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                     [](Qt::ApplicationState state) {
                       if (state == Qt::ApplicationActive)
                         WatchCheck();
                     });
  });
}

} // namespace tallyra
