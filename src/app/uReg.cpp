#include "app/uReg.h"

#include "app/uDesktop.h"
#include "app/uProjectInfo.h"
#include "log/uMsg.h"
#include "storage/uFiles.h"

#include <QStandardPaths>

#include <unistd.h>

namespace tallyra {

namespace {

bool InstalledOnPath(TFileManager Manager) {
  static const char* const programs[FileManagerCount] = {"dolphin", "nautilus", "nemo", "caja"};
  return !QStandardPaths::findExecutable(QString::fromLatin1(programs[Manager])).isEmpty();
}

TFileManagerProbe& Probe() {
  static TFileManagerProbe probe = InstalledOnPath;
  return probe;
}

bool IsFolderType(const QString& FileType) {
  return FileType.compare(QStringLiteral("Folder"), Qt::CaseInsensitive) == 0 ||
         FileType.compare(QStringLiteral("Directory"), Qt::CaseInsensitive) == 0;
}

std::string FolderEntryName(const QString& Caption) {
  return (DesktopFileId() + QStringLiteral(".Folder.") + MenuVerb(Caption) +
          QStringLiteral(".desktop"))
      .toStdString();
}

// A script's file name: the caption the file manager shows, without "/" and NUL.
std::string ScriptName(const QString& Caption) {
  QString name = Caption;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  name.remove(QChar(0));
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
    name = ProjectInfo(piProductName);
  return name.toStdString();
}

// The file of one place: 0 the desktop entry for folders, 1 + a file manager its action.
std::string PlaceFile(int Place, const QString& Caption) {
  const std::string data = XdgDataHome();
  const std::string config = XdgConfigHome();
  const auto under = [](const std::string& Base, const std::string& Rest) {
    return Base.empty() ? std::string() : Base + Rest;
  };
  switch (Place) {
  case 0:
    return under(data, "applications/" + FolderEntryName(Caption));
  case 1 + fmDolphin:
    return under(data, "kio/servicemenus/" + FolderEntryName(Caption));
  case 1 + fmNautilus:
    return under(data, "nautilus/scripts/" + ScriptName(Caption));
  case 1 + fmNemo:
    return under(data, "nemo/scripts/" + ScriptName(Caption));
  case 1 + fmCaja:
    return under(config, "caja/scripts/" + ScriptName(Caption));
  default:
    return {};
  }
}

// The arguments of a command line. The program's own path comes first in double quotes and
// is taken whole: unlike the command lines' form, a Linux path may itself hold a '"'.
QStringList CommandArguments(const QString& CommandLine) {
  const QString program = PathToText(ProgramFileName);
  const QString quoted = QLatin1Char('"') + program + QLatin1Char('"');
  if (!ProgramFileName.empty() && CommandLine.startsWith(quoted))
    return QStringList{program} + SplitCommandLine(CommandLine.mid(quoted.size()));
  return SplitCommandLine(CommandLine);
}

// The Exec value of a command line: "%1" (alone or inside an argument) becomes the folder
// field code, every other argument is quoted as the desktop files need it.
QString FolderExec(const QString& CommandLine) {
  QString line;
  for (const QString& argument : CommandArguments(CommandLine)) {
    if (!line.isEmpty())
      line += QLatin1Char(' ');
    line += argument == QStringLiteral("%1") ? QStringLiteral("%f") : DesktopExecArgument(argument);
  }
  return DesktopStringValue(line);
}

// A word of a shell script in single quotes ("'" as "'\''"), for any bytes.
std::string ShellQuoted(const std::string& Word) {
  std::string quoted = "'";
  for (const char c : Word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string FolderScript(const QString& CommandLine) {
  // The script passes the selected folders on as they come; the program's command line
  // before "%1" stays as written.
  std::string command;
  for (const QString& argument : CommandArguments(CommandLine)) {
    if (argument == QStringLiteral("%1")) {
      command += " \"$@\"";
      continue;
    }
    if (!command.empty())
      command += ' ';
    // The program itself as its file name holds it, bytes and all.
    command += ShellQuoted(command.empty() && argument == PathToText(ProgramFileName)
                               ? ProgramFileName
                               : argument.toStdString());
  }
  return "#!/bin/sh\n# " + OwnMarker() + "\n# Scans the selected folders with " +
         ProjectInfo(piProductName).toStdString() + ".\nexec " + command + "\n";
}

std::string PlaceText(int Place, const QString& Caption, const QString& CommandLine,
                      const QString& Icon) {
  if (Place <= 1 + fmDolphin && !IsValidUtf8(ProgramFileName))
    return {}; // a desktop file is UTF-8 and cannot name this program
  const QString icon = Icon.isEmpty() ? ProgramIconName() : Icon;
  const QString exec = FolderExec(CommandLine);
  const QString name = DesktopStringValue(Caption);
  QStringList lines;
  switch (Place) {
  case 0:
    lines = {QStringLiteral("[Desktop Entry]"),
             QStringLiteral("Type=Application"),
             QStringLiteral("Version=1.4"),
             QStringLiteral("Name=") + name,
             QStringLiteral("Comment=") + DesktopStringValue(ProjectInfo(piFileDescription)),
             QStringLiteral("Icon=") + DesktopStringValue(icon),
             QStringLiteral("Exec=") + exec,
             QStringLiteral("Terminal=false"),
             QStringLiteral("NoDisplay=true"),
             QStringLiteral("MimeType=inode/directory;"),
             QString::fromStdString(OwnMarker())};
    break;
  case 1 + fmDolphin: {
    const QString verb = MenuVerb(Caption);
    lines = {QStringLiteral("[Desktop Entry]"),
             QStringLiteral("Type=Service"),
             QStringLiteral("MimeType=inode/directory;"),
             QStringLiteral("X-KDE-ServiceTypes=KonqPopupMenu/Plugin"),
             QStringLiteral("Actions=") + verb + QLatin1Char(';'),
             QString::fromStdString(OwnMarker()),
             QString(),
             QStringLiteral("[Desktop Action ") + verb + QLatin1Char(']'),
             QStringLiteral("Name=") + name,
             QStringLiteral("Icon=") + DesktopStringValue(icon),
             QStringLiteral("Exec=") + exec};
    break;
  }
  default:
    return FolderScript(CommandLine);
  }
  return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
}

bool PlaceWanted(int Place) {
  return Place == 0 || Probe()(static_cast<TFileManager>(Place - 1));
}

} // namespace

void SetFileManagerProbe(TFileManagerProbe Probe_) {
  Probe() = Probe_ != nullptr ? Probe_ : InstalledOnPath;
}

QStringList SplitCommandLine(const QString& CommandLine) {
  QStringList arguments;
  QString current;
  bool quoted = false;
  bool any = false;
  for (const QChar c : CommandLine) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      any = true;
    } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !quoted) {
      if (any)
        arguments += current;
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any)
    arguments += current;
  return arguments;
}

QString MenuVerb(const QString& Caption) {
  QString verb;
  for (const QChar c : Caption) {
    if (c == QLatin1Char(' '))
      continue;
    const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         c == QLatin1Char('_') || c == QLatin1Char('-');
    verb += allowed ? c : QLatin1Char('_');
  }
  return verb.isEmpty() ? QStringLiteral("_") : verb;
}

std::vector<std::string> FolderCommandFiles(const QString& Caption, bool Installed) {
  std::vector<std::string> files;
  for (int place = 0; place <= FileManagerCount; ++place)
    if (!Installed || PlaceWanted(place))
      files.push_back(PlaceFile(place, Caption));
  return files;
}

bool FileTypeAction(TFileTypeAction Action, const QString& FileType, const QString& FileTypeCaption,
                    const QStringList& OpenPrograms, const QStringList& MenuCaptions,
                    const QString& Icon) {
  (void)FileTypeCaption; // folders keep the desktop's own description
  if (MenuCaptions.size() != OpenPrograms.size()) {
    Warning(QStringLiteral("Illegal filetype parameters."));
    return false;
  }
  if (FileType.isEmpty()) {
    Warning(QStringLiteral("Illegal file extension."));
    return false;
  }
  if (!IsFolderType(FileType))
    return false; // the program offers commands for folders only
  bool result = true;
  bool changed = false;
  for (qsizetype i = 0; i < MenuCaptions.size(); ++i) {
    const QString& caption = MenuCaptions.at(i);
    if (caption.isEmpty())
      continue;
    for (int place = 0; place <= FileManagerCount; ++place) {
      const std::string file = PlaceFile(place, caption);
      switch (Action) {
      case ftQuery:
        if (PlaceWanted(place) && !IsOwnDesktopFile(file))
          result = false;
        break;
      case ftRegister: {
        if (!PlaceWanted(place) || file.empty())
          break;
        if (PathEntryExists(file) && !IsOwnDesktopFile(file))
          break; // somebody else's file of that name stays; the query says not registered
        // Desktop files must be UTF-8: a command the program cannot write as one is left out.
        const std::string text = PlaceText(place, caption, OpenPrograms.at(i), Icon);
        const unsigned mode = place == 0 ? 0644U : 0755U;
        if (!text.empty() && WriteWholeFile(file, text, mode))
          changed = true;
        break;
      }
      case ftUnregister:
        if (IsOwnDesktopFile(file) && ::unlink(file.c_str()) == 0)
          changed = true;
        break;
      }
    }
  }
  if (changed)
    DesktopFilesChanged(ExtractFilePath(PlaceFile(0, MenuCaptions.value(0))));
  return Action == ftQuery ? result : false;
}

} // namespace tallyra
