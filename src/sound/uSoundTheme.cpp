/*
 * Turns a system event index into the path of a wave file. SystemSoundFile looks up the event's
 * theme name, has SoundThemeFolders build the search list from the environment, and hands both to
 * FindThemeSound, which tests candidate paths on disk. When no candidate exists, the program's own
 * file name is the answer, and its existence is not checked here. Nothing is kept between calls,
 * so each one repeats the whole search.
 */
#include "sound/uSoundTheme.h"

#include <QStringList>
#include <QtGlobal>

#include <sys/stat.h>

namespace tallyra {

// One index reads both tables, so a difference in size has to stop the build.
static_assert(WinSoundThemeNames.size() == WinSoundNames.size());

namespace {

// A regular file (or a link to one): a folder or a device named like a sound is no sound.
bool RegularFileExists(const std::string& Path) {
  struct stat info {};
  return stat(Path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void AddFolder(std::vector<std::string>& Folders, std::string Base) {
  // The base directory rules ignore relative entries.
  if (!Base.starts_with('/'))
    return;
  if (!Base.ends_with('/'))
    Base += '/';
  Folders.push_back(Base + "sounds/");
}

} // namespace

int WinSoundIndex(const QString& Name) {
  for (int i = 0; i < WinSoundCount; ++i)
    if (Name == QLatin1String(WinSoundNames[static_cast<std::size_t>(i)]))
      return i;
  return -1;
}

std::vector<std::string> SoundThemeFolders() {
  std::vector<std::string> folders;
  std::string home = qEnvironmentVariable("XDG_DATA_HOME").toStdString();
  if (home.empty()) {
    const std::string user = qEnvironmentVariable("HOME").toStdString();
    if (!user.empty())
      home = user + "/.local/share";
  }
  // With neither variable set, home is still empty here and AddFolder drops it.
  AddFolder(folders, home);
  QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dirs.isEmpty())
    dirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    AddFolder(folders, dir.toStdString());
  return folders;
}

std::string FindThemeSound(const QString& Name, const std::vector<std::string>& Folders) {
  std::string name = Name.toStdString();
  // Names are the outer loop: "dialog-warning" in the last folder wins over "dialog" in the first.
  // A name like "-x" shortens to nothing, which ends the search.
  while (!name.empty()) {
    for (const std::string& folder : Folders) {
      const std::string file = folder + "freedesktop/stereo/" + name + ".wav";
      if (RegularFileExists(file))
        return file;
    }
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos)
      break;
    name.erase(dash);
  }
  return {};
}

std::string SystemSoundFile(int Index) {
  if (Index < 0 || Index >= WinSoundCount)
    return {};
  const std::string theme = FindThemeSound(
      QLatin1String(WinSoundThemeNames[static_cast<std::size_t>(Index)]), SoundThemeFolders());
  return theme.empty() ? WinSoundFileName(Index) : theme;
}

} // namespace tallyra
