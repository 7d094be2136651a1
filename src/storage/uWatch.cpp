#include "storage/uWatch.h"

#include "log/uMsg.h"
#include "text/uOutputFormat.h"

#include <algorithm>
#include <exception>

namespace tallyra {

TData<TWatchedFile> WatchedFiles;

namespace {

// 0: no check running; 1: one running; 2: one running and another pass asked for.
int WatchCheckCounter = 0;

TWatchActivationHook ActivationHook;
bool ActivationHookInstalled = false;
bool WatchUsed = false;

void InstallActivationHook() {
  if (ActivationHook && !ActivationHookInstalled) {
    ActivationHookInstalled = true;
    ActivationHook();
  }
}

// The current last-write time of an existing file, or false.
bool CurrentWriteTime(const std::string& FileName, TFileTime& Time) {
  const std::string path = ExpandPath(FileName);
  TFileTime creation = 0;
  TFileTime lastAccess = 0;
  return FileExistsExpanded(path) && GetFileTimes(path, creation, lastAccess, Time);
}

void Reload(const std::string& FileName, TWatchFileChanged OnChange,
            const TWatchFileChangedEx& OnChangeEx) {
  try {
    if (OnChange)
      OnChange(FileName);
    if (OnChangeEx)
      OnChangeEx(FileName);
  } catch (const std::exception& e) {
    ReportException(e, "TWatchedFile");
  } catch (...) {
    ReportException(QStringLiteral("Unknown exception"), "TWatchedFile");
  }
}

void WatchPass() {
  bool yesToAll = false;
  // By index, and with copies of what the callbacks need: the question's dialog and the
  // callbacks may add or remove records (the options file leaves the list while it saves).
  for (std::int64_t i = 0; i < WatchedFiles.Count(); ++i) {
    const std::string fileName = WatchedFiles.Get(i).FileName;
    TFileTime time = 0;
    // A failing read is reported through a dialog, so the list is looked up again after it.
    if (!CurrentWriteTime(fileName, time) || i >= WatchedFiles.Count())
      continue;
    TWatchedFile& watched = WatchedFiles.Get(i);
    if (watched.LastWriteTime == 0) {
      watched.LastWriteTime = time;
      continue;
    }
    if (time == watched.LastWriteTime)
      continue;
    watched.LastWriteTime = time;

    const TWatchFileChanged onChange = watched.OnChange;
    const TWatchFileChangedEx onChangeEx = watched.OnChangeEx;
    if (!yesToAll) {
      // The file name and the time are parameters: the dictionary leaves them alone.
      const TDlgButton answer = Confirmation(
          QStringLiteral("%1\nhas been modified %2 outside of the application\nReload it?"),
          DlgButtons({mbYes, mbYesToAll, mbNo, mbNoToAll}),
          {PathToText(fileName), DateTimeToText(FileTimeToLocalDateTime(time), 0, ofDisplay)});
      if (answer == mbNoToAll)
        return;
      if (answer == mbYesToAll)
        yesToAll = true;
      else if (answer != mbYes)
        continue;
    }
    Reload(fileName, onChange, onChangeEx);
  }
}

} // namespace

void WatchAddFile(const std::string& FileName, TWatchFileChangedEx OnChangeEx) {
  WatchUsed = true;
  InstallActivationHook();
  TFileTime time = 0;
  if (!CurrentWriteTime(FileName, time))
    time = 0;
  TWatchedFile& watched = WatchedFiles.Add();
  watched.FileName = FileName;
  watched.LastWriteTime = time;
  watched.OnChangeEx = std::move(OnChangeEx);
}

void WatchRemoveFile(const std::string& FileName) {
  for (std::int64_t i = 0; i < WatchedFiles.Count(); ++i) {
    if (SamePath(WatchedFiles.Get(i).FileName, FileName)) {
      WatchedFiles.Delete(i);
      return;
    }
  }
}

void WatchCheck() {
  WatchCheckCounter = std::min(WatchCheckCounter + 1, 2);
  if (WatchCheckCounter != 1)
    return;
  // The callbacks' exceptions are reported inside the pass; anything else (a failing
  // dialog) must not leave the counter raised, or no check would ever run again.
  try {
    do {
      WatchPass();
      --WatchCheckCounter;
    } while (WatchCheckCounter > 0);
  } catch (...) {
    WatchCheckCounter = 0;
    throw;
  }
}

void SetWatchActivationHook(TWatchActivationHook Install) {
  ActivationHook = std::move(Install);
  ActivationHookInstalled = false;
  if (WatchUsed)
    InstallActivationHook();
}

} // namespace tallyra
