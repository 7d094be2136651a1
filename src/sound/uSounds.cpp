#include "sound/uSounds.h"

#include "controls/uDButton.h"
#include "log/uLog.h"
#include "log/uMsgDlg.h"
#include "sound/uSoundTheme.h"
#include "sound/uWavePlayer.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace tallyra {

std::vector<TSound> Sounds;
bool SoundsEnabled = true;
bool Music = true;
bool SoundsChanged = false;
bool SoundOptionsRegistered = false;
std::unique_ptr<TWave> PlayedWave;

namespace {

const QString SoundsSection = QStringLiteral("Sounds");

TOb Ob;
// The options file the routine was registered with: a later one (tests make several) has
// not heard of it.
TDIniFile* RegisteredIni = nullptr;
// The output InstallSounds put in place.
std::unique_ptr<TWavePlayer> Player;

TRWOptions SoundsRW() {
  return TRWOptions::Of<&TOb::RWOptions>(&Ob);
}

// An empty name stands for the default beep.
std::string PlayedFileName(const std::string& FileName) {
  return FileName.empty() ? SystemSoundFile(3) : ExpandPath(FileName);
}

} // namespace

void AddSounds(const QStringList& Names, bool Disabled) {
  for (const QString& name : Names) {
    TSound sound;
    sound.Name = name;
    sound.DefaultFileName = "Sounds/" + name.toStdString() + ".wav";
    sound.FileName = sound.DefaultFileName;
    sound.Enabled = !Disabled;
    Sounds.push_back(std::move(sound));
  }
}

void PanVolumes(int X, int Width, std::int32_t& Left, std::int32_t& Right) {
  if (Width <= 0) {
    Left = Right = 32768;
    return;
  }
  // 64 bits: a desktop wider than 32767 pixels would overflow 32.
  const auto volume = [Width](std::int64_t Distance) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Distance * 65536 / Width, 0, 65536));
  };
  Left = volume(std::int64_t{Width} - X);
  Right = volume(X);
}

void RegisterSoundOptions() {
  if (MainIni == nullptr || (SoundOptionsRegistered && RegisteredIni == MainIni))
    return;
  SoundOptionsRegistered = true;
  RegisteredIni = MainIni;
  MainIni->RegisterRW(SoundsRW());
}

void PlayEventSound(int Index, int X, int Width) {
  if (Index < 0 || Index >= static_cast<int>(Sounds.size()))
    return;
  // The stored choices first, so that a switch stored as off silences the first event too.
  RegisterSoundOptions();
  if (!SoundsEnabled)
    return;
  TSound& sound = Sounds[static_cast<std::size_t>(Index)];
  if (!sound.Enabled)
    return;
  if (!sound.Wave) {
    // Created before reading: a report shown while reading presses buttons, which must find
    // this sound loaded (and silent) rather than read the file again.
    sound.Wave = std::make_unique<TWave>();
    const std::string file = PlayedFileName(sound.FileName);
    if (FileExistsExpanded(file) && !FolderExistsExpanded(file))
      sound.Wave->ReadFromFile(file);
    else
      MainLogAdd(QStringLiteral("Sound file ") + PathToText(file) + QStringLiteral(" of ") +
                     sound.Name + QStringLiteral(" not found."),
                 mlWarning);
  }
  std::int32_t left = 0;
  std::int32_t right = 0;
  PanVolumes(X, Width, left, right);
  StopSound();
  PlayedWave = sound.Wave->ConvertChannels(2, left, right);
  PlayedWave->Play();
}

void TOb::RWOptions(bool Save) {
  if (MainIni == nullptr)
    return;
  MainIni->RWBool(SoundsSection, QStringLiteral("Enabled"), SoundsEnabled, Save);
  MainIni->RWBool(SoundsSection, QStringLiteral("Music"), Music, Save);
  if (Save && !SoundsChanged)
    return;
  for (TSound& sound : Sounds) {
    const std::string before = sound.FileName;
    MainIni->RWFileName(SoundsSection, sound.Name, sound.FileName, Save);
    MainIni->RWBool(SoundsSection, sound.Name + QStringLiteral(" Enabled"), sound.Enabled, Save);
    // A wave loaded from the file named before would go on playing in place of the new one.
    if (sound.FileName != before)
      sound.Wave.reset();
  }
  if (!Save && fSounds != nullptr)
    fSounds->FormShow();
}

void ShowSounds() {
  RegisterSoundOptions();
  if (fSounds != nullptr) {
    fSounds->raise();
    return;
  }
  auto dialog = std::make_unique<TfSounds>();
  dialog->ShowModal();
}

void FreeSounds() {
  StopSound();
  if (fSounds != nullptr)
    fSounds->close();
  if (SoundOptionsRegistered && MainIni != nullptr && RegisteredIni == MainIni)
    MainIni->UnregisterRW(SoundsRW());
  SoundOptionsRegistered = false;
  RegisteredIni = nullptr;
  Sounds.clear();
  PlayedWave.reset();
  if (Player) {
    SetButtonSoundHook({});
    SetMessageSoundHook({});
    // Another output put in place later stays.
    if (TSoundOutput* current = SetSoundOutput(nullptr); current != Player.get())
      SetSoundOutput(current);
    Player.reset();
  }
}

void InstallSounds() {
  if (Player)
    return;
  if (Sounds.empty())
    AddSounds({QStringLiteral("BDown"), QStringLiteral("BUp")}, true);
  Player = std::make_unique<TWavePlayer>();
  SetSoundOutput(Player.get());
  SetButtonSoundHook([](int Sound, int Position, int Width) {
    // The button asks while it paints; the sound (which may read the options file and a
    // wave, and report what it finds) starts when the paint is over.
    QTimer::singleShot(0, Player.get(),
                       [Sound, Position, Width] { PlayEventSound(Sound, Position, Width - 1); });
  });
  SetMessageSoundHook([](const QString& EventName) { PlayWinSound(WinSoundIndex(EventName)); });
  StopSound();
}

} // namespace tallyra
