/*
 * Gathers facts about the program, the system and its memory as name and value lines and shows
 * them in two tool windows, each with a list, a Copy and an OK button. The parsers work on text
 * handed to them, so reading from /proc and /etc stays apart from them; SystemInformation and
 * MemoryStatus join both into lines. A window gets one of these two as its source: Refresh calls
 * it and keeps the result in FLines, which the list and Copy both read. Two global pointers hold
 * the existing windows; showing creates a window only when its pointer is null, and the destructor
 * sets it back.
 */
#include "app/fSysInfo.h"

#include "app/uProjectInfo.h"
#include "controls/uDButton.h"
#include "controls/uDView.h"
#include "i18n/uDictionary.h"
#include "i18n/uFormTranslation.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "text/uOutputFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <sys/utsname.h>
#include <utility>

namespace tallyra {

TfSysInfo* fSysInfo = nullptr;
TfSysInfo* fMemoryStatus = nullptr;

namespace {

// Both the creation of the buttons and FormResize use these sizes, so the computed positions match
// the real buttons.
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int Gap = 8;

// The name and the value of a "Name: value" line of a /proc text; false when the line has
// no colon.
bool SplitProcLine(const QString& Line, QString& Name, QString& Value) {
  // Only the first colon splits, so a value may hold colons itself. Without a colon Name and Value
  // stay untouched.
  const qsizetype colon = Line.indexOf(QLatin1Char(':'));
  if (colon < 0)
    return false;
  Name = Line.left(colon).trimmed();
  Value = Line.mid(colon + 1).trimmed();
  return true;
}

// "16318504 kB" as bytes; -1 when the number is missing or unreadable. Values without a
// unit are taken as bytes.
std::int64_t ProcSize(const QString& Value) {
  // "16318504 kB" gives the parts "16318504" and "kB", and so 16318504 * 1024 = 16710148096 bytes.
  const QStringList parts = Value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.isEmpty())
    return -1;
  bool ok = false;
  const qlonglong number = parts.front().toLongLong(&ok);
  if (!ok || number < 0)
    return -1;
  if (parts.size() > 1 && parts[1].compare(QLatin1String("kB"), Qt::CaseInsensitive) == 0) {
    // Tested before multiplying, because signed overflow is undefined. The largest number let
    // through is 9007199254740991.
    if (number > std::numeric_limits<std::int64_t>::max() / 1024)
      return -1;
    return number * 1024;
  }
  return number;
}

// /proc and /etc texts are small and change all the time; they are read directly rather than
// through the buffered file, whose counters and log lines are about the program's own files.
QString ReadTextFile(const QString& FileName) {
  // A file that cannot be opened reads as empty text, which the parsers treat like a text without
  // the wanted lines.
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  // A sane bound: none of these files is anywhere near it.
  return QString::fromUtf8(file.read(1 << 20));
}

// The -1 of ProcSize becomes an empty text, so the line keeps its place in the list but shows no
// value.
QString SizeOrEmpty(std::int64_t Bytes) {
  return Bytes >= 0 ? SizeToText(Bytes, ofDisplay) : QString();
}

// Gives system name, release and machine, such as "Linux 6.1.0 (x86_64)", or an empty text when
// uname fails.
QString KernelText() {
  utsname name{};
  if (::uname(&name) != 0)
    return {};
  return QString::fromLocal8Bit(name.sysname) + QLatin1Char(' ') +
         QString::fromLocal8Bit(name.release) + QStringLiteral(" (") +
         QString::fromLocal8Bit(name.machine) + QLatin1Char(')');
}

// The second path is read only when the first file is missing, unreadable or empty.
QString DistributionText() {
  QString text = ReadTextFile(QStringLiteral("/etc/os-release"));
  if (text.isEmpty())
    text = ReadTextFile(QStringLiteral("/usr/lib/os-release"));
  return ParseOsRelease(text);
}

QString ScreenText(const QScreen& Screen) {
  const QSize size = Screen.size();
  const double ratio = Screen.devicePixelRatio();
  QString text = QStringLiteral("%1 × %2, %3 Hz, ×%4")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(std::lround(Screen.refreshRate()))
                     .arg(QLocale().toString(ratio, 'g', 3));
  if (!Screen.name().isEmpty())
    text += QStringLiteral(", ") + Screen.name();
  return text;
}

// Collects lines in the order of the calls, which is the order the window and the copied text
// show.
class TLineList {
public:
  // Name is translated here, so every caller's literal is a phrase of the dictionary.
  void AddInfoLine(const QString& Name, const QString& Value) {
    FLines.push_back({Translate(Name), Value});
  }
  // The number is added after the translation, so "Screen 1" and "Screen 2" need just the one
  // phrase "Screen".
  void AddNumberedInfoLine(const QString& Name, int Number, const QString& Value) {
    FLines.push_back({Translate(Name) + QLatin1Char(' ') + QString::number(Number), Value});
  }
  // Moves the lines out, so this has to be the last call on a list.
  [[nodiscard]] TSysInfoLines Take() { return std::move(FLines); }

private:
  TSysInfoLines FLines;
};

TDButton* NewButton(QWidget* Parent, const QString& Name, const QString& Caption) {
  return NewDButton(Parent, Name, Caption, {ButtonWidth, ButtonHeight});
}

// Sets each named size of a /proc text ("MemTotal:  16318504 kB") that the text holds.
void ReadProcSizes(const QString& Text,
                   std::initializer_list<std::pair<QLatin1String, std::int64_t*>> Sizes) {
  for (const QString& line : Text.split(QLatin1Char('\n'))) {
    QString name, value;
    if (!SplitProcLine(line, name, value))
      continue;
    // Names must match whole and in case. A name the text lacks leaves its target as it was, a
    // repeated one overwrites it, and an unreadable number stores -1.
    for (const auto& [wanted, size] : Sizes)
      if (name == wanted)
        *size = ProcSize(value);
  }
}

} // namespace

// Counts the "processor" lines and keeps the first non-empty "model name". The comparison is
// case-sensitive, which keeps the numeric "model" line of x86 texts from being taken for "Model".
TCpuInfo ParseCpuInfo(const QString& Text) {
  TCpuInfo info;
  QString fallback;
  for (const QString& line : Text.split(QLatin1Char('\n'))) {
    QString name, value;
    if (!SplitProcLine(line, name, value))
      continue;
    if (name == QLatin1String("processor"))
      ++info.Count;
    else if (name == QLatin1String("model name") && info.Model.isEmpty())
      info.Model = value;
    else if ((name == QLatin1String("Hardware") || name == QLatin1String("cpu model") ||
              name == QLatin1String("Model")) &&
             fallback.isEmpty())
      fallback = value;
  }
  // Decided only after the whole text is read, since a fallback line may come before the "model
  // name" line.
  if (info.Model.isEmpty())
    info.Model = fallback;
  return info;
}

TMemInfo ParseMemInfo(const QString& Text) {
  TMemInfo info;
  ReadProcSizes(Text, {{QLatin1String("MemTotal"), &info.Total},
                       {QLatin1String("MemAvailable"), &info.Available}});
  return info;
}

// VmRSS is the memory the process has resident now, VmHWM the highest that figure has been.
TProcessMemory ParseProcessStatus(const QString& Text) {
  TProcessMemory memory;
  ReadProcSizes(Text,
                {{QLatin1String("VmRSS"), &memory.Rss}, {QLatin1String("VmHWM"), &memory.Peak}});
  return memory;
}

// The first line with exactly this key decides, even when its value is empty; "NAME" does not
// match "PRETTY_NAME". A missing key also gives an empty text, so callers cannot tell the two
// apart.
QString OsReleaseValue(const QString& Text, const QString& Key) {
  for (const QString& raw : Text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('#')))
      continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // Skips lines without an equals sign as well as those with nothing before it.
    if (equals <= 0 || line.left(equals).trimmed() != Key)
      continue;
    const QString value = line.mid(equals + 1).trimmed();
    if (value.isEmpty())
      return {};
    // front() needs a non-empty text, which the check above ensures.
    const QChar quote = value.front();
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
      return value;
    // Quoted: up to the closing quote (or the end of the line when it is missing); inside
    // double quotes a backslash takes the next character as it is.
    QString result;
    // Starts behind the opening quote. The value "My \"Own\" OS" gives My "Own" OS: each backslash
    // is dropped and the quote after it does not end the value. Inside single quotes a backslash
    // is an ordinary character, as is one at the very end of the value.
    for (qsizetype i = 1; i < value.size(); ++i) {
      const QChar c = value[i];
      if (c == quote)
        break;
      if (quote == QLatin1Char('"') && c == QLatin1Char('\\') && i + 1 < value.size())
        result += value[++i];
      else
        result += c;
    }
    return result;
  }
  return {};
}

// Without a pretty name, NAME "Example" and VERSION "12" give "Example 12". Trimming removes the
// joining space when either is missing, and leaves an empty text when both are.
QString ParseOsRelease(const QString& Text) {
  const QString pretty = OsReleaseValue(Text, QStringLiteral("PRETTY_NAME"));
  if (!pretty.isEmpty())
    return pretty;
  const QString name = OsReleaseValue(Text, QStringLiteral("NAME"));
  const QString version = OsReleaseValue(Text, QStringLiteral("VERSION"));
  return (name + QLatin1Char(' ') + version).trimmed();
}

TSysInfoLines SystemInformation() {
  TLineList lines;
  lines.AddInfoLine(QStringLiteral("Program Version"),
                    ProjectInfo(piProductName) + QLatin1Char(' ') + ProjectInfo(piFileVersion));
  // qVersion() tells the version of the Qt library loaded at run time, which can differ from the
  // headers compiled against.
  lines.AddInfoLine(QStringLiteral("Qt Version"), QString::fromLatin1(qVersion()));
  // What cannot change while the program runs is read once, not at every refresh.
  static const QString kernel = KernelText();
  static const QString distribution = DistributionText();
  static const TCpuInfo cpu = ParseCpuInfo(ReadTextFile(QStringLiteral("/proc/cpuinfo")));
  lines.AddInfoLine(QStringLiteral("Kernel"), kernel);
  lines.AddInfoLine(QStringLiteral("Distribution"), distribution);
  lines.AddInfoLine(QStringLiteral("Processor"), cpu.Model);
  // Qt's count stands in when /proc/cpuinfo was unreadable or had no "processor" lines.
  const int count = cpu.Count > 0 ? cpu.Count : QThread::idealThreadCount();
  lines.AddInfoLine(QStringLiteral("Processor Count"), NumToText(count, ofDisplay));
  const TMemInfo memory = ParseMemInfo(ReadTextFile(QStringLiteral("/proc/meminfo")));
  lines.AddInfoLine(QStringLiteral("Total Memory"), SizeOrEmpty(memory.Total));
  lines.AddInfoLine(QStringLiteral("Available Memory"), SizeOrEmpty(memory.Available));
  // Asked for at each call, as screens can come and go while the program runs; the numbers shown
  // start at 1.
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (int i = 0; i < screens.size(); ++i)
    lines.AddNumberedInfoLine(QStringLiteral("Screen"), i + 1, ScreenText(*screens[i]));
  lines.AddInfoLine(QStringLiteral("Program Folder"), PathToText(ProgramFolder));
  lines.AddInfoLine(QStringLiteral("Data Folder"), PathToText(ResourceFolder));
  lines.AddInfoLine(QStringLiteral("Options File"), PathToText(OptionsFileName));
  lines.AddInfoLine(QStringLiteral("Log File"), PathToText(LogFileName));
  lines.AddInfoLine(QStringLiteral("Temporary Folder"), PathToText(TempFolder));
  return lines.Take();
}

// Keeps nothing between calls, so every refresh shows current figures: first those of this
// process, then those of the whole system.
TSysInfoLines MemoryStatus() {
  TLineList lines;
  const TProcessMemory process =
      ParseProcessStatus(ReadTextFile(QStringLiteral("/proc/self/status")));
  lines.AddInfoLine(QStringLiteral("Process Memory"), SizeOrEmpty(process.Rss));
  lines.AddInfoLine(QStringLiteral("Peak Process Memory"), SizeOrEmpty(process.Peak));
  const TMemInfo memory = ParseMemInfo(ReadTextFile(QStringLiteral("/proc/meminfo")));
  lines.AddInfoLine(QStringLiteral("Total Memory"), SizeOrEmpty(memory.Total));
  lines.AddInfoLine(QStringLiteral("Available Memory"), SizeOrEmpty(memory.Available));
  return lines.Take();
}

// Every line ends with a line break, the last one too, and a line without a value still appears as
// its name and a colon.
QString SysInfoText(const TSysInfoLines& Lines) {
  QString text;
  for (const TSysInfoLine& line : Lines)
    text += line.Name + QStringLiteral(": ") + line.Value + QLatin1Char('\n');
  return text;
}

TfSysInfo::TfSysInfo(const QString& Name, const QString& Caption, TSource Source, QWidget* Parent)
    : TDForm(Parent), FSource(std::move(Source)) {
  setObjectName(Name);
  // With an owner, a Qt::Tool window stays above it.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  SetBackground(baGradient);
  SetCaption(Caption);
  setMinimumSize(320, 200);
  resize(520, 400);

  DViewInfo = new TDView(this);
  DViewInfo->setObjectName(QStringLiteral("DViewInfo"));
  DViewInfo->SetEnableZoom(true);
  DViewInfo->SetStretchLastColumn(true);
  DViewInfo->AddColumns({{QStringLiteral("Item Name"), 190, taLeftJustify},
                         {QStringLiteral("Value"), 290, taLeftJustify}});
  // The lines keep the order they are gathered in, which groups them by subject.
  DViewInfo->SetAllSortable(false);
  // Rows outside FLines leave Data as it came, so a request that does not fit the current lines
  // cannot index past their end.
  DViewInfo->SetOnGetData([this](TDView&, QString& Data, int Column, int Row, const QRect&) {
    if (Row >= 0 && Row < static_cast<int>(FLines.size()))
      Data = Column == 0 ? FLines[static_cast<std::size_t>(Row)].Name
                         : FLines[static_cast<std::size_t>(Row)].Value;
  });
  ButtonCopy = NewButton(this, QStringLiteral("ButtonCopy"), QStringLiteral("&Copy"));
  ButtonCopy->SetOnClick([this](TDButton&) { ButtonCopyClick(); });
  ButtonOk = NewButton(this, QStringLiteral("ButtonOk"), QStringLiteral("&OK"));
  ButtonOk->setDefault(true);
  ButtonOk->SetCancel(true);
  ButtonOk->SetOnClick([this](TDButton&) { close(); });

  TranslateForm(this);
  // RWOptions dereferences MainIni and DViewInfo, so it is registered only when MainIni is set and
  // after the view has been created.
  if (MainIni != nullptr)
    MainIni->RegisterRW(TRWOptions::Of<&TfSysInfo::RWOptions>(this));
  // Settings without sort keys read as a sort by the first column.
  DViewInfo->SetSortKeys({}, {});
  // A hidden widget gets its resize event only when it is shown, so the first layout is done by
  // hand.
  FormResize();
  Refresh();
}

// Withdraws the callback that holds this object and clears the global pointer to it. Otherwise
// ShowInfoWindow and RefreshSysInfo would use a deleted window, for instance after its owner
// deleted it as a child.
TfSysInfo::~TfSysInfo() {
  if (MainIni != nullptr)
    MainIni->UnregisterRW(TRWOptions::Of<&TfSysInfo::RWOptions>(this));
  if (fSysInfo == this)
    fSysInfo = nullptr;
  if (fMemoryStatus == this)
    fMemoryStatus = nullptr;
}

// One routine serves loading and saving, with Save choosing the direction for both calls, so the
// two cannot drift apart.
void TfSysInfo::RWOptions(bool Save) {
  RWFormPos(*MainIni, *this, Save);
  DViewInfo->Serialize(*MainIni, Save);
}

// The lines are replaced before the view is told of the new count, so its data callback already
// finds them. With an empty source the lines stay as they are.
void TfSysInfo::Refresh() {
  if (FSource)
    FLines = FSource();
  DViewInfo->SetRowCount(static_cast<int>(FLines.size()));
  DViewInfo->DataChanged();
}

// Copies the lines last gathered without asking the source again, so the clipboard agrees with
// what the list shows.
void TfSysInfo::ButtonCopyClick() {
  QApplication::clipboard()->setText(SysInfoText(FLines));
}

// A window that was hidden for a while would otherwise come back with its old figures.
void TfSysInfo::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  Refresh();
}

void TfSysInfo::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  FormResize();
}

// Lays out from the bottom right corner. At 520 by 400 the buttons start at 400 - 8 - 25 = 367, OK
// at 437 and Copy at 354, which leaves 8 between them. The list gets 504 by 351 and ends 8 above
// the buttons; the lower bound of 1 keeps its size positive in a very small window.
void TfSysInfo::FormResize() {
  const int buttonsTop = height() - Gap - ButtonHeight;
  ButtonOk->move(width() - Gap - ButtonWidth, buttonsTop);
  ButtonCopy->move(width() - 2 * (Gap + ButtonWidth), buttonsTop);
  DViewInfo->setGeometry(Gap, Gap, std::max(width() - 2 * Gap, 1),
                         std::max(buttonsTop - 2 * Gap, 1));
}

namespace {

// Window refers to the global pointer itself, so a new window is stored where its destructor will
// clear it. Owner, Name, Caption and Source matter only on creation; later calls bring the
// existing window back.
void ShowInfoWindow(TfSysInfo*& Window, QWidget* Owner, const QString& Name, const QString& Caption,
                    TfSysInfo::TSource Source) {
  if (Window == nullptr) {
    Window = new TfSysInfo(Name, Caption, std::move(Source), Owner);
  }
  // show() does nothing for a window that is already visible, so raising and activating are needed
  // to bring it to the front.
  Window->show();
  Window->raise();
  Window->activateWindow();
}

} // namespace

void ShowSysInfo(QWidget* Owner) {
  ShowInfoWindow(fSysInfo, Owner, QStringLiteral("fSysInfo"), QStringLiteral("System Information"),
                 SystemInformation);
}

void ShowMemoryStatus(QWidget* Owner) {
  ShowInfoWindow(fMemoryStatus, Owner, QStringLiteral("fMemoryStatus"),
                 QStringLiteral("Memory Status"), MemoryStatus);
}

// Hidden windows are skipped because showEvent refreshes them when they appear again.
void RefreshSysInfo() {
  for (TfSysInfo* window : {fSysInfo, fMemoryStatus})
    if (window != nullptr && window->isVisible())
      window->Refresh();
}

} // namespace tallyra
