#pragma once

// The watch list: files whose last-write time is compared each time the application
// becomes active. When another program has changed a file, the user is asked whether to
// reload it, and a reload calls the file's change callbacks.
//
// Callers may rely on:
// - The list is process-wide and lives as long as the program; records stay until removed.
// - WatchCheck runs one check at a time: a call during a running check (the question's
//   dialog lets activations through) only makes the running check do one more pass.
// - A change is asked about once: the new time is stored before the question, whatever
//   the answer. Only "No to All" leaves the remaining changed files to the next check.
// - An exception from a change callback is reported and the check goes on.
// - This unit needs no widgets. The widget layer connects the application's activation to
//   WatchCheck through SetWatchActivationHook.

#include "common/uData.h"
#include "storage/uFiles.h"

#include <functional>
#include <string>

namespace tallyra {

// Called with the file name when a changed file is to be reloaded.
using TWatchFileChanged = void (*)(const std::string& FileName);
using TWatchFileChangedEx = std::function<void(const std::string& FileName)>;

struct TWatchedFile {
  TFileTime LastWriteTime = 0; // last-write time seen; 0 = none seen yet
  std::string FileName;
  bool Changed = false; // false when added; nothing sets it
  TWatchFileChanged OnChange = nullptr;
  TWatchFileChangedEx OnChangeEx;
};

extern TData<TWatchedFile> WatchedFiles;

// Watches a file: appends a record with the file's current last-write time (0 when the
// file does not exist) and OnChangeEx as its change callback. The first call installs the
// activation hook.
void WatchAddFile(const std::string& FileName, TWatchFileChangedEx OnChangeEx);
// Removes the first record of the same file (SamePath).
void WatchRemoveFile(const std::string& FileName);
// Compares every watched file's last-write time with the one seen and asks whether to
// reload each changed file (Yes, Yes to All, No, No to All).
void WatchCheck();

// Installs the trigger of WatchCheck (the widget layer connects the application's becoming
// active to it). It runs on the first WatchAddFile, or at once when files are watched
// already; an empty function removes the pending installer.
using TWatchActivationHook = std::function<void()>;
void SetWatchActivationHook(TWatchActivationHook Install);

} // namespace tallyra
