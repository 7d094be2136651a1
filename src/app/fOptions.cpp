/*
 * Builds a modal options dialog from a table of option descriptions, one row of label, editor and
 * small buttons per option, and writes the accepted values into the caller's parameters. The
 * editors hold pending input: ReadEditor turns a row's input into a value, marks the row and tells
 * whether it differs from the parameter it was given. Apply passes the caller's own parameter, the
 * other callers a copy. FDoOnChange holds back the refresh while code fills the editors. A smaller
 * dialog edits a single value. OptionsDialog constructs, translates, fits the buttons and then
 * shows the form, in that order.
 */
#include "app/fOptions.h"

#include "app/uWindowSkin.h"
#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"
#include "i18n/uDictionary.h"
#include "i18n/uFormTranslation.h"
#include "log/uParserMsg.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "text/uInputFormat.h"
#include "text/uOutputFormat.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tallyra {

namespace {

// The horizontal distance between two columns of rows. A row normally takes 310 pixels from its
// start to the end of its "<<" button, which leaves 8 before the next column; BuildRows has these
// widths as plain numbers, so change them together.
constexpr int ColumnWidth = 318;
constexpr int RowHeight = 32;
constexpr int ButtonWidth = 76;
constexpr int ButtonHeight = 24;

// The one runner shared by OptionsDialog and SetOptionsDialogRunner. It is returned by reference
// so that the setter can assign to it, and as a local static it is constructed on first use,
// whatever the start-up order.
TOptionsDialogRunner& Runner() {
  static TOptionsDialogRunner runner;
  return runner;
}

// Tells whether the row gets a "..." button. The range test depends on the order in which the
// kinds are declared: a kind inserted between vsString and vsColor gets the button too, and
// ValueButton must then be able to handle it.
bool HasValueButton(TVisualStyle Typ) {
  return Typ == vsSpin || Typ == vsFloat || (Typ >= vsString && Typ <= vsColor);
}

// The 20-pixel buttons' captions whole: a smaller font.
QFont SmallButtonFont(QFont Font) {
  Font.setPixelSize(9);
  return Font;
}

QString DefaultPrefix() {
  return Translate(QStringLiteral("Default:")) + QLatin1Char(' ');
}

// "N" in front of a name that starts with a digit; only letters, digits and underscores.
QString IdentifierOf(const QString& Name) {
  QString id;
  for (const QChar c : Name)
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'))
      id += c;
  // The empty test comes first because front() needs a character. "3D view" becomes "N3Dview", and
  // a name without one usable character becomes "N".
  if (id.isEmpty() || id.front().isDigit())
    id.prepend(QLatin1Char('N'));
  return id;
}

// One named colour. Value has blue in the high byte and red in the low one, so 0x0000FF is red and
// 0xFF0000 is blue; the negative values are the system colours.
struct TColorName {
  std::int32_t Value;
  const char* Name;
  const char* Readable = nullptr; // as a user reads it (translated when shown)
};
// The lookups take the first match, and they read Readable without a null test, so a new entry
// needs both names. The array's size is part of its type and has to grow with it.
constexpr std::array<TColorName, 20> ColorNames{{
    {0x000000, "clBlack", "Black"},
    {0x000080, "clMaroon", "Maroon"},
    {0x008000, "clGreen", "Green"},
    {0x008080, "clOlive", "Olive"},
    {0x800000, "clNavy", "Navy Blue"},
    {0x800080, "clPurple", "Purple"},
    {0x808000, "clTeal", "Teal"},
    {0x808080, "clGray", "Grey"},
    {0xC0C0C0, "clSilver", "Silver"},
    {0x0000FF, "clRed", "Red"},
    {0x00FF00, "clLime", "Lime"},
    {0x00FFFF, "clYellow", "Yellow"},
    {0xFF0000, "clBlue", "Blue"},
    {0xFF00FF, "clFuchsia", "Fuchsia"},
    {0xFFFF00, "clAqua", "Aqua"},
    {0xFFFFFF, "clWhite", "White"},
    {-16777201, "clBtnFace", "Button Face (System)"},
    {-16777211, "clWindow", "Window (System)"},
    {-16777208, "clWindowText", "Window Text (System)"},
    {-16777203, "clHighlight", "Highlight (System)"},
}};

// A small square of the colour, for the colour editors.
QIcon ColorSwatch(std::int32_t Value) {
  QPixmap swatch(14, 14);
  swatch.fill(StoredColorToQColor(Value));
  // The outline of a 13 by 13 rectangle covers pixels 0 to 13, which is the edge of the 14-pixel
  // square. The grey frame keeps a colour visible that equals the field's background.
  QPainter frame(&swatch);
  frame.setPen(QColor(96, 96, 96));
  frame.drawRect(0, 0, 13, 13);
  return QIcon(swatch);
}

// Reads Text as the number of a vsSpin, vsFloat or vsTime option into Param (a fresh list of
// parser messages, the user's separators); Messages gets the reader's messages (empty when
// none), Range the default and the limits as the editor shows them. True when Param changed.
bool ReadNumberText(const TOption& Option, const QString& Text, TParam& Param, QString& Messages,
                    QString& Range) {
  TParserMessages messages;
  bool changed = false;
  // Compares before it stores: afterwards the old value is gone and the change could no longer be
  // told.
  const auto take = [&Param, &changed](std::int32_t Value) {
    changed = Param.Num != Value;
    Param.Num = Value;
  };
  if (Option.Typ == vsFloat) {
    const auto value = static_cast<double>(
        StrToValF(Text, ifDisplay, &messages, Option.Minimum, Option.Default, Option.Maximum));
    changed = value != Param.Float;
    Param.Float = value;
    Range = FloatToText(Option.Default, ofDisplay) + QStringLiteral(" [") +
            FloatToText(Option.Minimum, ofDisplay) + QStringLiteral("..") +
            FloatToText(Option.Maximum, ofDisplay) + QLatin1Char(']');
  } else if (Option.Typ == vsTime) {
    // Durations are read as unsigned numbers, so a negative limit or default is raised to 0 first.
    // Without that, -1 would turn into 4294967295 in the cast.
    const auto low = static_cast<std::uint32_t>(std::max(Option.Minimum, 0));
    const auto high = static_cast<std::uint32_t>(std::max(Option.Maximum, 0));
    const auto fallback = static_cast<std::uint32_t>(std::max(Option.Default, 0));
    take(static_cast<std::int32_t>(StrToMs(Text, low, fallback, high, ifDisplay, &messages)));
    Range = MsToText(fallback, tdDays, -3, ofDisplay) + QStringLiteral(" [") +
            MsToText(low, tdDays, -3, ofDisplay) + QStringLiteral("..") +
            MsToText(high, tdDays, -3, ofDisplay) + QLatin1Char(']');
  } else {
    // Preset to the default because the reader may throw: the handler then just adds the error
    // text to the list, and Param receives the default together with a message that marks the
    // field.
    std::int32_t value = Option.Default;
    try {
      value =
          StrToValI(Text, ifDisplay, Option.Minimum, Option.Default, Option.Maximum, 1, &messages);
    } catch (const EConvertError& e) {
      messages.Add(0, 0, 0, 0, e.Text(), mlError);
    }
    take(value);
    Range = NumToText(std::int64_t{Option.Default}, 0, ofDisplay) + QStringLiteral(" [") +
            NumToText(std::int64_t{Option.Minimum}, 0, ofDisplay) + QStringLiteral("..") +
            NumToText(std::int64_t{Option.Maximum}, 0, ofDisplay) + QLatin1Char(']');
  }
  // Whatever the reader reported counts, not errors alone: the callers treat a non-empty Messages
  // as a reason to mark the field.
  Messages = messages.Count() > 0 ? messages.ToString() : QString();
  return changed;
}

// An editor's colours: the form's, or the error colours (a light red field, dark red text).
QPalette EditorColours(QPalette Colours, bool Error) {
  // The palette came in by value, so passing the form's palette with Error false is all it takes
  // to remove an earlier marking.
  if (Error) {
    Colours.setColor(QPalette::Base, QColor(255, 205, 205));
    Colours.setColor(QPalette::Text, QColor(128, 0, 0));
  }
  return Colours;
}

// The text an editor shows for a value of a number, duration or text kind.
QString ValueText(const TOption& Option, const TParam& Param) {
  // Numbers, floats and durations are written in the display format, the counterpart of the
  // ifDisplay format ReadNumberText uses. The two have to stay in step, since SetEditor reads the
  // text straight back.
  switch (Option.Typ) {
  case vsSpin:
    return NumToText(std::int64_t{Param.Num}, 0, ofDisplay);
  case vsFloat:
    return FloatToText(Param.Float, ofDisplay);
  case vsTime:
    return MsToText(Param.Num, tdDays, -3, ofDisplay);
  case vsColor:
    return ReadableColorText(Param.Num);
  default:
    return Param.Str;
  }
}

} // namespace

// Starts with one column per 16 options and adds columns while the rows reach RowsThatFit and
// MaxColumns allows it. With 20 options, MaxColumns 3 and RowsThatFit 10, two columns give 10
// rows, which is not below 10, so a third column brings it to 7.
TOptionsLayout OptionsLayout(int OptionCount, int MaxColumns, int RowsThatFit) {
  TOptionsLayout layout;
  // Rounds up, so that a partly filled last column still gets its rows: 20 options in 3 columns
  // need (20 + 2) / 3 = 7 rows.
  const auto rowsFor = [OptionCount](int Columns) { return (OptionCount + Columns - 1) / Columns; };
  layout.Columns = std::max(1, OptionCount / 16 + 1);
  layout.Rows = rowsFor(layout.Columns);
  while (layout.Columns < MaxColumns && layout.Rows >= RowsThatFit) {
    ++layout.Columns;
    layout.Rows = rowsFor(layout.Columns);
  }
  return layout;
}

QString SpacedName(const QString& Name) {
  QString spaced;
  for (qsizetype i = 0; i < Name.size(); ++i) {
    // A space goes in just where a capital follows a small letter: "MaxRows" becomes "Max Rows",
    // while "TCPPort" stays whole. The test i > 0 also keeps at(i - 1) inside the string.
    if (i > 0 && Name.at(i).isUpper() && Name.at(i - 1).isLower())
      spaced += QLatin1Char(' ');
    spaced += Name.at(i);
  }
  return spaced;
}

QString ColorValueToText(std::int32_t Value) {
  for (const TColorName& known : ColorNames)
    if (known.Value == Value)
      return QString::fromLatin1(known.Name);
  // The cast to unsigned gives a negative value its eight two's complement digits instead of a
  // minus sign: 0x123456 becomes "$00123456". TextToColorValue accepts this form again.
  return QStringLiteral("$%1")
      .arg(static_cast<std::uint32_t>(Value), 8, 16, QLatin1Char('0'))
      .toUpper();
}

QString ReadableColorText(std::int32_t Value) {
  for (const TColorName& known : ColorNames)
    if (known.Value == Value)
      return Translate(QString::fromLatin1(known.Readable));
  // Stored as blue, green, red; read as the web writes it: red, green, blue.
  const QColor colour = StoredColorToQColor(Value);
  return colour.name(QColor::HexRgb).toUpper();
}

// Accepts a table name, its readable form in English or translated, "#RRGGBB", "$" or "0x" with
// hexadecimal digits, or a decimal number. Case and surrounding blanks do not matter; anything
// else, empty text included, gives no value.
std::optional<std::int32_t> TextToColorValue(const QString& Text) {
  const QString text = Text.trimmed();
  for (const TColorName& known : ColorNames)
    if (text.compare(QLatin1String(known.Name), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String(known.Readable), Qt::CaseInsensitive) == 0 ||
        text.compare(Translate(QString::fromLatin1(known.Readable)), Qt::CaseInsensitive) == 0)
      return known.Value;
  bool ok = false;
  qlonglong value = 0;
  // The length test leaves other "#" texts to the decimal reading below, where the "#" makes them
  // fail: "#FFF" is no colour here.
  if (text.startsWith(QLatin1Char('#')) && text.size() == 7) {
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    if (!ok)
      return std::nullopt;
    // "#RRGGBB" is stored as blue, green, red.
    return static_cast<std::int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  }
  if (text.startsWith(QLatin1Char('$')))
    value = text.mid(1).toLongLong(&ok, 16);
  else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    value = text.mid(2).toLongLong(&ok, 16);
  else
    value = text.toLongLong(&ok, 10);
  // The range spans both the signed and the unsigned reading of 32 bits, because a system colour
  // can be typed either way: "-16777201" and "$FF00000F" both end up as the value of clBtnFace.
  if (!ok || value < INT32_MIN || value > static_cast<qlonglong>(UINT32_MAX))
    return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Puts the colour square at the left of the field. The action is found again by its object name,
// so repeated calls change one icon instead of adding a new one at each edit.
void SetColorSwatch(QLineEdit& Editor, std::int32_t Value) {
  QAction* swatch = Editor.findChild<QAction*>(QStringLiteral("ColorSwatch"));
  if (swatch == nullptr) {
    swatch = Editor.addAction(QIcon(), QLineEdit::LeadingPosition);
    swatch->setObjectName(QStringLiteral("ColorSwatch"));
  }
  swatch->setIcon(ColorSwatch(Value));
  // The stored number is kept with the icon, so the colour shown can be read back from the action.
  swatch->setData(Value);
}

// --- TfOptions ---

TfOptions::TfOptions(const QString& Caption, std::span<const TOption> Options,
                     std::span<TParam> Params, TOptionChanged OnChange, QWidget* Parent)
    : TDForm(Parent), FOptions(Options), FParams(Params), FOnChange(std::move(OnChange)) {
  // Options and Params are spans, views of the caller's arrays: both arrays must outlive the
  // dialog and keep their place in memory.
  setObjectName(QStringLiteral("fOptions"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  SetCaption(Caption.isEmpty() ? QStringLiteral("Options") : Caption);
  LabelTemplate = new TDLabel(this);
  LabelTemplate->setObjectName(QStringLiteral("LabelTemplate"));
  LabelTemplate->SetCaption(QStringLiteral("&Template"));
  LabelTemplate->setGeometry(8, 10, 64, 20);
  LabelTemplate->SetBevelOuter(bvNone);
  LabelTemplate->SetTransparent(true);
  ComboBoxTemplate = new QComboBox(this);
  ComboBoxTemplate->setObjectName(QStringLiteral("ComboBoxTemplate"));
  ComboBoxTemplate->addItems({QStringLiteral("Previous"), QStringLiteral("Default")});
  ComboBoxTemplate->setCurrentIndex(0);
  LabelTemplate->SetFocusControl(ComboBoxTemplate);
  // The signal activated comes from the user's choice and also when the current item is chosen
  // again, so "Default" can be applied twice in a row after edits in between.
  connect(ComboBoxTemplate, &QComboBox::activated, this,
          [this](int Item) { ChooseTemplate(Item); });
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 38, 100, 2);
  Bevel2 = new QFrame(this);
  Bevel2->setObjectName(QStringLiteral("Bevel2"));
  Bevel2->setFrameShape(QFrame::HLine);
  Bevel2->setFrameShadow(QFrame::Sunken);
  const auto button = [this](const char* Name, const QString& Text) {
    return NewDButton(this, QString::fromLatin1(Name), Text);
  };
  ButtonOk = button("ButtonOk", QStringLiteral("&OK"));
  ButtonOk->setDefault(true);
  ButtonCancel = button("ButtonCancel", QStringLiteral("&Cancel"));
  ButtonCancel->SetCancel(true);
  ButtonApply = button("ButtonApply", QStringLiteral("&Apply"));
  ButtonOk->SetOnClick([this](TDButton&) { Finish(true); });
  ButtonCancel->SetOnClick([this](TDButton&) { Finish(false); });
  ButtonApply->SetOnClick([this](TDButton&) { Apply(); });
  ComboBoxTemplate->setToolTip(
      QStringLiteral("Fill in every option from the values in use or from the defaults"));
  ButtonOk->setToolTip(QStringLiteral("Use the values shown and close"));
  ButtonCancel->setToolTip(QStringLiteral("Close and keep the values in use"));
  ButtonApply->setToolTip(QStringLiteral("Use the values shown"));
  // Needs Bevel1, the three buttons and ComboBoxTemplate, which it measures or places, and it
  // creates the rows that SetAllEditors and UpdateApply go through.
  BuildRows();
  // The place is remembered; the size is always the one the rows need (every options dialog
  // shares the stored bounds, and a smaller one would be left mostly empty).
  if (MainIni != nullptr) {
    const QSize content = size();
    RWFormPos(*MainIni, *this, false);
    resize(content);
  }
  SetAllEditors(FParams);
  UpdateApply();
  // Set last, when the editors hold their first values: from here on a change made by the user
  // refreshes the Apply button.
  FDoOnChange = true;
}

// Creates the widgets of each option and sizes the form around them. The rows run down a column
// before the next one starts, and Tag as well as the index captured by the handlers link a widget
// to its option.
void TfOptions::BuildRows() {
  // QRect's bottom() is the last row of pixels inside, hence the + 1: the line at 38 with height 2
  // ends at 39, and the rows start at 40.
  const int y0 = Bevel1->geometry().bottom() + 1;
  const QScreen* screen = QGuiApplication::screenAt(geometry().center());
  if (screen == nullptr)
    screen = QGuiApplication::primaryScreen();
  // A form that is on no screen uses the primary one; the fixed rectangle serves when there is no
  // screen at all.
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  const int frameWidth = frameGeometry().width() - width();
  const int frameHeight = frameGeometry().height() - height();
  const int maxColumns = std::max(1, (work.width() - 8 - frameWidth) / ColumnWidth);
  // The 24 and the button height are the same space that clientHeight adds below. With 800 pixels,
  // no frame and y0 = 40, (800 - 24 - 24 - 40) / 32 gives 22 rows.
  const int rowsThatFit = (work.height() - frameHeight - 24 - ButtonHeight - y0) / RowHeight;
  const int count = static_cast<int>(FOptions.size());
  FLayout = OptionsLayout(count, maxColumns, rowsThatFit);
  FRows.resize(FOptions.size());
  int right = 0;
  for (int i = 0; i < count; ++i) {
    const TOption& option = FOptions[static_cast<std::size_t>(i)];
    TRow& row = FRows[static_cast<std::size_t>(i)];
    // With 10 rows, option 12 goes to column 1, row 2: its left edge is 8 + 318 = 326 and its top
    // 40 + 2 * 32 = 104.
    const int column = FLayout.Rows > 0 ? i / FLayout.Rows : 0;
    const int top = y0 + RowHeight * (FLayout.Rows > 0 ? i % FLayout.Rows : 0);
    const int start = 8 + ColumnWidth * column;
    int x = start;
    // An action row has neither label nor "<<" button, as its caption is on the button and it has
    // no value. Code that uses row.Label or row.Default must therefore allow for null.
    if (option.Typ != vsButton) {
      row.Label = new QLabel(Translate(SpacedName(option.Name)), this);
      row.Label->adjustSize();
      row.Label->move(x, top + (RowHeight - row.Label->height()) / 2);
      row.Label->installEventFilter(this);
      x += row.Label->width() + 8;
    }
    // The editor takes what the label leaves, at least 40 pixels. With a label 100 wide in the
    // first column, x is 116 and the width 166, or 146 beside a "..." button; either way the "<<"
    // button starts at 290, so these buttons line up.
    int width = std::max(start + 274 - x - (HasValueButton(option.Typ) ? 20 : 0), 40);
    // A colour's name whole, beside its swatch.
    if (option.Typ == vsColor)
      width = std::max(width,
                       fontMetrics().horizontalAdvance(ReadableColorText(option.Default)) +
                           fontMetrics().horizontalAdvance(QStringLiteral("Window Text")) / 2 + 48);
    int height = 24;
    switch (option.Typ) {
    case vsCheck: {
      auto* box = new QCheckBox(QStringLiteral(" "), this);
      // The signal clicked is not sent by setChecked, unlike textChanged of the text editors,
      // which setText does trigger. FDoOnChange is there for the latter.
      connect(box, &QCheckBox::clicked, this, [this, i] { Changed(i); });
      row.Editor = box;
      height = 20;
      break;
    }
    case vsCombo: {
      auto* combo = new QComboBox(this);
      combo->setMaxVisibleItems(16);
      // For a list, DefaultStr holds the items separated by tabs, and the option's number counts
      // from Minimum: with Minimum 1 and Default 3 the item at index 2 is selected.
      combo->addItems(option.DefaultStr.split(QLatin1Char('\t')));
      combo->setCurrentIndex(option.Default - option.Minimum);
      connect(combo, &QComboBox::activated, this, [this, i] { Changed(i); });
      row.Editor = combo;
      break;
    }
    case vsButton: {
      auto* action = new TDButton(this);
      action->setText(SpacedName(option.Name));
      // Calls back at once with the option's index. Nothing is pending for an action, so it does
      // not wait for Apply.
      action->SetOnClick([this, i](TDButton&) {
        if (FOnChange)
          FOnChange(i);
      });
      row.Editor = action;
      break;
    }
    case vsStrings: {
      auto* memo = new TDMemo(this);
      memo->setLineWrapMode(QPlainTextEdit::NoWrap);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      connect(memo, &QPlainTextEdit::textChanged, this, [this, i] { Changed(i); });
      row.Editor = memo;
      height = RowHeight;
      break;
    }
    // One-line text for the remaining kinds: numbers, durations, colours, strings and paths.
    // SetEditor and ReadEditor cast the editor by kind, so a kind given another widget here needs
    // its own case there as well.
    default: {
      auto* edit = new TDEdit(this);
      connect(edit, &QLineEdit::textChanged, this, [this, i] { Changed(i); });
      row.Editor = edit;
      break;
    }
    }
    row.Editor->setObjectName(IdentifierOf(option.Name));
    row.Editor->setProperty("Tag", i);
    row.Editor->setGeometry(x, top + (RowHeight - height) / 2, width, height);
    x += width;
    if (row.Label != nullptr)
      row.Label->setBuddy(row.Editor);
    if (HasValueButton(option.Typ)) {
      row.Value = new TDButton(this);
      row.Value->setObjectName(QStringLiteral("Value%1").arg(i));
      row.Value->setText(QStringLiteral("..."));
      row.Value->setFont(SmallButtonFont(font()));
      row.Value->setGeometry(x, top + 6, 20, 20);
      // A float has no value dialog, but it keeps the disabled button, so its row has the same
      // shape as the other number rows.
      row.Value->SetEnabled(option.Typ != vsFloat);
      row.Value->SetOnClick([this, i](TDButton&) { ValueButton(i); });
      row.Value->setToolTip(QStringLiteral("Choose the value in a dialog"));
      x += 28;
    } else {
      x += 8;
    }
    if (option.Typ != vsButton) {
      row.Default = new TDButton(this);
      row.Default->setObjectName(QStringLiteral("Default%1").arg(i));
      row.Default->setText(QStringLiteral("<<"));
      row.Default->setFont(SmallButtonFont(font()));
      row.Default->setGeometry(x, top + 6, 20, 20);
      row.Default->setToolTip(QStringLiteral("Put the default value back"));
      row.Default->SetOnClick([this, i](TDButton&) {
        // Works on a copy: the default appears in the editor, while the value in use stays until
        // Apply.
        TParam value = FParams[static_cast<std::size_t>(i)];
        SetDefault(FOptions[static_cast<std::size_t>(i)], value);
        SetEditor(i, value);
        UpdateApply();
      });
      x += 28;
    }
    // Hints of the kinds whose hint does not come from validation.
    QString hint;
    if (option.Typ == vsCheck)
      hint = DefaultPrefix() + (option.Default != 0 ? Translate(QStringLiteral("ticked"))
                                                    : Translate(QStringLiteral("not ticked")));
    else if (option.Typ == vsCombo)
      hint = DefaultPrefix() +
             option.DefaultStr.split(QLatin1Char('\t')).value(option.Default - option.Minimum);
    else if (option.Typ >= vsString && option.Typ <= vsStrings)
      hint = DefaultPrefix() + option.DefaultStr;
    // Has to come after the label and the editor are stored in the row, since MarkError puts the
    // hint on both.
    if (!hint.isEmpty())
      MarkError(i, false, hint);
    right = std::max(right, x);
  }
  // The minimum is the room for the three buttons with their gaps, 3 * 76 + 32 = 260, for a form
  // whose rows are narrower or absent.
  const int clientWidth = std::max(right, 3 * ButtonWidth + 32);
  const int clientHeight = FLayout.Rows * RowHeight + ButtonHeight + y0 + 24;
  resize(clientWidth, clientHeight);
  // For 10 rows the height is 320 + 24 + 40 + 24 = 408, so the buttons start at 376, the line
  // above them at 366, and the last row ends at 360.
  const int buttonsTop = clientHeight - 8 - ButtonHeight;
  ButtonApply->setGeometry(clientWidth - 8 - ButtonWidth, buttonsTop, ButtonWidth, ButtonHeight);
  ButtonCancel->setGeometry(clientWidth - 2 * (8 + ButtonWidth), buttonsTop, ButtonWidth,
                            ButtonHeight);
  ButtonOk->setGeometry(clientWidth - 3 * (8 + ButtonWidth), buttonsTop, ButtonWidth, ButtonHeight);
  Bevel2->setGeometry(8, buttonsTop - 8 - 2, clientWidth - 16, 2);
  Bevel1->setGeometry(8, Bevel1->y(), clientWidth - 16, 2);
  ComboBoxTemplate->setGeometry(80, 6, clientWidth - 8 - 80, 24);
}

void TfOptions::MarkError(int Index, bool Error, const QString& Hint) {
  TRow& row = FRows[static_cast<std::size_t>(Index)];
  // The small buttons keep their own tips: they say what a click does.
  for (QWidget* w : {static_cast<QWidget*>(row.Label), row.Editor})
    if (w != nullptr)
      w->setToolTip(Hint);
  // A row whose editor is a push button gets the hint but no error colours and no "Erroneous"
  // property; Erroneous then reads the missing property as false.
  if (row.Editor == nullptr || qobject_cast<TDButton*>(row.Editor) != nullptr)
    return;
  row.Editor->setPalette(EditorColours(palette(), Error));
  row.Editor->setProperty("Erroneous", Error);
}

bool TfOptions::Erroneous(int Index) const {
  const QWidget* editor = FRows[static_cast<std::size_t>(Index)].Editor;
  return editor != nullptr && editor->property("Erroneous").toBool();
}

// Shows a value in the row's editor without touching the parameter in use, then validates it so
// that hint and colours fit the new content.
void TfOptions::SetEditor(int Index, const TParam& Param) {
  const TOption& option = FOptions[static_cast<std::size_t>(Index)];
  QWidget* editor = FRows[static_cast<std::size_t>(Index)].Editor;
  // The old state is put back below rather than plain true, because SetAllEditors calls this with
  // the flag already off and it has to stay off until the last row is filled.
  const bool doOnChange = std::exchange(FDoOnChange, false);
  switch (option.Typ) {
  case vsCheck:
    static_cast<QCheckBox*>(editor)->setChecked(Param.Bool != 0);
    break;
  case vsCombo:
    static_cast<QComboBox*>(editor)->setCurrentIndex(Param.Num - option.Minimum);
    break;
  case vsButton:
    break;
  case vsStrings:
    static_cast<TDMemo*>(editor)->setPlainText(Param.Str);
    break;
  default:
    static_cast<QLineEdit*>(editor)->setText(ValueText(option, Param));
    if (option.Typ == vsColor)
      SetColorSwatch(*static_cast<QLineEdit*>(editor), Param.Num);
    break;
  }
  FDoOnChange = doOnChange;
  // ReadEditor writes what it reads into its argument; the copy takes that, and the result is not
  // needed here.
  TParam probe = Param;
  (void)ReadEditor(Index, probe); // validates: hint and colours
}

// Reads the row into Param and returns whether that changed it. Side effects are part of the job:
// texts, colours and numbers renew the hint and the error marking, and a readable colour renews
// its square.
bool TfOptions::ReadEditor(int Index, TParam& Param) {
  const TOption& option = FOptions[static_cast<std::size_t>(Index)];
  QWidget* editor = FRows[static_cast<std::size_t>(Index)].Editor;
  const auto take = [&Param](std::int32_t Value) {
    const bool changed = Param.Num != Value;
    Param.Num = Value;
    return changed;
  };
  switch (option.Typ) {
  case vsCheck: {
    const bool on = static_cast<QCheckBox*>(editor)->isChecked();
    const bool changed = on != (Param.Bool != 0);
    // Any non-zero value counts as ticked, and -1 is what a new tick stores. Writing just on a
    // real change leaves another non-zero value, such as 1, as it is.
    if (changed)
      Param.Bool = on ? -1 : 0;
    return changed;
  }
  case vsCombo:
    return take(static_cast<QComboBox*>(editor)->currentIndex() + option.Minimum);
  case vsButton:
    return false;
  case vsStrings: {
    const QString text = static_cast<TDMemo*>(editor)->toPlainText();
    const bool changed = text != Param.Str;
    Param.Str = text;
    return changed;
  }
  case vsString:
  case vsFilename:
  case vsDirectory: {
    const QString text = static_cast<QLineEdit*>(editor)->text();
    const bool changed = text != Param.Str;
    Param.Str = text;
    const std::string path = text.toStdString();
    // A path that is not found marks the field, but the text has already gone into Param and can
    // be applied, for instance for a file that is created later.
    const bool missing = (option.Typ == vsFilename && !FileExistsExpanded(path)) ||
                         (option.Typ == vsDirectory && !FolderExistsExpanded(path));
    MarkError(Index, missing, DefaultPrefix() + option.DefaultStr);
    return changed;
  }
  case vsColor: {
    const QString text = static_cast<QLineEdit*>(editor)->text();
    const std::optional<std::int32_t> colour = TextToColorValue(text);
    // Unreadable text counts as the option's default, and the square keeps the last colour that
    // could be read.
    if (!colour) {
      MarkError(Index, true, QStringLiteral("\"%1\" is no colour name or number").arg(text));
      return take(option.Default);
    }
    MarkError(Index, false, DefaultPrefix() + ReadableColorText(option.Default));
    SetColorSwatch(*static_cast<QLineEdit*>(editor), *colour);
    return take(*colour);
  }
  default:
    break;
  }
  // The numbers: a fresh list of parser messages, the user's separators.
  QString messages;
  QString range;
  const bool changed =
      ReadNumberText(option, static_cast<QLineEdit*>(editor)->text(), Param, messages, range);
  if (!messages.isEmpty())
    MarkError(Index, true, messages);
  else
    MarkError(Index, false, DefaultPrefix() + range);
  return changed;
}

// Runs on the user's edits and on text set by code. It validates the one row in both cases; the
// pass over all rows is left out while code is filling the editors.
void TfOptions::Changed(int Index) {
  TParam probe = FParams[static_cast<std::size_t>(Index)];
  (void)ReadEditor(Index, probe);
  if (FDoOnChange)
    UpdateApply();
}

void TfOptions::UpdateApply() {
  bool differs = false;
  for (std::size_t i = 0; i < FOptions.size(); ++i) {
    if (FOptions[i].Typ == vsButton)
      continue;
    TParam probe = FParams[i];
    // The operator |= has no short circuit, and that matters: with || the rows after the first
    // difference would not be read, and their probe would still hold the value in use when
    // IsDefault tests it below.
    differs |= ReadEditor(static_cast<int>(i), probe);
    if (FRows[i].Default != nullptr)
      FRows[i].Default->setVisible(!IsDefault(FOptions[i], probe));
  }
  // The comparison is with the values in use, so typing the old value back disables the button
  // again.
  ButtonApply->SetEnabled(differs);
}

void TfOptions::Apply() {
  for (std::size_t i = 0; i < FOptions.size(); ++i) {
    if (FOptions[i].Typ == vsButton)
      continue;
    // ReadEditor stands first so that the value is stored even without a callback, and so that the
    // callback already finds it in the parameters. Later options still have their old values at
    // that moment.
    if (ReadEditor(static_cast<int>(i), FParams[i]) && FOnChange)
      FOnChange(static_cast<int>(i));
  }
  // Compares the editors with the values just stored, which normally disables Apply.
  UpdateApply();
}

void TfOptions::SetAllEditors(std::span<const TParam> Values) {
  const bool doOnChange = std::exchange(FDoOnChange, false);
  // Stops at the shorter of the two lists; rows beyond it keep what they show.
  for (std::size_t i = 0; i < FOptions.size() && i < Values.size(); ++i)
    if (FOptions[i].Typ != vsButton)
      SetEditor(static_cast<int>(i), Values[i]);
  FDoOnChange = doOnChange;
}

void TfOptions::ChooseTemplate(int Item) {
  if (Item == 1) {
    // The defaults go into a copy, since the parameters in use may change in Apply alone.
    // "Previous" reads those parameters, so after an Apply it means the values applied last, not
    // those the dialog opened with.
    std::vector<TParam> defaults(FParams.begin(), FParams.end());
    SetDefaults(FOptions, defaults);
    SetAllEditors(defaults);
  } else {
    SetAllEditors(FParams);
  }
  UpdateApply();
}

// Lets the user pick the value in a dialog and puts the result into the editor, where it waits for
// Apply like typed input. Cancelling leaves the editor as it was.
void TfOptions::ValueButton(int Index) {
  const TOption& option = FOptions[static_cast<std::size_t>(Index)];
  // Reads the editor over the copy, so that the dialog starts from what is on screen, including
  // edits not yet applied.
  TParam value = FParams[static_cast<std::size_t>(Index)];
  (void)ReadEditor(Index, value);
  const QString title = SpacedName(option.Name);
  switch (option.Typ) {
  case vsColor: {
    const QColor chosen = QColorDialog::getColor(StoredColorToQColor(value.Num), this, title);
    if (!chosen.isValid())
      return;
    // Packs the colour with red in the low byte, as in ColorNames: red 255, green 128, blue 0
    // gives 0x0080FF.
    value.Num =
        static_cast<std::int32_t>((chosen.blue() << 16) | (chosen.green() << 8) | chosen.red());
    break;
  }
  case vsFilename: {
    const QString name = QFileDialog::getOpenFileName(this, title, value.Str);
    if (name.isEmpty())
      return;
    value.Str = name;
    break;
  }
  case vsDirectory: {
    const QString name = QFileDialog::getExistingDirectory(this, title, value.Str);
    if (name.isEmpty())
      return;
    value.Str = name;
    break;
  }
  case vsFloat:
    return; // no value dialog for a floating-point number
  default: {
    TfValueDialog dialog(option, value, this);
    const std::optional<TParam> chosen = dialog.ShowModal();
    if (!chosen)
      return;
    value = *chosen;
    break;
  }
  }
  SetEditor(Index, value);
  UpdateApply();
}

// Widens the buttons, and the form if necessary, to the translated captions, so it has to run
// after TranslateForm. It does not narrow anything: the widths start from ButtonWidth and the
// form's current width.
void TfOptions::FitButtons() {
  int buttonWidth = ButtonWidth;
  for (const TDButton* button : {ButtonOk, ButtonCancel, ButtonApply})
    buttonWidth = std::max(
        buttonWidth, button->fontMetrics().horizontalAdvance(StripAccessKeys(button->text())) + 24);
  // Three buttons with 8 pixels around them: a widest caption of 80 gives buttons of 104 and a
  // form of at least 3 * 112 + 8 = 344, with OK at 8, Cancel at 120 and Apply at 232.
  const int clientWidth = std::max(width(), 3 * (buttonWidth + 8) + 8);
  resize(clientWidth, height());
  const int buttonsTop = ButtonApply->y();
  ButtonApply->setGeometry(clientWidth - 8 - buttonWidth, buttonsTop, buttonWidth, ButtonHeight);
  ButtonCancel->setGeometry(clientWidth - 2 * (8 + buttonWidth), buttonsTop, buttonWidth,
                            ButtonHeight);
  ButtonOk->setGeometry(clientWidth - 3 * (8 + buttonWidth), buttonsTop, buttonWidth, ButtonHeight);
  Bevel2->resize(clientWidth - 16, 2);
  Bevel1->resize(clientWidth - 16, 2);
  ComboBoxTemplate->resize(clientWidth - 8 - 80, 24);
}

bool TfOptions::ShowModal() {
  ExecModal();
  return FOk;
}

void TfOptions::Finish(bool Ok) {
  // An enabled Apply button means that something differs; otherwise there is nothing to store and
  // the callback is not called.
  if (Ok && ButtonApply->Enabled())
    Apply();
  // Set before close(), because ShowModal returns this flag once the modal loop has ended.
  FOk = Ok;
  close();
}

bool TfOptions::eventFilter(QObject* Watched, QEvent* Event) {
  // Clicking a label focuses its row's editor.
  if (Event->type() == QEvent::MouseButtonPress)
    if (auto* label = qobject_cast<QLabel*>(Watched); label != nullptr && label->buddy())
      label->buddy()->setFocus(Qt::MouseFocusReason);
  // The click is passed on, not consumed: focusing the buddy is an addition to the normal
  // handling.
  return TDForm::eventFilter(Watched, Event);
}

void TfOptions::closeEvent(QCloseEvent* Event) {
  // Runs however the form is closed, so the place is remembered after Cancel too.
  if (MainIni != nullptr)
    RWFormPos(*MainIni, *this, true);
  TDForm::closeEvent(Event);
}

// --- TfValueDialog ---

TfValueDialog::TfValueDialog(const TOption& Option, const TParam& Current, QWidget* Parent)
    : TDForm(Parent), FOption(Option), FCurrent(Current) {
  setObjectName(QStringLiteral("fValue"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetCaption(SpacedName(Option.Name));
  const bool number = Option.Typ == vsSpin || Option.Typ == vsTime;
  const bool lines = Option.Typ == vsStrings;
  int y = 8;
  if (number) {
    TParam low;
    TParam high;
    low.Num = Option.Minimum;
    high.Num = Option.Maximum;
    // ValueText formats the limits, so a duration's limits appear as durations and not as bare
    // milliseconds.
    auto* limits = new QLabel(
        QStringLiteral("%1 .. %2").arg(ValueText(Option, low), ValueText(Option, high)), this);
    limits->setObjectName(QStringLiteral("LabelLimits"));
    limits->setGeometry(8, y, 304, 20);
    y += 24;
  }
  if (lines) {
    auto* memo = new TDMemo(this);
    memo->setPlainText(Current.Str);
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { Check(); });
    memo->setGeometry(8, y, 304, 120);
    Editor = memo;
    y += 128;
  } else {
    auto* edit = new TDEdit(this);
    edit->setText(ValueText(Option, Current));
    connect(edit, &QLineEdit::textChanged, this, [this] { Check(); });
    edit->setGeometry(8, y, 304, 24);
    Editor = edit;
    y += 30;
  }
  Editor->setObjectName(QStringLiteral("EditValue"));
  LabelMessages = new QLabel(this);
  LabelMessages->setObjectName(QStringLiteral("LabelMessages"));
  LabelMessages->setWordWrap(true);
  LabelMessages->setGeometry(8, y, 304, 36);
  y += 40;
  // Captures y by value, so it must be defined after the last change of y. For a number the editor
  // starts at 32, the messages at 62 and the buttons at 102.
  const auto button = [this, y](const char* Name, const QString& Text, int X) {
    TDButton* b = NewDButton(this, QString::fromLatin1(Name), Text);
    b->setGeometry(X, y, 76, 24);
    return b;
  };
  ButtonDefault = button("ButtonDefault", QStringLiteral("&Default"), 8);
  ButtonOk = button("ButtonOk", QStringLiteral("&OK"), 152);
  ButtonOk->setDefault(true);
  ButtonCancel = button("ButtonCancel", QStringLiteral("&Cancel"), 236);
  ButtonCancel->SetCancel(true);
  ButtonDefault->SetOnClick([this](TDButton&) {
    TParam fallback = FCurrent;
    SetDefault(FOption, fallback);
    // Replaces the text alone; its change signal runs Check, and the value is taken when OK is
    // pressed.
    SetText(ValueText(FOption, fallback));
  });
  ButtonOk->SetOnClick([this](TDButton&) {
    // Checks the text again at the click, so that acceptance does not depend on the button's
    // enabled state; with invalid text the dialog stays open.
    bool valid = false;
    (void)Value(valid);
    if (!valid)
      return;
    FOk = true;
    close();
  });
  ButtonCancel->SetOnClick([this](TDButton&) { close(); });
  resize(320, y + 32);
  // The text was set before its signal was connected, as Check uses the label and the OK button,
  // which did not exist yet. The first check is therefore made here.
  Check();
}

QString TfValueDialog::Text() const {
  if (auto* memo = qobject_cast<TDMemo*>(Editor))
    return memo->toPlainText();
  return static_cast<QLineEdit*>(Editor)->text();
}

void TfValueDialog::SetText(const QString& Text) {
  if (auto* memo = qobject_cast<TDMemo*>(Editor))
    memo->setPlainText(Text);
  else
    static_cast<QLineEdit*>(Editor)->setText(Text);
}

TParam TfValueDialog::Value(bool& Valid) const {
  // Starts from the current parameter, so the fields that this kind of option does not use keep
  // their contents.
  TParam value = FCurrent;
  if (FOption.Typ == vsSpin || FOption.Typ == vsTime) {
    QString messages;
    QString range;
    (void)ReadNumberText(FOption, Text(), value, messages, range);
    // Any message of the reader makes a number invalid. Text kinds have no such check and are
    // valid whatever they contain.
    Valid = messages.isEmpty();
  } else {
    value.Str = Text();
    Valid = true;
  }
  return value;
}

// Keeps three things in step with the text: the line below the editor (the messages, or the
// default and the limits), the editor's colours and whether OK can be pressed.
void TfValueDialog::Check() {
  TParam value = FCurrent;
  QString messages;
  QString range;
  if (FOption.Typ == vsSpin || FOption.Typ == vsTime)
    (void)ReadNumberText(FOption, Text(), value, messages, range);
  else
    range = FOption.DefaultStr;
  LabelMessages->setText(messages.isEmpty() ? DefaultPrefix() + range : messages);
  Editor->setPalette(EditorColours(palette(), !messages.isEmpty()));
  ButtonOk->SetEnabled(messages.isEmpty());
}

std::optional<TParam> TfValueDialog::ShowModal() {
  TranslateForm(this);
  ExecModal();
  if (!FOk)
    return std::nullopt;
  bool valid = false;
  // The flag is not looked at because the OK handler has already checked this same text before it
  // set FOk.
  return Value(valid);
}

// Returns true when the dialog was closed with OK. False does not mean that Params is unchanged:
// values stored with Apply stay there after a later Cancel.
bool OptionsDialog(const QString& Caption, std::span<const TOption> Options,
                   std::span<TParam> Params, TOptionChanged OnChange) {
  TfOptions dialog(Caption, Options, Params, std::move(OnChange), ActiveForm());
  // Translated before anything sees it: the user, or a runner that answers in its place.
  TranslateForm(&dialog);
  dialog.FitButtons();
  // A runner that is set takes the finished dialog and decides the result without it being shown
  // here. The dialog is a local object, so the runner must not keep the reference after it
  // returns.
  if (Runner())
    return Runner()(dialog);
  return dialog.ShowModal();
}

// Replaces the runner for later calls of OptionsDialog; an empty one brings the real dialog back.
void SetOptionsDialogRunner(TOptionsDialogRunner Runner_) {
  Runner() = std::move(Runner_);
}

} // namespace tallyra
