#pragma once

// Where the program keeps its files, and one way for every other unit to name, list, copy,
// rename, delete and read or write whole files.
//
// Callers may rely on:
// - Paths are byte strings ("/"-separated) and pass through every operation unchanged, also
//   when they are not valid UTF-8; PathToText is for showing and logging them only.
// - Every folder name below ends with "/". The names are empty until InitPaths has run.
// - Stored paths are compact: relative to ProgramFolder, or starting with a %NAME% reference
//   to a folder variable; ExpandPath(CompactPath(P)) gives back every absolute path P.
// - Every change to the file system is logged at mlDebug, and every failure is reported
//   through the message functions (IOError, or an ErrorRetry question whose Ignore gives
//   false). No path is ever passed through a shell.

#include "common/uTypes.h"
#include "storage/uFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tallyra {

// The program's folders and files, set by InitPaths.
extern std::string StartFolder;        // current folder when the program started
extern std::string ProgramFileName;    // the running program (/proc/self/exe)
extern std::string ProgramFolder;      // its folder
extern std::string ResourceFolder;     // ResourceFolderFor(ProgramFolder)
extern std::string GraphicsFolder;     // ResourceFolder + "Graphics/"
extern std::string SoundsFolder;       // ResourceFolder + "Sounds/"
extern std::string DataFolder;         // ProgramFolder + "Data/"
extern std::string SystemFolder;       // "/usr/bin/"
extern std::string WindowsFolder;      // "/", the base of the last-resort fallbacks
extern std::string ProgramFilesFolder; // "/opt/"
// $XDG_CONFIG_HOME (default ~/.config) + company + "/" + internal name + "/".
extern std::string UserDataFolder;
// $TMPDIR (default /tmp) + "/_" + internal name + "-" + user id + "/", private to the user.
// Empty when that folder exists but is not the user's own private folder, or cannot be made.
extern std::string TempFolder;
// Internal name + ".ini" in ProgramFolder when it exists there (portable), else in
// UserDataFolder.
extern std::string OptionsFileName;
// The options file's folder + "Log/" + internal name + ".log".
extern std::string LogFileName;
// Whether UserDataFolder existed before InitPaths (false on the user's first run).
extern bool UserDataFolderExisted;

// Name and value pairs of the environment, read once by InitPaths.
using TEnvTable = std::vector<std::pair<std::string, std::string>>;
extern TEnvTable EnvTable;

// Computes the names above, creates TempFolder (one level, mode 0700) and, when missing,
// UserDataFolder with all missing levels, and reads the environment. Does nothing when
// ProgramFileName is already set. ProgramFile stands for /proc/self/exe when not empty
// (tests place a program in a folder of their own).
void InitPaths(const std::string& ProgramFile = {});
// Forgets every name, so that InitPaths computes them again.
void FinalizePaths();

// Where a program in Folder (ending with "/") finds its pictures, sounds and language files:
// Folder itself when it holds "Graphics/" (the build folder, or an unpacked copy); else the
// installed data folder that cmake --install puts beside the program's bin folder
// (InstalledResourcePath from Folder, normally "../share/tallyra/"), canonical, when it
// exists; else Folder.
[[nodiscard]] std::string ResourceFolderFor(const std::string& Folder);
// The installed data folder relative to the installed program's folder, ending with "/".
extern const char* const InstalledResourcePath;

// A path shown as text: UTF-8 decoded, invalid bytes as U+FFFD. Never use it back as a path.
[[nodiscard]] QString PathToText(const std::string& Path);
// A path as the user may read and edit it on one line, reversibly: valid UTF-8 as text, each
// byte that is not part of valid UTF-8 and each control character as "\xHH", each backslash
// doubled. EditTextToPath(PathToEditText(P)) == P for every P.
[[nodiscard]] QString PathToEditText(const std::string& Path);
// Whether Text is valid UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
[[nodiscard]] bool IsValidUtf8(const std::string& Text);
// Whether anything is at Path, without following a last symbolic link (a dangling link
// counts).
[[nodiscard]] bool PathEntryExists(const std::string& Path);
// The path of such a text: "\xHH" (two hexadecimal digits, not 00) is that byte, "\\" one
// backslash; any other backslash is itself, so a typed path without escapes is taken as it
// stands.
[[nodiscard]] std::string EditTextToPath(const QString& Text);

// The folder part of a path, up to and including its last "/" (empty without one).
[[nodiscard]] std::string ExtractFilePath(const std::string& Path);
// The name part of a path, after its last "/".
[[nodiscard]] std::string ExtractFileName(const std::string& Path);
// The canonical path of the open folder Handle as the kernel names it now, without a
// trailing "/" (but for "/"); Fallback, in the same form, when the kernel cannot tell (no
// /proc, or the folder was removed).
[[nodiscard]] std::string FolderPathOf(int Handle, const std::string& Fallback);

// The absolute path of a stored path: empty gives ProgramFolder; an absolute path is taken
// as it stands; otherwise %NAME% references are expanded and a result that is still
// relative is taken from ProgramFolder.
[[nodiscard]] std::string ExpandPath(const std::string& Path);
// The stored form of an absolute path: relative to ProgramFolder, or with a leading folder
// variable folded into %NAME%; the path itself when no shorter form expands back to it.
[[nodiscard]] std::string CompactPath(const std::string& Path);
// Path without a leading ProgramFolder.
[[nodiscard]] std::string StripProgramFolder(const std::string& Path);
// Text with every %NAME% that has a non-empty value replaced by the value; an unknown name
// leaves its "%" signs, and the closing one may open the next reference.
[[nodiscard]] std::string ExpandEnvNames(const std::string& Text);
[[nodiscard]] std::string ExpandEnvNames(const std::string& Text, const TEnvTable& Table);
// Text with a leading folder that is the value of a folder variable (HOME, the XDG base
// folders, TMPDIR) replaced by %NAME%; the longest such value wins.
[[nodiscard]] std::string InsertEnvNames(const std::string& Text);
[[nodiscard]] std::string InsertEnvNames(const std::string& Text, const TEnvTable& Table);

// Cuts Folder after the "/" before its last component: "/a/b/" -> "/a/", "/a" -> "/";
// false for "/" and names without a "/".
[[nodiscard]] bool UpperFolder(std::string& Folder);
[[nodiscard]] std::string UpperFolderOf(const std::string& Folder);
// The deepest existing folder on the way to the expanded path.
[[nodiscard]] std::string NearestExistingFolder(const std::string& Path);
// The canonical path of an existing file or folder (symbolic links, "." and ".." resolved;
// a trailing "/" kept); any other path unchanged.
[[nodiscard]] std::string LongPathName(const std::string& Path);
// Equal LongPathName texts.
[[nodiscard]] bool SamePath(const std::string& A, const std::string& B);
// The path without the extension of its name ("a/b.txt" -> "a/b"); a name's leading "."
// does not start an extension.
[[nodiscard]] std::string RemoveFileExt(const std::string& FileName);
// Text put before the extension: ("a/b.txt", "_1") -> "a/b_1.txt".
[[nodiscard]] std::string InsertBeforeExt(const std::string& FileName, const std::string& Text);
// Whether the expanded path names an existing file (anything but a folder) or folder.
[[nodiscard]] bool FileExistsExpanded(const std::string& Path);
[[nodiscard]] bool FolderExistsExpanded(const std::string& Path);

// Appends the names found in the folder Path to Names[Count..] (growing by GrowCapacity),
// relative to Path; a folder's name ends with "/". Hidden names (starting with ".") are
// never listed. Extensions (compared without case, without the ".") limit the files; a
// symbolic link counts as what it points to, but a linked folder is never walked. Sorted
// orders the top level by the user locale's collation.
void ListFolder(TFileNames& Names, std::int32_t& Count, const std::string& Path, bool Sorted,
                bool SubFolders, bool Folders, bool Files,
                const std::vector<std::string>& Extensions = {});

// Copies a regular file with its permission bits and last-write time; with FailIfExists an
// existing Dest is not replaced.
[[nodiscard]] bool CopyFileLogged(const std::string& Source, const std::string& Dest,
                                  bool FailIfExists);
// Renames Source to Dest. ReplaceExisting false never replaces another file (a change of
// letter case of the same file on a case-insensitive file system is allowed).
[[nodiscard]] bool RenameFileLogged(const std::string& Source, const std::string& Dest,
                                    bool ReplaceExisting = true);
// Deletes a file (not a folder).
[[nodiscard]] bool DeleteFileLogged(const std::string& FileName);
// Creates one folder; true when it exists already; false for an empty name.
[[nodiscard]] bool CreateFolder(const std::string& Folder);
// Creates a folder with all missing levels.
[[nodiscard]] bool CreateFolderPath(const std::string& Folder);

// The size of an open file, or -1.
[[nodiscard]] std::int64_t HandleFileSize(int Handle);

// A file time: nanoseconds since 1970-01-01 00:00 UTC; 0 when unknown.
using TFileTime = std::int64_t;
// The birth (0 where the file system keeps none), last-access and last-write times of a
// file or folder; all zero and false when they cannot be read.
[[nodiscard]] bool GetFileTimes(const std::string& Name, TFileTime& Creation, TFileTime& LastAccess,
                                TFileTime& LastWrite);
// The last-write time, or 0.
[[nodiscard]] TFileTime GetLastWriteTime(const std::string& Name);
[[nodiscard]] TDateTime FileTimeToLocalDateTime(TFileTime FileTime);

// The content of a file after its prefix.
[[nodiscard]] bool ReadFileBytes(const std::string& FileName, QByteArray& Data);
// Replaces a file's content by exactly these bytes (no prefix is written).
[[nodiscard]] bool WriteFileBytes(const std::string& FileName, const QByteArray& Data);
[[nodiscard]] bool WriteFileBytes(const std::string& FileName, const void* Buf, std::int64_t Count);
// The text of a file decoded by its prefix (UTF-8, UTF-16LE; without a prefix: the locale's
// character set). False only when the file cannot be opened.
[[nodiscard]] bool ReadFileText(const std::string& FileName, QString& Text);
[[nodiscard]] QString ReadFileText(const std::string& FileName);
// Writes Text in Charset (fcAnsi, fcUTF8 or fcUTF16LE), with the set's prefix in a new or
// rewritten file. A rewrite of equal content leaves the file and its time stamp alone. An
// unsupported set warns and leaves the file as it is.
[[nodiscard]] bool WriteFileText(const std::string& FileName, const QString& Text, bool Append,
                                 TFileCharset Charset = fcUTF8);
// Whether the file exists and its content after the prefix is exactly Data.
[[nodiscard]] bool FileHoldsBytes(const std::string& FileName, const QByteArray& Data);
// Text in fcAnsi, fcUTF8 or fcUTF16LE (without prefix); other sets warn and give no bytes.
[[nodiscard]] QByteArray EncodeText(const QString& Text, TFileCharset Charset);

// File dialog filters: "Description (patterns)|patterns", an extension without "." written
// as "*." + extension.
[[nodiscard]] QString FileFilter(const QString& Description, const QStringList& Extensions);
[[nodiscard]] QString AllFilesFilter();  // All Files (*.*)|*.*
[[nodiscard]] QString TextFileFilter();  // Text file (*.txt)|*.txt
[[nodiscard]] QString SoundFileFilter(); // Sound Wave (*.wav)|*.wav
// "Any (...)|...|" for two or more extensions, then "Description (*.ext)|*.ext|" per
// extension; with AllFiles, AllFilesFilter at the end.
[[nodiscard]] QString MultiFileFilter(const QStringList& Extensions,
                                      const QStringList& Descriptions, bool AllFiles = false);

} // namespace tallyra
