// libFuzzer harness for the desktop and file-manager action files the program reads back to
// learn whether they are its own: the application-menu entry, the desktop launcher, the
// autostart entry, the folder entry, Dolphin's service menu and the Nautilus, Nemo and Caja
// scripts. Each input is written as every one of them in a private home folder, with every
// file manager taken as installed. Properties: every query agrees with IsOwnDesktopFile on
// the same text, a text holding the program's marker line is its own, and a text without
// the marker is not.

#include "FuzzSupport.h"
#include "app/uDesktop.h"
#include "app/uReg.h"

#include <cstdlib>
#include <string_view>

namespace {

using namespace tallyra;

const QString Caption = QStringLiteral("Scan with Tallyra");

void MakeHome() {
  static const bool made = [] {
    const std::string home = fuzz::RunFolder() + "/home";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    SetFileManagerProbe([](TFileManager) { return true; });
    return true;
  }();
  (void)made;
}

void Write(const std::string& File, const std::uint8_t* Data, std::size_t Size) {
  const std::string home = fuzz::RunFolder() + "/";
  TALLYRA_FUZZ_CHECK(File.compare(0, home.size(), home) == 0);
  (void)fuzz::WriteInputFile(File.substr(home.size()), Data, Size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  MakeHome();
  const std::string startMenu = ShortcutFile(skStartMenu);
  Write(startMenu, Data, Size);
  Write(ShortcutFile(skDesktop), Data, Size);
  Write(AutostartFile(), Data, Size);
  for (const std::string& file : FolderCommandFiles(Caption, true))
    Write(file, Data, Size);

  const bool own = IsOwnDesktopFile(startMenu);
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  const std::string marker = OwnMarker();
  if (text.find(marker) == std::string_view::npos)
    TALLYRA_FUZZ_CHECK(!own);
  if (text.find("\n" + marker + "\n") != std::string_view::npos)
    TALLYRA_FUZZ_CHECK(own);
  TALLYRA_FUZZ_CHECK(ProgramShortcut(skStartMenu, saQuery) == own);
  TALLYRA_FUZZ_CHECK(ProgramShortcut(skDesktop, saQuery) == own);
  TALLYRA_FUZZ_CHECK(IsRegisteredStartup() == own);
  TALLYRA_FUZZ_CHECK(FileTypeAction(ftQuery, QStringLiteral("Folder"), {},
                                    {QStringLiteral("tallyra %1")}, {Caption}, {}) == own);
  return 0;
}
