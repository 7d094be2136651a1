/*
 * Shows the program's reports and questions in one modal window and keeps them as a history that
 * the user can page through. Once installed as the responder, ShowMessageDialog first looks for a
 * remembered answer, otherwise appends the request to Ignores and opens a TfMsgDlg on it; ShowItem
 * lays out an entry, Answer writes the choice into its Res, and ShowMessageDialog returns that
 * value. A request that arrives while the window is open gets -1 at once, but its entry waits and
 * is shown after the current answer. Entries are passed around by index, because appending can
 * move the records. The countdown compares two stored clock readings, FLastTick from the timer and
 * FLastMove from the user's last activity.
 */
#include "log/uMsgDlg.h"

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "controls/uDTimer.h"
#include "i18n/uDictionary.h"
#include "log/uLog.h"
#include "log/uParserMsg.h"
#include "text/uInputFormat.h"
#include "text/uOutputFormat.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <unistd.h>
#include <utility>

namespace tallyra {

// The history, created by the first request and deleted by FinalizeMessageDialog, so the dialog's
// methods test it for null. Keep an index rather than a reference across anything that may report
// a message, since Add can move the records.
TData<TIgnore>* Ignores = nullptr;
// How far later requests are answered without the user: iaSame repeats the stored answer for a
// matching question, iaAll shows nothing more and answers -1. Answer raises it and
// FinalizeMessageDialog resets it.
TIgnoreAll IgnoreAll = iaNone;
// Not null while ShowMessageDialog has a dialog up; this is the test that keeps a second one from
// opening on top of it.
TfMsgDlg* fMsgDlg = nullptr;

namespace {

// Geometry of the fixed part of the dialog, in client pixels.
constexpr int MemoLeft = 160;
constexpr int MemoTop = 48;
constexpr int CaptionLeft = 200; // "Created:" and "Time to Close:"
constexpr int PanelLeft = 284;
constexpr int PanelMinWidth = 147;
constexpr int LeftColumnBottom = 81; // ButtonExit's bottom edge
constexpr int AnswerButtonHeight = 23;
constexpr int AnswerButtonMinWidth = 81;
constexpr int ButtonGap = 8;
constexpr int ScrollBarAllowance = 20;
// Taken off the height available to the memo, for the parts above and below it. Those need 48 + 8
// + 31 = 87 pixels and the memo adds 6 to its lines, so the tallest dialog stays at least 35
// pixels short of the work area, as long as one text line fits.
constexpr int WorkAreaReserve = 128;
constexpr std::size_t MaxRetryCounts = 64; // questions whose automatic retries are counted

// Empty until SetMessageSoundHook is called; ShowMessageDialog then plays nothing.
TMessageSoundHook& SoundHook() {
  static TMessageSoundHook hook;
  return hook;
}

// The automatic "&Retry" answers given to one question with one set of parameters since a
// dialog was last shown.
struct TRetryCount {
  // Index into Ignores. It stays valid because entries are only appended, and
  // FinalizeMessageDialog clears the counts together with the history.
  std::int64_t Entry = -1;
  QStringList Params;
  // Goes up with each request checked, including the one that is refused for exceeding the limit.
  int Count = 0;
};

// In order of insertion, which lets AutomaticAnswerAllowed drop the oldest count from the front.
std::vector<TRetryCount>& RetryCounts() {
  static std::vector<TRetryCount> counts;
  return counts;
}

// Milliseconds of the timers' clock, so that a test clock drives the time-out too.
std::int64_t TickCount() {
  const std::int64_t frequency = TimerFrequency();
  const std::int64_t now = TimerClock();
  // With a whole number of ticks per millisecond an integer division is exact and cannot overflow:
  // at 1,000,000,000 ticks per second the divisor is 1,000,000. Other frequencies multiply first,
  // in long double, as now * 1000 could exceed 64 bits.
  if (frequency % 1000 == 0)
    return now / (frequency / 1000);
  return static_cast<std::int64_t>(static_cast<long double>(now) * 1000 / frequency);
}

// The newest entry answered with the all-button that matches the request, or -1.
std::int64_t FindRepeated(const TDialogRequest& Request) {
  // Searches from the end so that the user's latest decision wins over an earlier one for the same
  // question.
  for (std::int64_t i = Ignores->Count() - 1; i >= 0; --i) {
    const TIgnore& entry = Ignores->Get(i);
    // Text is compared with its placeholders unfilled and Params are left out, so an answer given
    // for one file also covers the same question about another file.
    if (entry.Ignore != iaNone && entry.Retry == Request.Retry &&
        entry.MsgType == Request.MessageLevel && entry.Text == Request.Text)
      return i;
  }
  return -1;
}

// Whether the automatic answer of entry Index may be given to Request: anything but
// "&Retry" always; "&Retry" at most MaxAutomaticRetries times for the same question and
// parameters until a dialog is shown. Answers to other messages in between (a retry loop
// that also reports something each round) do not start the count again.
bool AutomaticAnswerAllowed(std::int64_t Index, const TDialogRequest& Request) {
  const TIgnore& entry = Ignores->Get(Index);
  // The range test comes first because Res is -1 in an unanswered entry. Captions are stored
  // untranslated, which is why they can be compared with DlgBtnCaption directly.
  const bool retry = entry.Res >= 0 && entry.Res < entry.Buttons.size() &&
                     entry.Buttons.at(entry.Res) == DlgBtnCaption(mbRetry);
  if (!retry)
    return true;
  std::vector<TRetryCount>& counts = RetryCounts();
  // Parameters are part of the key: every file has its own allowance of retries, though one entry
  // answers for all of them.
  auto found = std::find_if(counts.begin(), counts.end(), [&](const TRetryCount& Count) {
    return Count.Entry == Index && Count.Params == Request.Params;
  });
  if (found == counts.end()) {
    // Many files that each needed a retry or two: the oldest counts are forgotten, so the
    // search stays short.
    if (counts.size() >= MaxRetryCounts)
      counts.erase(counts.begin());
    // The iterator returned by insert is used below, since both erase and insert invalidate the
    // one from find_if.
    found = counts.insert(counts.end(), {Index, Request.Params, 0});
  }
  // The call after the last allowed retry returns false, and ShowMessageDialog then goes on to ask
  // the user instead of retrying forever.
  return ++found->Count <= MaxAutomaticRetries;
}

// Appends the request as an unanswered entry and returns its index. Text is kept untranslated and
// with its placeholders, as FindRepeated compares it in that form and FillMemo translates it only
// for display.
std::int64_t AddEntry(const TDialogRequest& Request) {
  TIgnore& entry = Ignores->Add();
  entry.MsgType = Request.MessageLevel;
  entry.Retry = Request.Retry;
  entry.Ignore = iaNone;
  entry.Text = Request.Text;
  entry.Param = Request.Params;
  entry.Res = -1;
  entry.Buttons = Request.Buttons;
  entry.DateTime = Now();
  // TimeLeft has 16 bits, so a request of 70000 seconds is held at 65535 instead of wrapping round
  // to 4464. Zero or less becomes 0, which means no time-out.
  entry.TimeLeft = static_cast<std::uint16_t>(std::clamp(Request.TimeLeft, 0, 65535));
  return Ignores->Count() - 1;
}

// The oldest entry that waits to be shown, or -1.
std::int64_t OldestUnanswered() {
  // Seen keeps out messages that were on screen but closed or timed out without an answer; they
  // are not brought up a second time.
  for (std::int64_t i = 0; i < Ignores->Count(); ++i)
    if (Ignores->Get(i).Res < 0 && !Ignores->Get(i).Seen)
      return i;
  return -1;
}

// The number of lines Lines take in a memo TextWidth pixels wide, wrapped where the memo
// wraps them; counting stops at Limit.
int ShownLineCount(const QStringList& Lines, const QFont& Font, int TextWidth, int Limit) {
  QTextOption option;
  // Has to match the memo's own wrapping, otherwise PlaceControls would size the memo for a
  // different number of lines.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  const qreal lineWidth = std::max(TextWidth, 1);
  int count = 0;
  for (const QString& line : Lines) {
    // Stopping early keeps a very long text cheap: the caller only needs to know that the limit
    // was reached. The result never exceeds a positive Limit.
    if (count >= Limit)
      break;
    QTextLayout layout(line, Font);
    layout.setTextOption(option);
    layout.beginLayout();
    int wrapped = 0;
    for (QTextLine row = layout.createLine(); row.isValid() && count + wrapped < Limit;
         row = layout.createLine()) {
      row.setLineWidth(lineWidth);
      ++wrapped;
    }
    layout.endLayout();
    // An empty line still takes up one row.
    count += std::max(wrapped, 1);
  }
  return count;
}

// Finds the main window by object name rather than by type. A hidden one does not count, and null
// tells ButtonExitClick that there is nothing to close in an orderly way.
QWidget* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("fMain") && widget->isVisible())
      return widget;
  return nullptr;
}

// The image control: paints the level's icon.
class TLevelImage final : public QWidget {
public:
  explicit TLevelImage(QWidget* Parent) : QWidget(Parent) {}
  void SetPicture(const QImage& Value) {
    FPicture = Value;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    // A null picture, as MessageLevelIcon returns for mlNone, leaves the area unpainted.
    if (FPicture.isNull())
      return;
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
  }

private:
  QImage FPicture;
};

// Leaves the changed font and pen set on Canvas, so a caller that draws afterwards has to choose
// its own.
void DrawSign(QPainter& Canvas, const QString& Sign, const QColor& Colour, const QRect& Area) {
  QFont font = Canvas.font();
  font.setBold(true);
  font.setPixelSize(20);
  Canvas.setFont(font);
  Canvas.setPen(Colour);
  Canvas.drawText(Area, Qt::AlignCenter, Sign);
}

void DrawApplicationIcon(QPainter& Canvas) {
  const QIcon icon = QApplication::windowIcon();
  // The program's window icon is used if there is one; otherwise a small window shape is drawn, so
  // a fatal error always has a picture.
  if (!icon.isNull()) {
    Canvas.drawPixmap(0, 0, icon.pixmap(32, 32));
    return;
  }
  Canvas.setPen(QColor(64, 64, 64));
  Canvas.setBrush(Qt::white);
  Canvas.drawRect(2, 4, 27, 23);
  Canvas.fillRect(3, 5, 26, 5, QColor(0, 0, 160));
}

} // namespace

// Maps a level to the name handed to the sound hook. Levels share names, and mlNone gives an empty
// string, for which ShowMessageDialog skips the hook.
QString MessageSoundName(TMessageLevel Level) {
  switch (Level) {
  case mlConfirmation:
    return QStringLiteral("SystemQuestion");
  case mlDebug:
  case mlInformation:
  case mlWarning:
    return QStringLiteral("SystemExclamation");
  case mlError:
  case mlFatalError:
    return QStringLiteral("SystemHand");
  case mlNone:
    break;
  }
  return {};
}

void SetMessageSoundHook(TMessageSoundHook Hook) {
  SoundHook() = std::move(Hook);
}

QImage MessageLevelIcon(TMessageLevel Level) {
  if (Level == mlNone)
    return {};
  QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter canvas(&icon);
  canvas.setRenderHint(QPainter::Antialiasing);
  // One pixel is kept free on each side so that the antialiased outline is not cut off at the
  // image's edge.
  const QRect area = icon.rect().adjusted(1, 1, -1, -1);
  switch (Level) {
  case mlConfirmation:
  case mlInformation:
    canvas.setPen(QColor(0, 40, 140));
    canvas.setBrush(QColor(40, 100, 220));
    canvas.drawEllipse(area);
    DrawSign(canvas, Level == mlConfirmation ? QStringLiteral("?") : QStringLiteral("i"), Qt::white,
             area);
    break;
  case mlDebug: {
    const QColor tiles[] = {QColor(230, 60, 30), QColor(110, 190, 40), QColor(30, 150, 230),
                            QColor(250, 190, 20)};
    // The index is split into column (i % 2) and row (i / 2) with a step of 14, which leaves 2
    // pixels between tiles of 12. Tile 3 starts at (17, 17).
    for (int i = 0; i < 4; ++i)
      canvas.fillRect(3 + (i % 2) * 14, 3 + (i / 2) * 14, 12, 12, tiles[i]);
    break;
  }
  case mlWarning: {
    QPainterPath triangle;
    triangle.moveTo(16, 1);
    triangle.lineTo(31, 29);
    triangle.lineTo(1, 29);
    triangle.closeSubpath();
    canvas.setPen(QColor(120, 90, 0));
    canvas.setBrush(QColor(250, 210, 30));
    canvas.drawPath(triangle);
    // The area starts lower than the triangle's tip so that the sign sits in the wide part.
    DrawSign(canvas, QStringLiteral("!"), Qt::black, QRect(1, 8, 30, 22));
    break;
  }
  case mlError:
    canvas.setPen(QColor(120, 0, 0));
    canvas.setBrush(QColor(210, 30, 30));
    canvas.drawEllipse(area);
    canvas.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    canvas.drawLine(10, 10, 21, 21);
    canvas.drawLine(21, 10, 10, 21);
    break;
  case mlFatalError:
    DrawApplicationIcon(canvas);
    break;
  case mlNone:
    break;
  }
  return icon;
}

// Fills the placeholders in a single pass, so a parameter that itself contains "%2" is shown as it
// is, unlike with ReplaceParam. Spans, if given, receives the place of each parameter without its
// quotes. "Copy %1 to %2" with a and b gives "Copy 'a' to 'b'" and the spans {0, 6, 1} and {1, 13,
// 1}.
QString MemoText(const QString& Text, const QStringList& Params, std::vector<TParamSpan>* Spans) {
  QString result;
  result.reserve(Text.size());
  const qsizetype length = Text.size();
  qsizetype i = 0;
  while (i < length) {
    if (Text[i] != u'%') {
      result += Text[i++];
      continue;
    }
    // All digits that follow are taken as one number: "%12" means parameter 12, never parameter 1
    // followed by a 2.
    qsizetype end = i + 1;
    while (end < length && Text[end] >= u'0' && Text[end] <= u'9')
      ++end;
    bool ok = false;
    // ok stays false when no digit follows or the number does not fit an int, so both cases end as
    // plain text, just like "%0" and numbers beyond the list.
    const int number = end > i + 1 ? Text.mid(i + 1, end - i - 1).toInt(&ok) : 0;
    if (ok && number >= 1 && number <= Params.size()) {
      const QString& param = Params.at(number - 1);
      result += u'\'';
      if (Spans != nullptr)
        Spans->push_back(
            {number - 1, static_cast<int>(result.size()), static_cast<int>(param.size())});
      result += param;
      result += u'\'';
      i = end;
      continue;
    }
    // A per-cent sign that names no parameter stays, and so do the digits after it.
    result += u'%';
    // Only the sign is skipped; the digits are copied by the next rounds of the loop.
    ++i;
  }
  return result;
}

QColor ParamColor(int Index, const QColor& TextColor) {
  // Walks round a colour circle of 6 sides with 255 steps each, 1530 in all, moving 128 per
  // parameter so that neighbours differ clearly. Index 2 gives 256, which is side 1, offset 1: red
  // 254, green 255, blue 0. Index 12 comes round to 6, almost the colour of index 0.
  const int hue = static_cast<int>((static_cast<std::int64_t>(std::max(Index, 0)) * 128) % 1530);
  const int side = hue / 255, offset = hue % 255;
  int red = 0, green = 0, blue = 0;
  switch (side) {
  case 0:
    red = 255, green = offset;
    break;
  case 1:
    red = 255 - offset, green = 255;
    break;
  case 2:
    green = 255, blue = offset;
    break;
  case 3:
    green = 255 - offset, blue = 255;
    break;
  case 4:
    red = offset, blue = 255;
    break;
  default:
    red = 255, blue = 255 - offset;
    break;
  }
  // Averaging with the text colour keeps the result readable on the form: index 0 becomes (127, 0,
  // 0) with black text and (255, 127, 127) with white text.
  return {(TextColor.red() + red) / 2, (TextColor.green() + green) / 2,
          (TextColor.blue() + blue) / 2};
}

// --- The history and the entry ---

int ShowMessageDialog(const TDialogRequest& Request) {
  if (Ignores == nullptr)
    Ignores = new TData<TIgnore>();
  // An answer found here is returned without a new history entry, so a long run of repeats does
  // not fill the list.
  if (IgnoreAll == iaSame) {
    const std::int64_t repeated = FindRepeated(Request);
    if (repeated >= 0 && AutomaticAnswerAllowed(repeated, Request))
      return Ignores->Get(repeated).Res;
  }
  const std::int64_t index = AddEntry(Request);
  // Updates the total in the open dialog, so the user can see that another message has come in.
  if (fMsgDlg != nullptr)
    fMsgDlg->PanelCount->setText(NumToText(Ignores->Count(), 0, ofDisplay));
  // The entry is already stored at this point, so suppressed messages can still be paged to. The
  // caller gets "no answer" even if the user answers the waiting entry later.
  if (IgnoreAll == iaAll || fMsgDlg != nullptr)
    return -1;
  // Installed in a program without widgets, the dialog answers like the headless responder.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    return -1;

  // From here on the user sees a question again, so every automatic retry allowance starts anew.
  RetryCounts().clear();
  std::unique_ptr<TfMsgDlg> dialog = std::make_unique<TfMsgDlg>();
  // Set before the sound is played: a report made by the hook then finds a dialog and is queued
  // instead of opening a second one.
  fMsgDlg = dialog.get();
  // Declared after dialog and therefore destroyed before it, also when an exception leaves the
  // function; fMsgDlg never points to a destroyed form.
  struct TClear {
    ~TClear() { fMsgDlg = nullptr; }
  } clear;
  const QString sound = MessageSoundName(Request.MessageLevel);
  if (!sound.isEmpty() && SoundHook()) {
    // A sound that cannot play must not keep the question from the user.
    try {
      SoundHook()(sound);
    } catch (const std::exception& E) {
      ReportException(E, "TfMsgDlg");
    } catch (...) {
      ReportException(QStringLiteral("Unknown exception"), "TfMsgDlg");
    }
  }
  // A report made while the sound started (a broken wave file) waits behind this message.
  dialog->ShowForm(index);
  // Fetched again by index, as the modal loop may have added entries and moved the records. It is
  // still -1 if the dialog was closed or timed out without an answer.
  return Ignores->Get(index).Res;
}

void InstallMessageDialog() {
  SetDialogResponder(ShowMessageDialog);
}

void FinalizeMessageDialog() {
  // The responder goes first: a report made from here on gets the headless answer and cannot
  // create the history again.
  SetDialogResponder({});
  delete Ignores;
  Ignores = nullptr;
  IgnoreAll = iaNone;
  RetryCounts().clear();
}

// --- The dialog ---

TfMsgDlg::TfMsgDlg(QWidget* Parent) : TDForm(Parent) {
  setObjectName(QStringLiteral("fMsgDlg"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  SetBackground(baGradient);
  CreateControls();
  resize(439, 135);
  // The filter goes on the application because keys and mouse moves are delivered to the child
  // controls, not to the form. It comes last since eventFilter uses controls that CreateControls
  // makes.
  qApp->installEventFilter(this);
}

TfMsgDlg::~TfMsgDlg() = default;

void TfMsgDlg::CreateControls() {
  const auto label = [this](const char* Name, const QRect& Place, const QString& Caption,
                            bool Panel) {
    auto* control = new TDLabel(this);
    control->setObjectName(QLatin1String(Name));
    control->setGeometry(Place);
    control->SetCaption(Caption);
    control->SetBevelOuter(Panel ? bvLowered : bvNone);
    return control;
  };
  const auto button = [this](const char* Name, const QRect& Place) {
    auto* control = new TDButton(this);
    control->setObjectName(QLatin1String(Name));
    control->ensurePolished();
    control->setGeometry(Place);
    return control;
  };

  LabelMessage =
      label("LabelMessage", QRect(8, 8, 144, 17), Translate(QStringLiteral("Message")), false);
  ButtonLeft = button("ButtonLeft", QRect(8, 29, 21, 21));
  ButtonLeft->setText(QStringLiteral("Left"));
  ButtonLeft->SetOnClick([this](TDButton&) {
    if (ActItem > 0)
      ShowItem(ActItem - 1);
  });
  EditIndex = new TDEdit(this);
  EditIndex->setObjectName(QStringLiteral("EditIndex"));
  EditIndex->setGeometry(31, 29, 48, 21);
  // textEdited is emitted for the user's typing only, so the setText in ShowItem does not call
  // back into EditIndexChange.
  connect(EditIndex, &QLineEdit::textEdited, this, [this] { EditIndexChange(); });
  LabelX = label("LabelX", QRect(81, 29, 10, 21), QStringLiteral("/"), false);
  LabelX->SetAlignment(taCenter);
  PanelCount = new TDEdit(this);
  PanelCount->setObjectName(QStringLiteral("PanelCount"));
  PanelCount->setGeometry(93, 29, 36, 21);
  PanelCount->setReadOnly(true);
  ButtonRight = button("ButtonRight", QRect(131, 29, 21, 21));
  ButtonRight->setText(QStringLiteral("Right"));
  ButtonRight->SetOnClick([this](TDButton&) {
    if (Ignores != nullptr && ActItem + 1 < Ignores->Count())
      ShowItem(ActItem + 1);
  });
  ButtonExit = button("ButtonExit", QRect(8, 56, 144, 25));
  ButtonExit->SetOnClick([this](TDButton&) { ButtonExitClick(); });

  auto* image = new TLevelImage(this);
  image->setObjectName(QStringLiteral("Image"));
  image->setGeometry(MemoLeft, 8, 32, 32);
  Image = image;
  LabelCreated = label("LabelCreated", QRect(CaptionLeft, 8, 80, 17),
                       Translate(QStringLiteral("Created:")), false);
  PanelCreated = label("PanelCreated", QRect(PanelLeft, 8, PanelMinWidth, 17), {}, true);
  LabelTimeLeft = label("LabelTimeLeft", QRect(CaptionLeft, 27, 80, 17),
                        Translate(QStringLiteral("Time to Close:")), false);
  PanelTimeLeft = label("PanelTimeLeft", QRect(PanelLeft, 27, PanelMinWidth, 17), {}, true);

  MemoMsg = new TDMemo(this);
  MemoMsg->setObjectName(QStringLiteral("MemoMsg"));
  MemoMsg->setReadOnly(true);
  MemoMsg->setGeometry(MemoLeft, MemoTop, 271, 45);
  QPalette colours = MemoMsg->palette();
  // Gives the read-only text the colour of the buttons instead of that of an input field.
  colours.setColor(QPalette::Base, colours.color(QPalette::Button));
  MemoMsg->setPalette(colours);

  ButtonAll = button("ButtonAll", QRect(8, 0, 144, AnswerButtonHeight));
  ButtonAll->SetAutoChange(true);

  Timer1 = std::make_unique<TDTimer>();
  // Stays off until ShowForm, so no tick can arrive before an entry is shown.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(1000);
  Timer1->SetOnTimer([this](TDTimer&) { Timer1Timer(); });

  ButtonAll->setText(Translate(QStringLiteral("&Use Answer for All")));
  ButtonExit->setText(Translate(QStringLiteral("&Close Program")));
}

void TfMsgDlg::ShowForm(std::int64_t Item) {
  // Equal values mean that no idle time has passed, so the first message starts with its full
  // time.
  FLastTick = FLastMove = TickCount();
  // A negative Item stands for the newest entry.
  ShowItem(Item >= 0 ? Item : Ignores->Count() - 1);
  Center();
  Timer1->SetEnabled(true);
  ExecModal();
  Timer1->SetEnabled(false);
}

void TfMsgDlg::ShowItem(std::int64_t Index) {
  if (Ignores == nullptr || Ignores->IsEmpty())
    return;
  // An index out of range shows the nearest entry instead of failing.
  ActItem = std::clamp<std::int64_t>(Index, 0, Ignores->Count() - 1);
  // Paging to an entry counts as seeing it: OldestUnanswered will not offer it again, even if the
  // user moves on without answering.
  Ignores->Get(ActItem).Seen = true;
  // A copy: a message reported while the entry is laid out would move the history's records.
  const TIgnore entry = Ignores->Get(ActItem);
  PanelCount->setText(NumToText(Ignores->Count(), 0, ofDisplay));
  // While the user types a number the field is left alone, otherwise the text would be replaced
  // under the cursor.
  if (!FEditing)
    EditIndex->setText(NumToText(ActItem + 1, 0, ofDisplay));
  PanelCreated->SetCaption(DateTimeToText(entry.DateTime, 0, ofDisplay));
  SetCaption(Translate(MessageLevelStr(entry.MsgType)));
  FIcon = MessageLevelIcon(entry.MsgType);
  static_cast<TLevelImage*>(Image)->SetPicture(FIcon);
  // Must come before PlaceControls, which measures the memo's text; the date caption above is
  // measured there too.
  FillMemo(entry);
  PlaceControls(entry);
  UpdateTimeLeft();
  // Without tracking, Qt reports mouse moves only while a button is held, and the countdown would
  // not notice the user. It is repeated for each entry because PlaceButtons may have created new
  // buttons.
  for (QWidget* child : findChildren<QWidget*>())
    child->setMouseTracking(true);
  setMouseTracking(true);
  // On the first showing the form is not visible yet, and showEvent sets the focus instead.
  if (isVisible() && !FEditing && FButtonsUsed > 0 && FButtons.front()->Enabled())
    FButtons.front()->setFocus();
}

void TfMsgDlg::FillMemo(const TIgnore& Entry) {
  // A text made by ErrorCodeToStr contains a number and the system's own wording, so it is not
  // looked up in the dictionary.
  const QString text =
      Entry.Text.startsWith(QLatin1String("Error Code")) ? Entry.Text : Translate(Entry.Text);
  FSpans.clear();
  MemoMsg->setPlainText(MemoText(text, Entry.Param, &FSpans));
  const QColor textColour = palette().color(QPalette::WindowText);
  for (const TParamSpan& span : FSpans) {
    QTextCursor cursor(MemoMsg->document());
    // Span positions count characters of the finished text, quotes included, which is what the
    // cursor expects. Only the parameter becomes bold and coloured, not its quotes.
    cursor.setPosition(span.Start);
    cursor.setPosition(span.Start + span.Length, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setForeground(ParamColor(span.Param, textColour));
    cursor.mergeCharFormat(format);
  }
  // Brings the beginning of a long text into view.
  MemoMsg->moveCursor(QTextCursor::Start);
}

void TfMsgDlg::PlaceControls(const TIgnore& Entry) {
  const QScreen* monitor = screen();
  const QRect workArea = monitor != nullptr ? monitor->availableGeometry() : QRect(0, 0, 1024, 768);
  QSize frame = frameGeometry().size() - size();
  // Before the first showing the window manager's frame is not known yet: estimate it.
  if (!isVisible() || frame.isEmpty())
    frame = frame.expandedTo(QSize(2 * 4, 2 * 4 + style()->pixelMetric(QStyle::PM_TitleBarHeight)));

  // The whole text is measured in bold because the parameters are shown that way; plain parts then
  // usually get a little room to spare.
  QFont bold = MemoMsg->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const QFontMetrics plain(font());

  // The captions keep their whole (translated) text; the values stand right of them.
  const int captionWidth =
      std::max({PanelLeft - CaptionLeft - 4, plain.horizontalAdvance(LabelCreated->Caption()) + 6,
                plain.horizontalAdvance(LabelTimeLeft->Caption()) + 6});
  // With short captions this is 200 + 80 + 4 = 284, the place given in CreateControls; longer
  // translations push the values to the right.
  const int panelLeft = CaptionLeft + captionWidth + 4;
  const int panelWidth =
      std::max(PanelMinWidth, plain.horizontalAdvance(PanelCreated->Caption()) + 8);
  LabelCreated->resize(captionWidth, LabelCreated->height());
  LabelTimeLeft->resize(captionWidth, LabelTimeLeft->height());
  PanelCreated->setGeometry(panelLeft, PanelCreated->y(), panelWidth, PanelCreated->height());
  PanelTimeLeft->setGeometry(panelLeft, PanelTimeLeft->y(), panelWidth, PanelTimeLeft->height());

  // Room beside the text inside the memo: its frame and the document's margins, and the gap
  // of 2 to the client's right edge.
  const int memoExtra = 2 * MemoMsg->frameWidth() +
                        2 * static_cast<int>(std::ceil(MemoMsg->document()->documentMargin()));
  const int textExtra = std::max(12, memoExtra + 2 + 1);
  int width = panelLeft + panelWidth + 8;
  const QStringList lines = MemoMsg->toPlainText().split(u'\n');
  for (const QString& line : lines)
    width = std::max(width, metrics.horizontalAdvance(line) + MemoLeft + textExtra);
  // Uses the same width formula as PlaceButtons, and the two must stay equal. Two buttons of
  // minimum width need 2 * (81 + 8) = 178, so the dialog gets at least 338 and the row begins at
  // 160, clear of ButtonAll, which ends at 152.
  int buttonsWidth = 0;
  for (const QString& caption : Entry.Buttons)
    buttonsWidth += std::max(AnswerButtonMinWidth,
                             plain.horizontalAdvance(StripAccessKeys(Translate(caption))) + 10) +
                    ButtonGap;
  width = std::max(width, MemoLeft + buttonsWidth);
  // Even on a very narrow work area the memo keeps about 100 pixels.
  const int maxWidth = std::max(workArea.width() - frame.width(), MemoLeft + 100);
  width = std::min(width, maxWidth);

  const int lineHeight = std::max(QFontMetrics(MemoMsg->font()).lineSpacing(), 1);
  const int room = workArea.height() - frame.height() - WorkAreaReserve;
  // For example, a work area 768 high with a frame of 30 and lines of 16 leaves 768 - 30 - 128 =
  // 610, which is 38 lines and a memo of at most 614 pixels.
  const int maxLines = std::max(room / lineHeight, 1);
  const int maxMemoHeight = maxLines * lineHeight + 6;
  // Lines too long for the widest dialog wrap, and the height counts what they wrap to.
  const int shownLines =
      ShownLineCount(lines, bold, width - 2 - MemoLeft - memoExtra, maxLines + 1);
  // One spare line is added and at least three are shown: a single line of 16 pixels gives 3 * 16
  // + 6 = 54. The count above may stop at maxLines + 1, as that already exceeds the maximum here.
  int memoHeight = std::max(shownLines + 1, 3) * lineHeight + 6;
  if (memoHeight > maxMemoHeight) {
    memoHeight = maxMemoHeight;
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Makes up for the width the scroll bar takes from the text, as far as the screen allows.
    width = std::min(width + ScrollBarAllowance, maxWidth);
  } else {
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  MemoMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoMsg->setGeometry(MemoLeft, MemoTop, width - 2 - MemoLeft, memoHeight);

  // The row stays below both the memo and ButtonExit, so with a short memo it starts no higher
  // than 89.
  const int rowTop = std::max(MemoTop + memoHeight + 8, LeftColumnBottom + 8);
  PlaceButtons(Entry, width, rowTop);
  // The 31 pixels are the button height of 23 and a margin of 8. The size is fixed anew for each
  // entry and cannot be changed by dragging.
  setFixedSize(width, rowTop + 31);
  // A larger message shown in the open dialog must not push it off the work area.
  if (isVisible())
    KeepInsideWorkArea();
}

void TfMsgDlg::PlaceButtons(const TIgnore& Entry, int ClientWidth, int Top) {
  // An answered entry is shown as a record: its chosen button is down and none can be pressed.
  const bool unanswered = Entry.Res < 0;
  ButtonAll->move(8, Top);
  ButtonAll->SetDown(Entry.Ignore != iaNone);
  ButtonAll->SetEnabled(unanswered);

  const QFontMetrics plain(font());
  const int count = static_cast<int>(Entry.Buttons.size());
  // Buttons are created when an entry needs more than there are, and then reused. The handler
  // captures only the position, so the same button serves any entry; the form owns them as their
  // parent.
  while (static_cast<int>(FButtons.size()) < count) {
    const int index = static_cast<int>(FButtons.size());
    auto* answer = new TDButton(this);
    answer->setObjectName(QStringLiteral("Button") + QString::number(index));
    answer->ensurePolished();
    answer->SetOnClick([this, index](TDButton&) { Answer(index); });
    FButtons.push_back(answer);
  }
  // Placed from the last button leftwards, so that the row ends at the right edge and still reads
  // in the order of the captions.
  int right = ClientWidth - 8;
  for (int i = count - 1; i >= 0; --i) {
    TDButton* answer = FButtons[static_cast<std::size_t>(i)];
    const QString caption = Translate(Entry.Buttons.at(i));
    const int w =
        std::max(AnswerButtonMinWidth, plain.horizontalAdvance(StripAccessKeys(caption)) + 10);
    answer->setText(caption);
    answer->setGeometry(right - w, Top, w, AnswerButtonHeight);
    right -= w + ButtonGap;
    // The first caption is the default and the last one the cancel choice, matching what
    // eventFilter does for Enter and Escape. A single button is both.
    answer->setDefault(i == 0);
    answer->SetCancel(i == count - 1);
    answer->SetDown(i == Entry.Res);
    answer->SetEnabled(unanswered);
    answer->show();
  }
  // Left over from an entry with more answers; they are hidden, not deleted.
  for (std::size_t i = static_cast<std::size_t>(count); i < FButtons.size(); ++i)
    FButtons[i]->hide();
  FButtonsUsed = count;
  // The order is set again each time, as buttons made later would otherwise come last.
  QWidget* previous = ButtonAll;
  for (int i = 0; i < count; ++i) {
    setTabOrder(previous, FButtons[static_cast<std::size_t>(i)]);
    previous = FButtons[static_cast<std::size_t>(i)];
  }
}

// Only the buttons of the entry on show; FButtons may hold hidden ones behind them.
std::vector<TDButton*> TfMsgDlg::AnswerButtons() const {
  return {FButtons.begin(), FButtons.begin() + FButtonsUsed};
}

void TfMsgDlg::Answer(int Index) {
  if (Ignores == nullptr || ActItem >= Ignores->Count())
    return;
  TIgnore& entry = Ignores->Get(ActItem);
  // The first answer is final. Index is checked against this entry's own captions, since the
  // buttons are shared between entries.
  if (entry.Res >= 0 || Index < 0 || Index >= entry.Buttons.size())
    return;
  entry.Res = Index;
  // With ButtonAll down the entry becomes a rule for later requests: FindRepeated looks for
  // entries whose Ignore is not iaNone.
  if (ButtonAll->Down()) {
    entry.Ignore = ShiftDown ? iaAll : iaSame;
    // The mode only ever grows: "Never Show" is not taken back by a later answer.
    if (IgnoreAll != iaAll)
      IgnoreAll = entry.Ignore;
  } else {
    entry.Ignore = iaNone;
  }
  // Ends the countdown for this entry, so paging back to it later does not close the dialog.
  entry.TimeLeft = 0;
  // An answer is activity too: the next message shown gets its full time.
  MouseMoved();
  // "Never Show" means no further message now either, not even the waiting ones.
  const std::int64_t next = IgnoreAll == iaAll ? -1 : OldestUnanswered();
  // The caller of a waiting entry has already received -1; an answer given now is kept in the
  // history and counts for later requests if ButtonAll is down.
  if (next >= 0)
    ShowItem(next);
  else
    close();
}

void TfMsgDlg::Timer1Timer() {
  FLastTick = TickCount();
  UpdateTimeLeft();
  if (Ignores == nullptr || ActItem >= Ignores->Count())
    return;
  const TIgnore& entry = Ignores->Get(ActItem);
  // The limit is that of the entry on show, so paging changes it. With 15 the dialog closes at the
  // first tick at which 15000 ms have passed without activity, and Res stays -1.
  if (entry.TimeLeft != 0 && FLastTick - FLastMove >= std::int64_t{entry.TimeLeft} * 1000)
    close();
}

void TfMsgDlg::UpdateTimeLeft() {
  if (Ignores == nullptr || ActItem >= Ignores->Count())
    return;
  const TIgnore& entry = Ignores->Get(ActItem);
  if (entry.TimeLeft == 0) {
    PanelTimeLeft->SetCaption({});
    return;
  }
  // Taking off 1 makes a limit of 15 start at 14999 ms; at the final tick the value would be -1
  // and is held at 0.
  const std::int64_t left = std::int64_t{entry.TimeLeft} * 1000 - (FLastTick - FLastMove) - 1;
  PanelTimeLeft->SetCaption(MsToText(std::max<std::int64_t>(left, 0), tdShort, 0, ofDisplay));
}

void TfMsgDlg::MouseMoved() {
  // Time is measured from the last tick, not from the move itself, so a stream of mouse events
  // resets the countdown and redraws the label at most once per tick.
  if (FLastMove == FLastTick)
    return;
  FLastMove = FLastTick;
  UpdateTimeLeft();
}

void TfMsgDlg::SetShift(bool Down) {
  // Answer and ButtonExitClick read this flag, so the captions changed below always tell what a
  // click will do.
  ShiftDown = Down;
  // Auto-repeat of the key and every other event with the same state end here, without translating
  // the captions again.
  if (FShiftCaptions == Down)
    return;
  FShiftCaptions = Down;
  ButtonAll->setText(
      Translate(Down ? QStringLiteral("Never Show") : QStringLiteral("Use Answer for All")));
  ButtonExit->setText(
      Translate(Down ? QStringLiteral("Terminate") : QStringLiteral("Close Program")));
}

void TfMsgDlg::ButtonExitClick() {
  QWidget* main = MainWindow();
  // Shift, or no visible main window to close, ends the process immediately with status 1.
  if (ShiftDown || main == nullptr)
    _exit(1); // at once, saving nothing
  // The dialog ends first, so the main window closes (and saves) outside its modal loop.
  close();
  QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
}

void TfMsgDlg::EditIndexChange() {
  if (Ignores == nullptr || Ignores->IsEmpty())
    return;
  TParserMessages problems;
  const std::int32_t count =
      static_cast<std::int32_t>(std::min<std::int64_t>(Ignores->Count(), INT32_MAX));
  // The field counts from 1 and ActItem from 0: typing 3 shows entry 2. Nothing here reads
  // problems afterwards, so half-typed input brings up no message.
  const std::int32_t number = StrToValI(
      EditIndex->text(), ifDisplay, 1, static_cast<std::int32_t>(ActItem + 1), count, 1, &problems);
  if (number - 1 == ActItem)
    return;
  // Tells ShowItem to leave both the field's text and the keyboard focus where they are while the
  // user is typing.
  FEditing = true;
  ShowItem(number - 1);
  FEditing = false;
}

bool TfMsgDlg::Owns(const QObject* Object) const {
  if (Object == nullptr || !Object->isWidgetType())
    return false;
  const auto* widget = static_cast<const QWidget*>(Object);
  return widget == this || isAncestorOf(widget);
}

bool TfMsgDlg::eventFilter(QObject* Watched, QEvent* Event) {
  // The filter sees every event of the application, so the cheap test of the type comes before the
  // search through parents in Owns.
  const QEvent::Type type = Event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseMove &&
      type != QEvent::HoverMove && type != QEvent::MouseButtonPress &&
      type != QEvent::MouseButtonRelease)
    return false;
  if (!Owns(Watched))
    return false;
  switch (type) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease: {
    const auto* key = static_cast<QKeyEvent*>(Event);
    // For the Shift key itself the event type decides, as the modifiers can still describe the
    // state before the key changed. Any other key reports Shift reliably enough to correct a
    // missed change.
    if (key->key() == Qt::Key_Shift) {
      SetShift(type == QEvent::KeyPress);
      return false;
    }
    SetShift(key->modifiers().testFlag(Qt::ShiftModifier));
    if (type != QEvent::KeyPress)
      return false;
    TDButton* target = nullptr;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter presses the button that has the focus, and the first answer if the focus is
      // elsewhere, for instance in the memo.
      target = qobject_cast<TDButton*>(focusWidget());
      if (target == nullptr && FButtonsUsed > 0)
        target = FButtons.front();
    } else if (key->key() == Qt::Key_Escape && FButtonsUsed > 0) {
      // Escape gives the last answer, the same button that PlaceButtons marks as cancel.
      target = FButtons[static_cast<std::size_t>(FButtonsUsed - 1)];
    }
    if (target == nullptr)
      return false;
    target->click();
    // The key is consumed, so the control or the form does not act on it a second time.
    return true;
  }
  case QEvent::MouseMove:
  case QEvent::HoverMove:
    MouseMoved();
    return false;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
    // A click made with Shift held counts even when the press of Shift went elsewhere.
    SetShift(static_cast<QMouseEvent*>(Event)->modifiers().testFlag(Qt::ShiftModifier));
    // Stopping the timer freezes FLastTick and with it the countdown, for every entry until the
    // dialog is opened again. A click on the background affects just the entry on show.
    if (type == QEvent::MouseButtonPress && (Watched == LabelTimeLeft || Watched == PanelTimeLeft))
      Timer1->SetEnabled(false);
    return false;
  default:
    return false;
  }
}

void TfMsgDlg::mousePressEvent(QMouseEvent* Event) {
  // A click on the background keeps the message up for as long as the user likes. Presses on
  // labels and the icon arrive here too, as they do not take them: those are not background.
  const bool background = childAt(Event->position().toPoint()) == nullptr;
  if (background && Ignores != nullptr && ActItem < Ignores->Count()) {
    Ignores->Get(ActItem).TimeLeft = 0;
    UpdateTimeLeft();
  }
  TDForm::mousePressEvent(Event);
}

void TfMsgDlg::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  // ShowItem ran before the form was visible and skipped the focus, so it is set here for the
  // first entry. The buttons of an answered entry are disabled and do not get it.
  if (!FButtons.empty() && FButtonsUsed > 0 && FButtons.front()->Enabled())
    FButtons.front()->setFocus();
}

void TfMsgDlg::hideEvent(QHideEvent* Event) {
  // Covers every way of closing, so no tick can act on a hidden dialog.
  Timer1->SetEnabled(false);
  TDForm::hideEvent(Event);
}

} // namespace tallyra
