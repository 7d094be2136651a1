/*
 * Puts a failure switch in front of the system calls. Each wrapper first asks Fail, passing its
 * kind of call, and reaches the system only when Fail returns false; otherwise it returns -1 with
 * the errno that Fail set. Arm and ArmEvery write the shared atomics that Fail reads, and Calls,
 * Fired and FiredCall read back what Fail recorded. Disarm clears only Armed, so those results
 * stay readable until the next Arm.
 */
#include "storage/uSysIO.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra::sysio {

namespace {

std::atomic<bool> Armed{false};
std::atomic<std::int64_t> Counted{0};
std::atomic<std::int64_t> FailAtCall{0};
std::atomic<int> FailEveryCall{-1}; // a TCall, or -1
std::atomic<int> FailError{EIO};
std::atomic<bool> HasFired{false};
std::atomic<TCall> FiredAt{scOpen};

// Counts the call when armed; true (errno set) when this call is the one to fail.
bool Fail(TCall Call) {
  if (!Armed.load(std::memory_order_relaxed))
    return false;
  // fetch_add returns the old count, so the first call after Arm is number 1 and FailAtCall 0
  // matches none. With Arm(3, ENOSPC), calls 1 and 2 pass, 3 fails and 4 passes again.
  const std::int64_t call = Counted.fetch_add(1, std::memory_order_relaxed) + 1;
  if (call != FailAtCall.load(std::memory_order_relaxed) &&
      static_cast<int>(Call) != FailEveryCall.load(std::memory_order_relaxed))
    return false;
  FiredAt.store(Call, std::memory_order_relaxed);
  HasFired.store(true, std::memory_order_relaxed);
  errno = FailError.load(std::memory_order_relaxed);
  return true;
}

} // namespace

int Open(const char* Path, int Flags, mode_t Mode) {
  return Fail(scOpen) ? -1 : ::open(Path, Flags, Mode);
}

ssize_t Read(int Handle, void* Buf, std::size_t Count) {
  return Fail(scRead) ? -1 : ::read(Handle, Buf, Count);
}

ssize_t Write(int Handle, const void* Buf, std::size_t Count) {
  return Fail(scWrite) ? -1 : ::write(Handle, Buf, Count);
}

int Fsync(int Handle) {
  return Fail(scFsync) ? -1 : ::fsync(Handle);
}

int Ftruncate(int Handle, off_t Length) {
  return Fail(scFtruncate) ? -1 : ::ftruncate(Handle, Length);
}

int Futimens(int Handle, const struct timespec Times[2]) {
  return Fail(scFutimens) ? -1 : ::futimens(Handle, Times);
}

// A failing close still releases the descriptor, as Linux's close does.
int Close(int Handle) {
  if (Fail(scClose)) {
    // The real close may overwrite errno, so the injected error is kept and put back for the
    // caller.
    const int error = errno;
    ::close(Handle);
    errno = error;
    return -1;
  }
  return ::close(Handle);
}

int Rename(const char* Source, const char* Dest) {
  return Fail(scRename) ? -1 : ::rename(Source, Dest);
}

int RenameNoReplace(const char* Source, const char* Dest) {
  // Counts as scRename, so ArmEvery(scRename) refuses this call too.
  return Fail(scRename) ? -1 : ::renameat2(AT_FDCWD, Source, AT_FDCWD, Dest, RENAME_NOREPLACE);
}

int Link(const char* Source, const char* Dest) {
  return Fail(scLink) ? -1 : ::link(Source, Dest);
}

int Unlink(const char* Path) {
  return Fail(scUnlink) ? -1 : ::unlink(Path);
}

int Rmdir(const char* Path) {
  return Fail(scRmdir) ? -1 : ::rmdir(Path);
}

int RenameAt(int FromDir, const char* From, int ToDir, const char* To, unsigned Flags) {
  return Fail(scRename) ? -1 : ::renameat2(FromDir, From, ToDir, To, Flags);
}

int LinkAt(int FromDir, const char* From, int ToDir, const char* To, int Flags) {
  return Fail(scLink) ? -1 : ::linkat(FromDir, From, ToDir, To, Flags);
}

int UnlinkAt(int Dir, const char* Name, int Flags) {
  // unlinkat removes a folder or a file depending on the flag, so the kind is chosen from it.
  return Fail((Flags & AT_REMOVEDIR) != 0 ? scRmdir : scUnlink) ? -1 : ::unlinkat(Dir, Name, Flags);
}

int Mkdir(const char* Path, mode_t Mode) {
  return Fail(scMkdir) ? -1 : ::mkdir(Path, Mode);
}

void Arm(std::int64_t FailAt, int Error) {
  Counted.store(0, std::memory_order_relaxed);
  FailAtCall.store(FailAt, std::memory_order_relaxed);
  FailEveryCall.store(-1, std::memory_order_relaxed);
  FailError.store(Error, std::memory_order_relaxed);
  HasFired.store(false, std::memory_order_relaxed);
  Armed.store(true, std::memory_order_release);
}

void ArmEvery(TCall Call, int Error) {
  // Arm resets FailEveryCall to -1, so the kind has to be stored after it.
  Arm(0, Error);
  FailEveryCall.store(static_cast<int>(Call), std::memory_order_relaxed);
}

void Disarm() {
  Armed.store(false, std::memory_order_release);
}

std::int64_t Calls() {
  return Counted.load(std::memory_order_relaxed);
}

bool Fired() {
  return HasFired.load(std::memory_order_relaxed);
}

// Arm does not reset FiredAt, so the value belongs to the current arming only once Fired returns
// true.
TCall FiredCall() {
  return FiredAt.load(std::memory_order_relaxed);
}

} // namespace tallyra::sysio
