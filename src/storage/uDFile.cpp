#include "storage/uDFile.h"

#include "log/uMsg.h"
#include "storage/uWatch.h"

#include <exception>
#include <utility>

namespace tallyra {

namespace {

TFileWatch WatchList() {
  return {[](const std::string& FileName, std::function<void(const std::string&)> OnChange) {
            WatchAddFile(FileName, std::move(OnChange));
          },
          [](const std::string& FileName) { WatchRemoveFile(FileName); }};
}

TFileWatch& FileWatch() {
  static TFileWatch watch = WatchList();
  return watch;
}

void WatchRemove(const std::string& FileName) {
  if (FileWatch().Remove)
    FileWatch().Remove(FileName);
}

} // namespace

void SetFileWatch(TFileWatch Watch) {
  FileWatch() = Watch.Add && Watch.Remove ? std::move(Watch) : WatchList();
}

TDFile::TDFile(std::string FileName) : TRWFile(std::move(FileName)) {
  FTimer.setInterval(static_cast<int>(FSaveInterval));
  FTimer.callOnTimeout([this] { TimedSave(); });
  FTimer.start();
}

TDFile::~TDFile() {
  FTimer.stop();
  WatchRemove(FFileName);
}

// A timer tick runs inside the event loop, where an escaping exception would end the
// program; a failed save is reported instead, and the file is watched again in any case.
void TDFile::TimedSave() {
  WatchRemove(FFileName);
  try {
    RW(true);
  } catch (const std::exception& E) {
    ReportException(E, "TDFile");
  }
  if (FileWatch().Add)
    FileWatch().Add(FFileName, [this](const std::string&) { Reload(); });
}

} // namespace tallyra
