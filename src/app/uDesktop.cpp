/*
 * Connects the program to the desktop: it creates, finds and removes the menu entry, the desktop
 * launcher, the link in the user's program folder and the autostart entry. Paths are derived from
 * the environment, the entry text is built and escaped, and the file is then replaced as a whole.
 * Each entry carries a marker line, and that marker, or a link's target, decides whether something
 * already on disk may be overwritten or deleted. ReadDesktopState copies what exists on disk into
 * the global options, and DesktopOptionAction applies a changed option in the other direction.
 */
#include "app/uDesktop.h"

#include "app/uCommonMenu.h"
#include "app/uProjectInfo.h"
#include "i18n/uDictionary.h"
#include "storage/uFiles.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

namespace {

std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string Slashed(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/')
    Folder += '/';
  return Folder;
}

// $NAME when it is an absolute path, else $HOME + Fallback; empty without either.
std::string XdgFolder(const char* Name, const char* Fallback) {
  // A relative value is ignored like a missing one. With HOME "/home/u" and fallback
  // ".local/share" the result is "/home/u/.local/share/"; callers append names directly and rely
  // on the final slash.
  const std::string value = Env(Name);
  if (!value.empty() && value.front() == '/')
    return Slashed(value);
  const std::string home = Env("HOME");
  if (home.empty() || home.front() != '/')
    return {};
  return Slashed(Slashed(home) + Fallback);
}

// Reads at most the first 64 KiB and cuts the buffer to the bytes received. A file that cannot be
// opened gives the same empty text as an empty file.
std::string ReadSmallFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in)
    return {};
  std::string text(64 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Removes Path when it is the program's own desktop file; true when nothing is left there.
bool DeleteOwnFile(const std::string& Path) {
  if (!PathEntryExists(Path))
    return true;
  if (!IsOwnDesktopFile(Path))
    return false;
  // ENOENT counts as success because the file may vanish between the check and the removal, and
  // the wanted state is then reached.
  return ::unlink(Path.c_str()) == 0 || errno == ENOENT;
}

QString QuickLaunchName() {
  return ProjectInfo(piInternalName).toLower();
}

// Whether Path is a symbolic link to the running program.
bool IsLinkToProgram(const std::string& Path) {
  std::string target(4096, '\0');
  // readlink writes no terminating zero, so the returned length sets the size. It fails for
  // anything that is not a symbolic link, which makes ordinary files and missing paths answer
  // false.
  const ssize_t length = ::readlink(Path.c_str(), target.data(), target.size());
  if (length <= 0)
    return false;
  target.resize(static_cast<std::size_t>(length));
  return target == ProgramFileName || SamePath(target, ProgramFileName);
}

// Returns false so that a caller can report and leave in one statement. A null Reason drops the
// text.
bool Fail(QString* Reason, const QString& Text) {
  if (Reason != nullptr)
    *Reason = Text;
  return false;
}

// All checks come before the write, so a refused request leaves the disk as it was. An empty Text
// is how ProgramDesktopEntry reports a path it cannot express, and a foreign file under the same
// name is never replaced.
bool WriteDesktopFile(const std::string& File, const std::string& Text, unsigned Mode,
                      QString* Reason) {
  if (File.empty())
    return Fail(Reason, {}); // no home folder: nothing to do, nothing to say
  if (Text.empty())
    return Fail(Reason, Translate(QStringLiteral("The program's path is not valid UTF-8.")));
  if (PathEntryExists(File) && !IsOwnDesktopFile(File))
    return Fail(
        Reason,
        Translate(QStringLiteral("%1 exists and is not the program's.")).arg(PathToText(File)));
  if (!WriteWholeFile(File, Text, Mode))
    return Fail(Reason,
                Translate(QStringLiteral("%1 could not be written.")).arg(PathToText(File)));
  return true;
}

} // namespace

QString DesktopFileId() {
  return QStringLiteral("com.%1.%2")
      .arg(ProjectInfo(piCompanyName).toLower(), ProjectInfo(piProductName));
}

std::string XdgDataHome() {
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string XdgConfigHome() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

// With Home "/home/u", the line XDG_DESKTOP_DIR="$HOME/Desk" gives "/home/u/Desk". Lines of
// another form are skipped and leave an earlier match in place; without any match the result is
// empty.
std::string DesktopDirFromUserDirs(const std::string& Text, const std::string& Home) {
  std::istringstream lines(Text);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
      continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
    // The file's form: a path in double quotes, "$HOME/..." or absolute; no other escapes.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
      continue;
    value = value.substr(1, value.size() - 2);
    if (value.find('"') != std::string::npos)
      continue;
    if (value == "$HOME")
      value = Home;
    else if (value.rfind("$HOME/", 0) == 0)
      value = Home.empty() ? std::string() : Slashed(Home) + value.substr(6);
    if (value.empty() || value.front() != '/')
      continue;
    found = value; // the last assignment wins, as when the shell reads it
  }
  return found;
}

// The configured folder comes first and "Desktop/" under the home folder is the fallback. The
// folder is only named here, not created or checked for existence.
std::string XdgDesktopFolder() {
  const std::string home = Env("HOME");
  const std::string config = XdgConfigHome();
  if (!config.empty()) {
    const std::string folder =
        DesktopDirFromUserDirs(ReadSmallFile(config + "user-dirs.dirs"), home);
    if (!folder.empty())
      return Slashed(folder);
  }
  if (home.empty() || home.front() != '/')
    return {};
  return Slashed(home) + "Desktop/";
}

// Applies the escapes of a desktop entry's string values. Only a leading space needs "\s", since
// readers strip blanks after the equals sign; a line break left as it is would end the entry's
// line.
QString DesktopStringValue(const QString& Text) {
  QString value;
  value.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text.at(i);
    if (c == QLatin1Char('\\'))
      value += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n'))
      value += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t'))
      value += QStringLiteral("\\t");
    else if (c == QLatin1Char('\r'))
      value += QStringLiteral("\\r");
    else if (c == QLatin1Char(' ') && i == 0)
      value += QStringLiteral("\\s");
    else
      value += c;
  }
  return value;
}

// Quotes one argument for the Exec line. An empty argument is quoted too, or it would disappear
// between the separating blanks. A percent sign is doubled because a single one starts a field
// code. For example, a $b becomes "a \$b", quotes included.
QString DesktopExecArgument(const QString& Argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool quote = Argument.isEmpty();
  for (const QChar c : Argument)
    quote = quote || reserved.contains(c) || c == QLatin1Char('\r');
  QString result;
  if (quote)
    result += QLatin1Char('"');
  for (const QChar c : Argument) {
    if (c == QLatin1Char('%')) {
      result += QStringLiteral("%%");
      continue;
    }
    if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                  c == QLatin1Char('\\')))
      result += QLatin1Char('\\');
    result += c;
  }
  if (quote)
    result += QLatin1Char('"');
  return result;
}

// Two layers of escaping apply in this order: each argument is quoted first, then the whole line
// is escaped as a string value, so the "a \$b" of an argument ends up as "a \\$b". FieldCodes
// skips the argument quoting, since its percent signs must stay single to work.
QString DesktopExecValue(const QString& Program, const QStringList& Arguments,
                         const QString& FieldCodes) {
  QString line = DesktopExecArgument(Program);
  for (const QString& argument : Arguments)
    line += QLatin1Char(' ') + DesktopExecArgument(argument);
  if (!FieldCodes.isEmpty())
    line += QLatin1Char(' ') + FieldCodes;
  return DesktopStringValue(line);
}

std::string OwnMarker() {
  return "X-Tallyra-Id=" + DesktopFileId().toStdString();
}

// lstat does not follow links, so a symbolic link is never taken for an own file, even if its
// target holds the marker.
bool IsOwnDesktopFile(const std::string& Path) {
  struct stat st {};
  if (::lstat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  const std::string text = ReadSmallFile(Path);
  const std::string marker = OwnMarker();
  // The marker must start the text or follow a line break or a space, and must end its line. An
  // identifier that merely begins with this one therefore does not match, and the search goes on
  // behind it.
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + 1)) {
    const bool lineStart = at == 0 || text[at - 1] == '\n' || text[at - 1] == ' ';
    const std::size_t end = at + marker.size();
    if (lineStart && (end == text.size() || text[end] == '\n' || text[end] == '\r'))
      return true;
  }
  return false;
}

// Writes a temporary file beside the target and renames it over the target at the end. Readers see
// either the old content or the complete new one, and a failure leaves the old file in place.
// Being in the same folder keeps the rename within one file system.
bool WriteWholeFile(const std::string& Path, const std::string& Data, unsigned Mode) {
  const std::string folder = ExtractFilePath(Path);
  if (folder.empty() || !CreateFolderPath(folder))
    return false;
  std::string temporary = Path + ".XXXXXX";
  // mkstemp replaces the X characters in the string itself, so temporary holds the real name
  // afterwards. It creates the file for the owner alone, which is why the mode is set next.
  const int handle = ::mkstemp(temporary.data());
  if (handle < 0)
    return false;
  bool ok = ::fchmod(handle, static_cast<mode_t>(Mode)) == 0;
  // write may take only part of the data, so the loop continues from done. An interrupted call is
  // repeated, while a result of zero counts as failure and prevents an endless loop.
  for (std::size_t done = 0; ok && done < Data.size();) {
    const ssize_t written = ::write(handle, Data.data() + done, Data.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    ok = written > 0;
    if (ok)
      done += static_cast<std::size_t>(written);
  }
  // The call stands left of && in this line and the next, so the handle is closed even after an
  // earlier error.
  ok = ::fsync(handle) == 0 && ok;
  ok = ::close(handle) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), Path.c_str()) == 0;
  if (!ok)
    (void)::unlink(temporary.c_str());
  return ok;
}

// Returns the identifier on every path; installing the picture is a side effect whose failure does
// not stop the entry from being written. A picture already in place is kept as it is.
QString ProgramIconName() {
  const QString id = DesktopFileId();
  const std::string data = XdgDataHome();
  if (data.empty())
    return id;
  const std::string file = data + "icons/hicolor/32x32/apps/" + id.toStdString() + ".png";
  if (PathEntryExists(file))
    return id;
  const QImage icon(
      QString::fromStdString(GraphicsFolder + ProjectInfo(piInternalName).toStdString() + ".ico"));
  if (icon.isNull() || !CreateFolderPath(ExtractFilePath(file)))
    return id;
  (void)icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)
      .save(QString::fromStdString(file), "PNG");
  return id;
}

// Builds the whole entry, or an empty text when a path is not valid UTF-8. Exec comes fully
// escaped from DesktopExecValue and must not pass through DesktopStringValue again. The marker is
// appended last, on its own line, as IsOwnDesktopFile expects.
std::string ProgramDesktopEntry(const QStringList& Arguments, const QString& FieldCodes,
                                const QStringList& Extra) {
  if (!IsValidUtf8(ProgramFileName) || !IsValidUtf8(ProgramFolder))
    return {};
  const QString program = QString::fromStdString(ProgramFileName);
  QStringList lines{
      QStringLiteral("[Desktop Entry]"),
      QStringLiteral("Type=Application"),
      QStringLiteral("Version=1.4"),
      QStringLiteral("Name=") + DesktopStringValue(ProjectInfo(piProductName)),
      QStringLiteral("Comment=") + DesktopStringValue(ProjectInfo(piFileDescription)),
      QStringLiteral("Icon=") + DesktopStringValue(ProgramIconName()),
      QStringLiteral("Exec=") + DesktopExecValue(program, Arguments, FieldCodes),
      QStringLiteral("TryExec=") + DesktopStringValue(program),
      QStringLiteral("Path=") + DesktopStringValue(QString::fromStdString(ProgramFolder)),
      QStringLiteral("Terminal=false"),
  };
  lines += Extra;
  lines += QString::fromStdString(OwnMarker());
  return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
}

// Starts the tool without waiting for it, so the caller learns nothing of its outcome. Where the
// tool is not installed, nothing happens.
void DesktopFilesChanged(const std::string& Folder) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (!tool.isEmpty() && !Folder.empty())
    QProcess::startDetached(tool, {QString::fromStdString(Folder)});
}

// Gives the full path for each kind, or an empty string when the needed base folder is unknown.
// Quick launch differs from the others: it is a link named after the program in lower case, not a
// desktop entry.
std::string ShortcutFile(TShortcutKind Kind) {
  const std::string id = DesktopFileId().toStdString() + ".desktop";
  switch (Kind) {
  case skStartMenu: {
    const std::string data = XdgDataHome();
    return data.empty() ? std::string() : data + "applications/" + id;
  }
  case skDesktop: {
    const std::string desktop = XdgDesktopFolder();
    return desktop.empty() ? std::string() : desktop + id;
  }
  case skQuickLaunch: {
    const std::string home = Env("HOME");
    if (home.empty() || home.front() != '/')
      return {};
    return Slashed(home) + ".local/bin/" + QuickLaunchName().toStdString();
  }
  }
  return {};
}

std::string AutostartFile() {
  const std::string config = XdgConfigHome();
  return config.empty() ? std::string()
                        : config + "autostart/" + DesktopFileId().toStdString() + ".desktop";
}

// Quick launch is handled first because it is a symbolic link, recognised by its target; the other
// kinds are files recognised by their marker. Creating a link that already points to the program
// succeeds without touching it, and anything else under that name is refused.
bool ProgramShortcut(TShortcutKind Kind, TShortcutAction Action, QString* Reason) {
  const std::string file = ShortcutFile(Kind);
  if (Kind == skQuickLaunch) {
    switch (Action) {
    case saQuery:
      return IsLinkToProgram(file);
    case saCreate:
      if (file.empty())
        return Fail(Reason, {});
      if (IsLinkToProgram(file))
        return true;
      if (PathEntryExists(file))
        return Fail(
            Reason,
            Translate(QStringLiteral("%1 exists and is not the program's.")).arg(PathToText(file)));
      if (!CreateFolderPath(ExtractFilePath(file)) ||
          ::symlink(ProgramFileName.c_str(), file.c_str()) != 0)
        return Fail(Reason,
                    Translate(QStringLiteral("%1 could not be written.")).arg(PathToText(file)));
      return true;
    case saDelete:
      if (!PathEntryExists(file))
        return true;
      // Only a link to this program is removed; something else under that name stays and gives
      // false.
      return IsLinkToProgram(file) && ::unlink(file.c_str()) == 0;
    }
    return false;
  }
  switch (Action) {
  case saQuery:
    return IsOwnDesktopFile(file);
  case saCreate: {
    QStringList extra{QStringLiteral("Categories=Utility;FileTools;System;"),
                      QStringLiteral("StartupNotify=true")};
    // A launcher on the desktop must be executable before the desktop starts it.
    const unsigned mode = Kind == skDesktop ? 0755U : 0644U;
    if (!WriteDesktopFile(file, ProgramDesktopEntry({}, {}, extra), mode, Reason))
      return false;
    if (Kind == skStartMenu) {
      DesktopFilesChanged(ExtractFilePath(file));
    } else {
      // GNOME's desktop starts a launcher only once it is marked trusted.
      const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
      if (!gio.isEmpty())
        QProcess::startDetached(gio, {QStringLiteral("set"), QString::fromStdString(file),
                                      QStringLiteral("metadata::trusted"), QStringLiteral("true")});
    }
    return true;
  }
  case saDelete: {
    // A file that was already missing also counts as gone, so deleting twice succeeds both times.
    const bool gone = DeleteOwnFile(file);
    if (Kind == skStartMenu && gone)
      DesktopFilesChanged(ExtractFilePath(file));
    return gone;
  }
  }
  return false;
}

bool IsRegisteredStartup() {
  return IsOwnDesktopFile(AutostartFile());
}

bool RegisterStartup(const QString& Params, QString* Reason) {
  // Without parameters the entry starts the program with -Minimized, so a login does not open a
  // window in front of the user.
  const QString params = Params.isEmpty() ? QStringLiteral("-Minimized") : Params;
  return WriteDesktopFile(AutostartFile(), ProgramDesktopEntry({params}, {}, {}), 0644U, Reason);
}

bool UnregisterStartup() {
  return DeleteOwnFile(AutostartFile());
}

void ReadDesktopState() {
  // Stores -1 for on and overwrites whatever value the option had before.
  const auto set = [](TGlobalOption Option, bool On) { GlobalParams[Option].Bool = On ? -1 : 0; };
  set(goStartMenuIcon, ProgramShortcut(skStartMenu, saQuery));
  set(goDesktopIcon, ProgramShortcut(skDesktop, saQuery));
  set(goQuickLaunchIcon, ProgramShortcut(skQuickLaunch, saQuery));
  set(goRunAfterStartUp, IsRegisteredStartup());
}

bool DesktopOptionAction(std::uint8_t Option, bool On, QString& Reason) {
  Reason.clear();
  switch (static_cast<TGlobalOption>(Option)) {
  case goStartMenuIcon:
  case goDesktopIcon:
  case goQuickLaunchIcon: {
    // The subtraction turns an option into a shortcut kind, for example goQuickLaunchIcon, 2 - 0 =
    // 2. It needs the three icon options to stay adjacent and in the order of the kinds.
    const auto kind = static_cast<TShortcutKind>(Option - goStartMenuIcon);
    if (ProgramShortcut(kind, On ? saCreate : saDelete, &Reason))
      return true;
    // Creating fills Reason itself, but deleting does not, so the text is supplied here. When no
    // path can be formed, Reason stays empty and the caller has nothing to show.
    if (!On && Reason.isEmpty() && !ShortcutFile(kind).empty())
      Reason =
          Translate(QStringLiteral("%1 is not the program's.")).arg(PathToText(ShortcutFile(kind)));
    return false;
  }
  case goRunAfterStartUp:
    if (On ? RegisterStartup({}, &Reason) : UnregisterStartup())
      return true;
    if (!On)
      Reason =
          Translate(QStringLiteral("%1 is not the program's.")).arg(PathToText(AutostartFile()));
    return false;
  // The remaining options have no counterpart on the desktop and give false with an empty Reason.
  default:
    return false;
  }
}

} // namespace tallyra
