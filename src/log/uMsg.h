#pragma once

// The program's reporting functions. Every report is logged at its level (see each
// function) and put to the user through one replaceable dialog entry, DoForm. The program
// installs its message dialog there; until then, and always in the headless scanner and in
// tests, a responder answers -1 ("no answer"), so no question can block and no retry loop
// can spin: an unanswered retry question means "do not retry".
//
// Texts carry numbered placeholders "%1", "%2" ...; their parameters travel separately so
// that the dialog can translate the fixed text and highlight the parameters, while the log
// gets the text with the parameters filled in between single quotes.

#include "log/uLogger.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>

namespace tallyra {

// The standard buttons; the ordinal is the bit number in a button set and the value the
// questions return.
enum TDlgButton : std::uint8_t {
  mbOK,
  mbYes,
  mbYesToAll,
  mbRetry,
  mbIgnore,
  mbAbort,
  mbDelete,
  mbDeleteAll,
  mbNo,
  mbNoToAll,
  mbCancel
};
inline constexpr int DlgButtonCount = 11;

// A set of buttons as a bit mask (bit n = button n).
using TDlgButtons = std::uint16_t;

[[nodiscard]] constexpr TDlgButtons DlgButtons(std::initializer_list<TDlgButton> buttons) {
  TDlgButtons mask = 0;
  for (TDlgButton b : buttons)
    mask = static_cast<TDlgButtons>(mask | (1u << b));
  return mask;
}

// The caption of a button ("OK", "&Yes", "Yes to &All", ... "Cancel").
[[nodiscard]] const QString& DlgBtnCaption(TDlgButton Button);

// One request to the dialog: what DoForm receives.
struct TDialogRequest {
  QString Text;
  QStringList Params;
  bool Retry = false; // a Retry/Ignore question about a failed operation
  TMessageLevel MessageLevel = mlInformation;
  QStringList Buttons; // captions, in the order shown
  int TimeLeft = 0;    // seconds until the dialog closes by itself
};

// Answers a request with the index of the chosen caption, or -1 for no answer.
using TDialogResponder = std::function<int(const TDialogRequest&)>;

// Installs the responder behind DoForm; an empty function restores the headless one.
void SetDialogResponder(TDialogResponder Responder);
// The headless responder writes each request to standard error when this is on (the
// headless scanner turns it on); it always answers -1.
void SetHeadlessEcho(bool Echo);

// Shows a request and returns the index of the chosen caption, or -1.
[[nodiscard]] int DoForm(const QString& Text, const QStringList& Params, bool Retry,
                         TMessageLevel MessageLevel, const QStringList& Buttons, int TimeLeft);
// Shows the buttons of the set in enumeration order (15-second time-out) and returns the
// chosen one; no answer gives mbCancel.
[[nodiscard]] TDlgButton MessageD(const QString& Text, const QStringList& Params,
                                  TMessageLevel MessageLevel, TDlgButtons Buttons);

// Text with each "%i" replaced everywhere by the i-th parameter in single quotes, i = 1, 2,
// ... in turn (each pass searches the result of the previous one).
[[nodiscard]] QString ReplaceParam(const QString& Text, const QStringList& Params);

void ShowMessage(TMessageLevel MessageLevel, const QString& Text, const QStringList& Params = {});
void Information(const QString& Text);
void Warning(const QString& Text, const QStringList& Params = {});
void Error(const QString& Text, const QStringList& Params = {});

// "Error Code N - " and the system's text for the errno value N.
[[nodiscard]] QString ErrorCodeToStr(std::uint32_t ErrorCode);
// Reports ErrorCodeToStr as an error; nothing at all for 0.
void ReportErrorCode(std::uint32_t ErrorCode);

void IOError(const QString& FileName, std::uint32_t ErrorCode);
void IOErrorMessage(const QString& FileName, const QString& ErrorMsg);
// Retry/Ignore questions about a failed operation on a file: true only for Retry.
[[nodiscard]] bool IOErrorRetry(const QString& FileName, std::uint32_t ErrorCode);
[[nodiscard]] bool IOErrorMessageRetry(const QString& FileName, const QString& ErrorMsg);
// Retry/Ignore question: true only for Retry.
[[nodiscard]] bool ErrorRetry(const QString& Text);

// Asks a question (not logged here) and returns the chosen button; no answer gives mbCancel.
[[nodiscard]] TDlgButton Confirmation(const QString& Text, TDlgButtons Buttons,
                                      const QStringList& Params = {});

// Logs a caught exception at mlFatalError without a dialog, so the program goes on. With a
// sender the text is the message + " in class %1" with the sender's class name.
void ReportException(const std::exception& E, const QObject* Sender = nullptr);
void ReportException(const std::exception& E, const char* SenderClassName);
// For exceptions that are not std::exception.
void ReportException(const QString& Message, const char* SenderClassName = nullptr);

} // namespace tallyra
