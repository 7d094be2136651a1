#pragma once

// The system calls through which the file layer changes and reads files, each a thin
// wrapper of its POSIX namesake with the same result and errno. They exist so that a test
// can make one of them fail: armed with a number N, the N-th call counted from the arming
// fails with the given error instead of reaching the system, once. Tests walk N over every
// call a whole operation makes (saving the options file, rolling the log, deleting a copy)
// and check that what is on disk is always the old state or the new one.
//
// Callers may rely on: while disarmed (always, outside tests) each wrapper is its system
// call plus one relaxed atomic load. Counting and arming are safe from any thread; the
// order in which two threads' calls are counted is theirs.

#include <cstdint>
#include <fcntl.h>
#include <sys/types.h>

struct timespec;

namespace tallyra::sysio {

// The calls, for a test that needs to know which one failed.
enum TCall : std::uint8_t {
  scOpen,
  scRead,
  scWrite,
  scFsync,
  scFtruncate,
  scFutimens,
  scClose,
  scRename,
  scLink,
  scUnlink,
  scRmdir,
  scMkdir
};

int Open(const char* Path, int Flags, mode_t Mode = 0);
ssize_t Read(int Handle, void* Buf, std::size_t Count);
ssize_t Write(int Handle, const void* Buf, std::size_t Count);
int Fsync(int Handle);
int Ftruncate(int Handle, off_t Length);
int Futimens(int Handle, const struct timespec Times[2]);
int Close(int Handle);
int Rename(const char* Source, const char* Dest);
int RenameNoReplace(const char* Source, const char* Dest); // renameat2 RENAME_NOREPLACE
int Link(const char* Source, const char* Dest);
int Unlink(const char* Path);
int Rmdir(const char* Path);
int Mkdir(const char* Path, mode_t Mode);
// The same relative to open folders; they count as scRename, scLink and scUnlink (scRmdir
// with AT_REMOVEDIR).
int RenameAt(int FromDir, const char* From, int ToDir, const char* To, unsigned Flags);
int LinkAt(int FromDir, const char* From, int ToDir, const char* To, int Flags);
int UnlinkAt(int Dir, const char* Name, int Flags);

// The test seam. Arm counts calls from now on; the FailAt-th (1-based) fails with Error.
// FailAt 0 only counts. Calls returns how many were counted since the last Arm.
void Arm(std::int64_t FailAt, int Error);
// Makes every call of one kind fail with Error from now on, as a full or read-only file
// system keeps refusing writes: a retried call fails again. Calls are counted as with Arm.
void ArmEvery(TCall Call, int Error);
void Disarm();
[[nodiscard]] std::int64_t Calls();
// Whether the armed failure has happened, and at which call.
[[nodiscard]] bool Fired();
[[nodiscard]] TCall FiredCall();

} // namespace tallyra::sysio
