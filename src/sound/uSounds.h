#pragma once

// The event sounds: named events that parts of the program register ("BDown" and "BUp", the
// skinned buttons' press and release), switched on and off globally and per event, each
// with its wave file, played panned to where on the screen the event happened; their
// options in section "Sounds" of the options file; and TfSounds, the dialog in which the
// user enables, previews, chooses and reverts them. Also the wiring of the program's sounds:
// the audio output, the button and message sounds, and their release at shutdown.
//
// Callers may rely on:
// - The section "Sounds" is read (and later written) only once a sound is about to play or
//   the dialog opens: a run that does neither leaves the options file alone.
// - The per-sound keys are written only after the dialog changed a sound.
// - The dialog works on copies; only Apply (or OK) changes the sounds.
// - A sound file that does not exist is logged once at mlWarning when first played and then
//   plays nothing; malformed files are reported by TWave.
// - An enabled sound with an empty file name plays the default beep (".Default").

#include "controls/uDForm.h"
#include "sound/uWave.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace tallyra {

class TDButton;
class TDView;

// One registered event sound.
struct TSound {
  std::unique_ptr<TWave> Wave; // loaded on first play
  bool Enabled = true;
  QString Name; // the event name and options key
  std::string FileName;
  std::string DefaultFileName;
};

// The sounds dialog's working copy of one sound.
struct TDSound {
  std::unique_ptr<TWave> Wave; // chosen in the dialog, or none
  bool Enabled = true;
  bool Exists = false;      // the file exists
  std::uint32_t Length = 0; // milliseconds
  std::string FileName;
};

// The registered sounds, in registration order; the index of a sound is its position.
extern std::vector<TSound> Sounds;
// The sound options (defaults: both on). Music is stored and edited only.
extern bool SoundsEnabled;
extern bool Music;
// The dialog changed a per-sound setting, so the per-sound keys are written too.
extern bool SoundsChanged;
// The sound options were registered with MainIni.
extern bool SoundOptionsRegistered;
// The stereo copy of the last sound played.
extern std::unique_ptr<TWave> PlayedWave;

// Appends one sound per name, DefaultFileName and FileName "Sounds/" + name + ".wav",
// enabled unless Disabled.
void AddSounds(const QStringList& Names, bool Disabled);

// The volumes (16.16 fixed point, each within 0..65536) of an event at X within Width
// pixels: Left (Width - X) * 65536 / Width, Right X * 65536 / Width, truncated toward zero.
// A Width of 0 or less plays both sides at half volume.
void PanVolumes(int X, int Width, std::int32_t& Left, std::int32_t& Right);

// Plays sound Index panned by X within Width: registers the sound options first, then
// nothing while the sounds are off or the sound is disabled; loads the wave on first use,
// stops the sound playing and plays the stereo copy.
void PlayEventSound(int Index, int X, int Width);

// Registers the sound options with MainIni (which reads them) unless done or there is no
// MainIni.
void RegisterSoundOptions();

// The owner of the settings routine.
class TOb {
public:
  // Reads or writes section "Sounds": "Enabled" and "Music"; reading, or writing after the
  // dialog changed a sound: per sound its file name under its Name and its Enabled under
  // Name + " Enabled". Reading refills an open dialog. Nothing without MainIni.
  void RWOptions(bool Save);
};

// The modal sounds dialog: registers the options, shows TfSounds, frees it.
void ShowSounds();

// Stops playing, closes the dialog, unregisters the options (writing them), frees every
// sound and the played copy, and undoes InstallSounds.
void FreeSounds();

// The program's sounds: registers "BDown" and "BUp" (disabled), installs the audio output,
// plays the buttons' sounds through PlayEventSound (after the paint that asked for them) and
// the message dialog's through PlayWinSound, and stops any sound.
void InstallSounds();

class TfSounds : public TDForm {
  Q_OBJECT
public:
  // Builds the controls (FormCreate).
  explicit TfSounds(QWidget* Parent = nullptr);
  ~TfSounds() override;

  // Shows the dialog and runs its modal loop until it closes.
  void ShowModal();
  // Takes the options and every sound's file name and Enabled into the copies, with their
  // files' existence and length.
  void FormShow();
  void FormResize();

  // The grid's menu, on every selected row (or the current one when none is selected).
  void PopupMenuSoundsPopup();
  void Preview1Click();
  void Enable1Click();
  void Disable1Click();
  void Select1Click();
  void SetDefault1Click();
  void SetBeep1Click();
  void ButtonApplyClick();
  void ButtonOKClick();
  void ButtonCancelClick();

  // The copy of sound Index.
  [[nodiscard]] const TDSound& DSound(int Index) const { return DSounds.at(Index); }

  TDView* DViewSounds;
  TDButton* ButtonOK;
  TDButton* ButtonCancel;
  TDButton* ButtonApply;
  // Hidden (this program has no mixing player); they carry SoundsEnabled and Music.
  TDButton* ButtonSounds;
  TDButton* ButtonMusic;
  QMenu* PopupMenuSounds;
  QAction *Preview1, *Enable1, *Disable1, *Select1, *SetDefault1, *SetBeep1;

protected:
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void FormCreate();
  void RWOptions(bool Save);
  void GetData(QString& Data, int Column, int Row);
  // The rows a menu item acts on.
  [[nodiscard]] std::vector<int> ChosenRows();
  // The copy's Exists and Length from its file (or its chosen wave).
  void Refresh(TDSound& Copy);
  // Sets SoundsChanged and repaints the grid.
  void Changed();

  std::vector<TDSound> DSounds;
};

// The dialog while it is open, else nullptr.
extern TfSounds* fSounds;

} // namespace tallyra
