/*
 * Tells the user about messages, errors and questions, and logs the messages and errors. The
 * dialogs all end in DoForm, which hands a request to one replaceable responder and gets back the
 * index of the chosen button, or -1 for none. AskWithButtons turns that index into a TDlgButton,
 * while the file errors use it directly. ReportException only logs and opens no dialog.
 */
#include "log/uMsg.h"

#include "log/uLog.h"
#include "text/uStrings.h"

#include <QMetaObject>

#include <array>
#include <cstdio>
#include <cstring>

namespace tallyra {

namespace {

// Used for messages and file errors; Confirmation passes 0 instead.
constexpr int DialogTimeOut = 15; // seconds

bool HeadlessEcho = false;

// Stands in while no other responder is set. It picks no button, so questions end as mbCancel and
// retries as false instead of blocking or looping.
int HeadlessAnswer(const TDialogRequest& request) {
  if (HeadlessEcho) {
    const QString text = ReplaceParam(request.Text, request.Params);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(MessageLevelStr(request.MessageLevel)),
                 qUtf8Printable(text));
  }
  return -1;
}

TDialogResponder& Responder() {
  static TDialogResponder responder = HeadlessAnswer;
  return responder;
}

QString TrimmedSystemText(const char* text) {
  return TrimBlanksF(QString::fromLocal8Bit(text));
}

} // namespace

const QString& DlgBtnCaption(TDlgButton Button) {
  // The order must follow the values of TDlgButton, because Button is the index. A value beyond
  // the list gets the caption of mbCancel.
  static const std::array<QString, DlgButtonCount> captions = {
      QStringLiteral("OK"),         QStringLiteral("&Yes"),       QStringLiteral("Yes to &All"),
      QStringLiteral("&Retry"),     QStringLiteral("&Ignore"),    QStringLiteral("&Abort"),
      QStringLiteral("&Delete"),    QStringLiteral("Delete All"), QStringLiteral("&No"),
      QStringLiteral("N&o to All"), QStringLiteral("Cancel")};
  return captions[Button < DlgButtonCount ? Button : mbCancel];
}

void SetDialogResponder(TDialogResponder NewResponder) {
  // An empty responder brings back HeadlessAnswer, so DoForm can call Responder() without checking
  // it.
  Responder() = NewResponder ? std::move(NewResponder) : TDialogResponder(HeadlessAnswer);
}

void SetHeadlessEcho(bool Echo) {
  HeadlessEcho = Echo;
}

int DoForm(const QString& Text, const QStringList& Params, bool Retry, TMessageLevel MessageLevel,
           const QStringList& Buttons, int TimeLeft) {
  const TDialogRequest request{Text, Params, Retry, MessageLevel, Buttons, TimeLeft};
  const int answer = Responder()(request);
  // An index outside the button list becomes -1, so callers may use any non-negative answer as an
  // index into their buttons.
  return answer >= 0 && answer < Buttons.size() ? answer : -1;
}

namespace {

TDlgButton AskWithButtons(const QString& Text, const QStringList& Params,
                          TMessageLevel MessageLevel, TDlgButtons Buttons, int TimeLeft) {
  QStringList captions;
  // Maps a position among the shown buttons back to its TDlgButton. With mbYes and mbNo offered,
  // the captions are "&Yes" and "&No", and answer 1 gives mbNo.
  std::array<TDlgButton, DlgButtonCount> offered{};
  for (int b = 0; b < DlgButtonCount; ++b) {
    if (Buttons & (1u << b)) {
      // Must run before the caption is appended, while captions.size() is still the position this
      // button will get.
      offered[static_cast<std::size_t>(captions.size())] = static_cast<TDlgButton>(b);
      captions << DlgBtnCaption(static_cast<TDlgButton>(b));
    }
  }
  const int answer = DoForm(Text, Params, false, MessageLevel, captions, TimeLeft);
  // mbCancel can come back even if Buttons does not contain it, so callers must be ready for it.
  return answer >= 0 ? offered[static_cast<std::size_t>(answer)] : mbCancel;
}

} // namespace

TDlgButton MessageD(const QString& Text, const QStringList& Params, TMessageLevel MessageLevel,
                    TDlgButtons Buttons) {
  return AskWithButtons(Text, Params, MessageLevel, Buttons, DialogTimeOut);
}

// Parameters are numbered from 1 and put in single quotes: "Cannot open %1" with a.txt gives
// "Cannot open 'a.txt'". A placeholder without a parameter stays in the text, and a parameter
// without a placeholder is left out.
QString ReplaceParam(const QString& Text, const QStringList& Params) {
  QString result = Text;
  for (qsizetype i = 0; i < Params.size(); ++i)
    result.replace(QLatin1Char('%') + QString::number(i + 1),
                   QLatin1Char('\'') + Params.at(i) + QLatin1Char('\''));
  return result;
}

void ShowMessage(TMessageLevel MessageLevel, const QString& Text, const QStringList& Params) {
  // Logged before the dialog opens, so the line does not wait for the user. The log gets the
  // finished text, the dialog the text and its parameters separately.
  MainLogAdd(ReplaceParam(Text, Params), MessageLevel);
  (void)MessageD(Text, Params, MessageLevel, DlgButtons({mbOK}));
}

void Information(const QString& Text) {
  ShowMessage(mlInformation, Text);
}

void Warning(const QString& Text, const QStringList& Params) {
  ShowMessage(mlWarning, Text, Params);
}

void Error(const QString& Text, const QStringList& Params) {
  ShowMessage(mlError, Text, Params);
}

QString ErrorCodeToStr(std::uint32_t ErrorCode) {
  char buffer[260] = {};
  // The GNU strerror_r returns the text, which need not be in the buffer.
  const char* text = strerror_r(static_cast<int>(ErrorCode), buffer, sizeof buffer);
  // For code 2 this gives "Error Code 2 - " and the system's text for it. That text is in the
  // locale's encoding, hence the conversion in TrimmedSystemText.
  return QStringLiteral("Error Code ") + QString::number(ErrorCode) + QStringLiteral(" - ") +
         TrimmedSystemText(text ? text : "");
}

void ReportErrorCode(std::uint32_t ErrorCode) {
  // Code 0 means no error, so nothing is logged or shown.
  if (ErrorCode != 0)
    Error(ErrorCodeToStr(ErrorCode));
}

namespace {

// The file name stands quoted and highlighted on its own line below the error.
int AskAboutFile(const QString& FileName, const QString& ErrorMsg, bool retry) {
  MainLogAdd(ErrorMsg + QStringLiteral(": ") + FileName, mlError);
  // Retry must stay first: IOErrorMessageRetry takes answer 0 as the wish to try again.
  const QStringList buttons = retry ? QStringList{DlgBtnCaption(mbRetry), DlgBtnCaption(mbIgnore)}
                                    : QStringList{DlgBtnCaption(mbOK)};
  return DoForm(ErrorMsg + QStringLiteral("\n%1"), {FileName}, retry, mlError, buttons,
                DialogTimeOut);
}

} // namespace

void IOError(const QString& FileName, std::uint32_t ErrorCode) {
  IOErrorMessage(FileName, ErrorCodeToStr(ErrorCode));
}

void IOErrorMessage(const QString& FileName, const QString& ErrorMsg) {
  (void)AskAboutFile(FileName, ErrorMsg, false);
}

bool IOErrorRetry(const QString& FileName, std::uint32_t ErrorCode) {
  return IOErrorMessageRetry(FileName, ErrorCodeToStr(ErrorCode));
}

bool IOErrorMessageRetry(const QString& FileName, const QString& ErrorMsg) {
  // Ignore and an unanswered dialog both give false, so a caller that loops on this result stops.
  return AskAboutFile(FileName, ErrorMsg, true) == 0;
}

bool ErrorRetry(const QString& Text) {
  MainLogAdd(Text, mlError);
  // Without an answer MessageD returns mbCancel, which counts as no retry.
  return MessageD(Text, {}, mlError, DlgButtons({mbRetry, mbIgnore})) == mbRetry;
}

// Unlike ShowMessage, this does not log the question.
TDlgButton Confirmation(const QString& Text, TDlgButtons Buttons, const QStringList& Params) {
  // A question waits for its answer: one that closed by itself while the user looked away
  // would be taken as Cancel (or, worse, be answered by a click meant for something else).
  return AskWithButtons(Text, Params, mlConfirmation, Buttons, 0);
}

void ReportException(const QString& Message, const char* SenderClassName) {
  // Called from exception handlers: nothing may escape from here.
  try {
    // A null or empty class name leaves the message as it is. Building the text stands inside the
    // try too, since it can itself throw, for instance when memory runs out.
    if (SenderClassName && *SenderClassName)
      MainLogAdd(ReplaceParam(Message + QStringLiteral(" in class %1"),
                              {QString::fromUtf8(SenderClassName)}),
                 mlFatalError);
    else
      MainLogAdd(Message, mlFatalError);
  } catch (...) {
  }
}

void ReportException(const std::exception& E, const char* SenderClassName) {
  ReportException(QString::fromUtf8(E.what()), SenderClassName);
}

void ReportException(const std::exception& E, const QObject* Sender) {
  // The conditional has type const char* even when Sender is null, so this calls the overload
  // taking a class name and does not call itself.
  ReportException(E, Sender ? Sender->metaObject()->className() : nullptr);
}

} // namespace tallyra
