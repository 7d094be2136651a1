#pragma once

// The program's message dialog, TfMsgDlg, and the history of every message of the run.
//
// InstallMessageDialog puts ShowMessageDialog behind the reporting functions' DoForm (the
// headless scanner and the tests keep their responders). Each message that is not answered
// automatically is appended to Ignores and shown in one modal dialog, which also presents
// every message raised while it was open and not shown yet (such a message is queued there
// and its caller gets -1 at once). A message the dialog has shown once and that was left
// without an answer (the dialog closed, or its time ran out) stays in the history for
// browsing but is never put before the user again unasked.
//
// Callers may rely on:
// - Nothing blocks without a visible dialog: with "Never Show" chosen, for a message answered
//   automatically and for a message raised while the dialog is open the answer comes at once.
// - An automatic "&Retry" answer is given at most MaxAutomaticRetries times to the same
//   question with the same parameters until a dialog is shown again (automatic answers to
//   other messages in between do not reset the count); the next such question is put to the
//   user again, so a persistent error cannot keep a retry loop going by itself.
// - "Never Show" closes the dialog at once; messages still waiting in it stay unanswered.
// - The dialog closes by itself TimeLeft seconds after the last mouse movement over it. Its
//   clock is the timers' clock (SetTimerClock of uDTimer), so tests move time by hand.
// - The level's sound is asked for through a hook; nothing plays until the sounds set one.

#include "common/uData.h"
#include "common/uTypes.h"
#include "controls/uDForm.h"
#include "log/uLogger.h"
#include "log/uMsg.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tallyra {

class TDButton;
class TDEdit;
class TDLabel;
class TDMemo;
class TDTimer;

// How a message was answered, and the global answering mode.
enum TIgnoreAll : std::uint8_t {
  iaNone, // answered normally or not at all
  iaSame, // "Use Answer for All": later identical messages get the same answer
  iaAll   // "Never Show": no dialog at all for the rest of the run
};

// One history entry.
struct TIgnore {
  TMessageLevel MsgType = mlConfirmation;
  bool Retry = false; // a retry question; part of the identity of a repeated message
  TIgnoreAll Ignore = iaNone;
  QString Text;          // with its placeholders, untranslated
  QStringList Param;     // for "%1", "%2", ...
  std::int32_t Res = -1; // index of the chosen button, -1 while unanswered
  bool Seen = false;     // the dialog has shown it: left unanswered, it stays in the history
  QStringList Buttons;
  TDateTime DateTime = 0;
  std::uint16_t TimeLeft = 0; // seconds without mouse movement until closing; 0 = never
};

// Automatic "&Retry" answers given to the same question with the same parameters before the
// question is shown again. Retrying at once rarely helps more than a few times;
// three keeps a brief lock or a slow device from costing a question while a persistent
// error reaches the user after a handful of attempts.
inline constexpr int MaxAutomaticRetries = 3;

// The history; nullptr until the first message.
extern TData<TIgnore>* Ignores;
// iaNone until the first answer given with the all-button down; never goes back.
extern TIgnoreAll IgnoreAll;

class TfMsgDlg;
// The dialog while a message is shown; nullptr otherwise.
extern TfMsgDlg* fMsgDlg;

// The dialog's DoForm: records the request, answers a repeated message automatically or
// shows the dialog, and returns the index of the chosen button or -1.
[[nodiscard]] int ShowMessageDialog(const TDialogRequest& Request);
// Makes ShowMessageDialog the reporting functions' dialog.
void InstallMessageDialog();
// Restores the headless responder, frees the history and forgets the answering mode.
void FinalizeMessageDialog();

// The event sound played when a message of a level is shown: "SystemQuestion",
// "SystemExclamation", "SystemHand", or empty for mlNone.
[[nodiscard]] QString MessageSoundName(TMessageLevel Level);
// Plays an event sound by name; an empty function plays nothing.
using TMessageSoundHook = std::function<void(const QString& EventName)>;
void SetMessageSoundHook(TMessageSoundHook Hook);

// The 32 x 32 icon of a level (null for mlNone).
[[nodiscard]] QImage MessageLevelIcon(TMessageLevel Level);

// One highlighted parameter in the memo text.
struct TParamSpan {
  int Param = 0; // index into the parameters, from 0
  int Start = 0; // first character of the parameter's text, after the opening quote
  int Length = 0;
};
// The memo text of a message: each "%n" naming a parameter (1 .. count) becomes the
// parameter in single quotes; any other "%" and the digits after it stay as they are. Spans
// receives where each substituted parameter stands.
[[nodiscard]] QString MemoText(const QString& Text, const QStringList& Params,
                               std::vector<TParamSpan>* Spans = nullptr);
// The tint of parameter Index (from 0): the average of TextColor and the fully saturated
// hue at (Index * 128) mod 1530 on a 1530-step colour wheel starting at red.
[[nodiscard]] QColor ParamColor(int Index, const QColor& TextColor);

class TfMsgDlg : public TDForm {
  Q_OBJECT
public:
  explicit TfMsgDlg(QWidget* Parent = nullptr);
  ~TfMsgDlg() override;
  TfMsgDlg(const TfMsgDlg&) = delete;
  TfMsgDlg& operator=(const TfMsgDlg&) = delete;

  // Centres the dialog, shows entry Item (the newest for -1) and runs the modal loop until it
  // closes.
  void ShowForm(std::int64_t Item = -1);
  // Shows history entry Index (0-based).
  void ShowItem(std::int64_t Index);
  // What a click on answer button Index does.
  void Answer(int Index);
  // One tick of the time-out.
  void Timer1Timer();
  // The answer buttons in use (hidden surplus ones excluded).
  [[nodiscard]] std::vector<TDButton*> AnswerButtons() const;

  TDLabel* LabelMessage;
  TDButton* ButtonLeft;
  TDButton* ButtonRight;
  TDEdit* EditIndex;
  TDLabel* LabelX;
  TDEdit* PanelCount;
  TDButton* ButtonExit;
  QWidget* Image;
  TDLabel* LabelTimeLeft;
  TDLabel* PanelTimeLeft;
  TDLabel* LabelCreated;
  TDLabel* PanelCreated;
  TDMemo* MemoMsg;
  TDButton* ButtonAll;
  std::unique_ptr<TDTimer> Timer1;

  std::int64_t ActItem = 0;
  // Shift is held, as the key and mouse input the dialog received says (the application's
  // remembered modifiers can be stale after the keyboard focus was elsewhere).
  bool ShiftDown = false;
  std::vector<TDButton*> FButtons;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void CreateControls();
  void PlaceControls(const TIgnore& Entry);
  void FillMemo(const TIgnore& Entry);
  void PlaceButtons(const TIgnore& Entry, int ClientWidth, int Top);
  void UpdateTimeLeft();
  void SetShift(bool Down);
  void ButtonExitClick();
  void EditIndexChange();
  [[nodiscard]] bool Owns(const QObject* Object) const;
  void MouseMoved();

  QImage FIcon;
  std::vector<TParamSpan> FSpans;
  std::int64_t FLastTick = 0; // milliseconds of the timers' clock
  std::int64_t FLastMove = 0;
  int FButtonsUsed = 0;
  bool FShiftCaptions = false; // the captions read "Never Show" and "Terminate"
  bool FEditing = false;       // EditIndex is being typed in
};

} // namespace tallyra
