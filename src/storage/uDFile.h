#pragma once

// TDFile, a TRWFile that saves itself: a repeating timer, started at construction, calls
// TimedSave every SaveInterval milliseconds (60 s) while the event loop runs.
//
// TimedSave takes the file off the watch list of outside changes while it saves, so the
// program's own writes never count as outside changes, and puts it back afterwards with
// Reload as the change callback. The watch list is the program's (uWatch) unless a test
// installs other operations with SetFileWatch.
//
// Callers may rely on: no exception leaves TimedSave (a failing save is reported and the
// file is watched again all the same); the destructor stops the timer and takes the file
// off the watch list.

#include "storage/uRWFile.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

namespace tallyra {

// The watch list's operations as TDFile uses them: Add puts a file on the list with its
// current last-write time and the callback to run when it was changed outside; Remove takes
// the first entry of the same file off the list.
struct TFileWatch {
  std::function<void(const std::string& FileName,
                     std::function<void(const std::string& FileName)> OnChange)>
      Add;
  std::function<void(const std::string& FileName)> Remove;
};
// Installs other watch operations (an incomplete TFileWatch restores the program's list).
void SetFileWatch(TFileWatch Watch);

class TDFile : public TRWFile {
public:
  explicit TDFile(std::string FileName = {});
  ~TDFile() override;

  // Saves through RW(true) while the file is off the watch list; runs on each timer tick.
  void TimedSave();

  [[nodiscard]] std::uint32_t SaveInterval() const { return FSaveInterval; }
  // The save timer, for inspection.
  [[nodiscard]] const QTimer& Timer() const { return FTimer; }

protected:
  // Stops the timer; a derived class calls it before its final save so that no tick can
  // run while it is being destroyed.
  void StopTimer() { FTimer.stop(); }

  std::uint32_t FSaveInterval = 60000;
  QTimer FTimer;
};

} // namespace tallyra
