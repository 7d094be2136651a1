// TfSounds, the sounds dialog of uSounds.h.

#include "controls/uDButton.h"
#include "controls/uDView.h"
#include "controls/uDWinControl.h"
#include "controls/uMenuSkin.h"
#include "i18n/uDictionary.h"
#include "i18n/uFormTranslation.h"
#include "sound/uSounds.h"
#include "storage/uDIniFile.h"
#include "storage/uFileDialog.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"
#include "text/uOutputFormat.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>

namespace tallyra {

// ShowModal sets this, not the constructor, so ShowSounds and TOb::RWOptions see a dialog only
// from the moment it is about to be shown.
TfSounds* fSounds = nullptr;

namespace {

constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int Gap = 8;
// Event, Enabled and Length; File Name takes the rest of the grid's width.
constexpr int FixedColumnsWidth = 114 + 56 + 64;

TDButton* NewButton(QWidget* Parent, const QString& Name, const QString& Caption) {
  return NewDButton(Parent, Name, Caption, {ButtonWidth, ButtonHeight});
}

QAction* NewItem(QMenu* Menu, const QString& Name, const QString& Caption) {
  QAction* item = Menu->addAction(Caption);
  item->setObjectName(Name);
  return item;
}

// An empty name, which stands for the default beep, counts as no file, and so does a folder.
bool IsFile(const std::string& FileName) {
  return !FileName.empty() && FileExistsExpanded(FileName) && !FolderExistsExpanded(FileName);
}

} // namespace

// Builds the controls and connects them first, then calls FormCreate, which needs the grid and all
// the buttons to exist. The sounds are not copied here: the grid gets its rows from FormShow.
TfSounds::TfSounds(QWidget* Parent) : TDForm(Parent) {
  setObjectName(QStringLiteral("fSounds"));
  setWindowFlags(Qt::Dialog);
  SetBackground(baGradient);
  SetCaption(QStringLiteral("Sounds"));
  setMinimumSize(458, 160);
  resize(458, 208);

  DViewSounds = new TDView(this);
  DViewSounds->setObjectName(QStringLiteral("DViewSounds"));
  DViewSounds->setGeometry(Gap, Gap, width() - 2 * Gap, 150);

  ButtonOK = NewButton(this, QStringLiteral("ButtonOK"), QStringLiteral("&OK"));
  ButtonOK->setDefault(true);
  ButtonCancel = NewButton(this, QStringLiteral("ButtonCancel"), QStringLiteral("&Cancel"));
  ButtonCancel->SetCancel(true);
  ButtonApply = NewButton(this, QStringLiteral("ButtonApply"), QStringLiteral("&Apply"));
  ButtonSounds = NewButton(this, QStringLiteral("ButtonSounds"), QStringLiteral("&Sounds"));
  ButtonSounds->SetAutoChange(true);
  ButtonMusic = NewButton(this, QStringLiteral("ButtonMusic"), QStringLiteral("&Music"));
  ButtonMusic->SetAutoChange(true);

  PopupMenuSounds = new QMenu(this);
  PopupMenuSounds->setObjectName(QStringLiteral("PopupMenuSounds"));
  Preview1 = NewItem(PopupMenuSounds, QStringLiteral("Preview1"), QStringLiteral("Preview"));
  PopupMenuSounds->setDefaultAction(Preview1);
  PopupMenuSounds->addSeparator();
  Enable1 = NewItem(PopupMenuSounds, QStringLiteral("Enable1"), QStringLiteral("Enable"));
  Enable1->setCheckable(true);
  Disable1 = NewItem(PopupMenuSounds, QStringLiteral("Disable1"), QStringLiteral("Disable"));
  Disable1->setCheckable(true);
  // A sound is either on or off: the two items show one state between them.
  auto* state = new QActionGroup(PopupMenuSounds);
  state->setExclusive(true);
  state->addAction(Enable1);
  state->addAction(Disable1);
  PopupMenuSounds->addSeparator();
  Select1 = NewItem(PopupMenuSounds, QStringLiteral("Select1"), QStringLiteral("Select..."));
  SetDefault1 =
      NewItem(PopupMenuSounds, QStringLiteral("SetDefault1"), QStringLiteral("Set Default"));
  SetBeep1 = NewItem(PopupMenuSounds, QStringLiteral("SetBeep1"), QStringLiteral("Set Beep"));

  SkinMenu(PopupMenuSounds);
  connect(PopupMenuSounds, &QMenu::aboutToShow, this, [this] { PopupMenuSoundsPopup(); });
  connect(Preview1, &QAction::triggered, this, [this] { Preview1Click(); });
  connect(Enable1, &QAction::triggered, this, [this] { Enable1Click(); });
  connect(Disable1, &QAction::triggered, this, [this] { Disable1Click(); });
  connect(Select1, &QAction::triggered, this, [this] { Select1Click(); });
  connect(SetDefault1, &QAction::triggered, this, [this] { SetDefault1Click(); });
  connect(SetBeep1, &QAction::triggered, this, [this] { SetBeep1Click(); });
  DViewSounds->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DViewSounds, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenuSounds->popup(DViewSounds->mapToGlobal(At)); });
  // Only a double click on a row previews; the chosen rows would otherwise play for a click
  // elsewhere in the grid too.
  DViewSounds->SetOnDblClick([this](TDView& Sender) {
    if (Sender.Where() == vaRow)
      Preview1Click();
  });
  // The grid asks for each cell's text through this callback, so after a change to DSounds it is
  // enough to call DataChanged.
  DViewSounds->SetOnGetData([this](TDView&, QString& Data, int Column, int Row, const QRect&) {
    GetData(Data, Column, Row);
  });
  ButtonOK->SetOnClick([this](TDButton&) { ButtonOKClick(); });
  ButtonCancel->SetOnClick([this](TDButton&) { ButtonCancelClick(); });
  ButtonApply->SetOnClick([this](TDButton&) { ButtonApplyClick(); });

  FormCreate();
}

// The pointer is cleared only when it names this dialog, so destroying one that was never shown
// leaves an open one registered.
TfSounds::~TfSounds() {
  if (fSounds == this)
    fSounds = nullptr;
}

// The columns are set up before RWOptions reads the stored settings of form and grid, and
// FormResize comes last so that the layout fits whatever size the form has by then.
void TfSounds::FormCreate() {
  // This program has no mixing player: the global switches and the sound quality are not
  // offered, but the switches still carry the stored values back on Apply.
  ButtonSounds->hide();
  ButtonMusic->hide();
  // File Name gets what the fixed columns leave, but at least 64 pixels: at the initial grid width
  // of 442 that is 442 - 234 = 208.
  DViewSounds->AddColumns({{QStringLiteral("Event"), 114, taLeftJustify},
                           {QStringLiteral("Enabled"), 56, taLeftJustify},
                           {QStringLiteral("File Name"),
                            std::max(DViewSounds->width() - FixedColumnsWidth, 64), taLeftJustify},
                           {QStringLiteral("Length"), 64, taRightJustify}});
  for (TColumn& column : DViewSounds->Columns())
    column.Caption = Translate(column.Caption);
  RWOptions(false);
  TranslateForm(this);
  FormResize();
}

// Handles the form position and the grid's own settings only. The sound settings go through
// TOb::RWOptions.
void TfSounds::RWOptions(bool Save) {
  if (MainIni == nullptr)
    return;
  RWFormPos(*MainIni, *this, Save);
  DViewSounds->Serialize(*MainIni, Save);
}

// fSounds is set before the modal loop starts, so that while it runs ShowSounds raises this dialog
// instead of making a second one, and FreeSounds can close it.
void TfSounds::ShowModal() {
  fSounds = this;
  FormShow();
  ExecModal();
  if (fSounds == this)
    fSounds = nullptr;
}

// Rebuilds every copy from Sounds, so edits not yet applied are lost. TOb::RWOptions calls it as
// well when the options are read while the dialog is open. Copies keep the order of Sounds, which
// lets one row number index both lists.
void TfSounds::FormShow() {
  ButtonSounds->SetDown(SoundsEnabled);
  ButtonMusic->SetDown(Music);
  DSounds.clear();
  DSounds.resize(Sounds.size());
  for (std::size_t i = 0; i < Sounds.size(); ++i) {
    DSounds[i].FileName = Sounds[i].FileName;
    DSounds[i].Enabled = Sounds[i].Enabled;
    Refresh(DSounds[i]);
  }
  DViewSounds->SetRowCount(static_cast<int>(DSounds.size()));
  DViewSounds->DataChanged();
}

// Places the buttons from the right edge leftwards, hence Apply first in the list. At 458 x 208
// their top is 208 - 8 - 25 = 175 and their left edges are 375, 292 and 209; the grid gets 442 x
// 159. The lower bound of 1 keeps the grid's size positive in a very small form.
void TfSounds::FormResize() {
  const int buttonsTop = height() - Gap - ButtonHeight;
  int left = width() - Gap - ButtonWidth;
  for (TDButton* button : {ButtonApply, ButtonCancel, ButtonOK}) {
    button->move(left, buttonsTop);
    left -= ButtonWidth + Gap;
  }
  DViewSounds->setGeometry(Gap, Gap, std::max(width() - 2 * Gap, 1),
                           std::max(buttonsTop - 2 * Gap, 1));
}

// The name comes from Sounds and the rest from the copy, so the row must lie within both lists.
void TfSounds::GetData(QString& Data, int Column, int Row) {
  if (Row < 0 || Row >= static_cast<int>(DSounds.size()) || Row >= static_cast<int>(Sounds.size()))
    return;
  const TDSound& copy = DSounds[static_cast<std::size_t>(Row)];
  if (QPainter* canvas = DViewSounds->Canvas()) {
    QFont font = canvas->font();
    // Set for every cell, on or off, so that a struck-out cell does not pass its font on to the
    // next one. A disabled sound has its event name struck out, a missing file its path; the
    // beep's empty name is not marked.
    font.setStrikeOut((Column == 0 && !copy.Enabled) ||
                      (Column == 2 && !copy.FileName.empty() && !copy.Exists));
    canvas->setFont(font);
  }
  switch (Column) {
  case 0:
    Data = Sounds[static_cast<std::size_t>(Row)].Name;
    break;
  case 1:
    // The dictionary gives the words of the answer buttons, with their access keys.
    Data = copy.Enabled ? StripAccessKeys(Translate(QStringLiteral("Yes")))
                        : StripAccessKeys(Translate(QStringLiteral("No")));
    break;
  case 2:
    Data = PathToText(copy.FileName);
    break;
  default:
    Data = MsToText(copy.Length, tdAuto, 3, ofDisplay);
    break;
  }
}

// Marked rows win; the current row counts only when nothing is marked. Each row returned lies
// within DSounds, so the menu handlers index it without a check. The result may be empty.
std::vector<int> TfSounds::ChosenRows() {
  std::vector<int> rows;
  const std::vector<std::uint8_t> marks = DViewSounds->ShownSelection();
  for (std::size_t i = 0; i < marks.size() && i < DSounds.size(); ++i)
    if (marks[i])
      rows.push_back(static_cast<int>(i));
  const int current = DViewSounds->ActualRow();
  if (rows.empty() && current >= 0 && current < static_cast<int>(DSounds.size()))
    rows.push_back(current);
  return rows;
}

// Has to run after each change of FileName or Wave, since Exists and Length are stored, not
// computed when drawn. A wave held by the copy gives the length; otherwise it comes from the file,
// and is 0 when there is none.
void TfSounds::Refresh(TDSound& Copy) {
  Copy.Exists = IsFile(Copy.FileName);
  if (Copy.Wave)
    Copy.Length = static_cast<std::uint32_t>(Copy.Wave->GetLength());
  else
    Copy.Length =
        Copy.Exists ? static_cast<std::uint32_t>(WaveLength(ExpandPath(Copy.FileName))) : 0;
}

// Without the flag, TOb::RWOptions would skip the per-sound keys when saving. It is set at the
// edit itself, before Apply.
void TfSounds::Changed() {
  SoundsChanged = true;
  DViewSounds->DataChanged();
}

// The check marks show the state of the current row alone, although the items act on every chosen
// row. With no current row both are disabled and unchecked.
void TfSounds::PopupMenuSoundsPopup() {
  const int current = DViewSounds->ActualRow();
  const bool focused = current >= 0 && current < static_cast<int>(DSounds.size());
  Enable1->setEnabled(focused);
  Disable1->setEnabled(focused);
  const bool enabled = focused && DSounds[static_cast<std::size_t>(current)].Enabled;
  Enable1->setChecked(focused && enabled);
  Disable1->setChecked(focused && !enabled);
}

// Plays the file named in the copy, so a choice can be heard before it is applied, and a disabled
// sound can be heard too. Index 3 is ".Default", the beep that an empty name stands for.
void TfSounds::Preview1Click() {
  for (int row : ChosenRows()) {
    const TDSound& copy = DSounds[static_cast<std::size_t>(row)];
    if (copy.FileName.empty())
      PlayWinSound(3);
    else
      PlaySoundFile(copy.FileName);
  }
}

void TfSounds::Enable1Click() {
  for (int row : ChosenRows())
    DSounds[static_cast<std::size_t>(row)].Enabled = true;
  Changed();
}

void TfSounds::Disable1Click() {
  for (int row : ChosenRows())
    DSounds[static_cast<std::size_t>(row)].Enabled = false;
  Changed();
}

void TfSounds::Select1Click() {
  const std::vector<int> rows = ChosenRows();
  if (rows.empty())
    return;
  // One choice for all the rows, starting at the first one's file.
  TFileDialog dialog;
  dialog.Kind = fdOpen;
  dialog.Filter = SoundFileFilter() + QLatin1Char('|') + AllFilesFilter();
  dialog.DefaultExt = QStringLiteral("wav");
  dialog.Parent = this;
  std::string fileName = DSounds[static_cast<std::size_t>(rows.front())].FileName;
  // A cancelled dialog leaves before Changed, so neither the copies nor SoundsChanged are touched.
  if (!RunFileDialog(dialog, fileName))
    return;
  for (int row : rows) {
    TDSound& copy = DSounds[static_cast<std::size_t>(row)];
    copy.FileName = fileName;
    // Every row reads a wave of its own, because Apply moves it into that row's sound and two
    // sounds cannot own the same one.
    copy.Wave = std::make_unique<TWave>();
    if (IsFile(fileName))
      copy.Wave->ReadFromFile(ExpandPath(fileName));
    Refresh(copy);
  }
  Changed();
}

void TfSounds::SetDefault1Click() {
  for (int row : ChosenRows()) {
    TDSound& copy = DSounds[static_cast<std::size_t>(row)];
    copy.FileName = Sounds[static_cast<std::size_t>(row)].DefaultFileName;
    // A wave chosen before belongs to another file.
    copy.Wave.reset();
    Refresh(copy);
  }
  Changed();
}

void TfSounds::SetBeep1Click() {
  for (int row : ChosenRows()) {
    TDSound& copy = DSounds[static_cast<std::size_t>(row)];
    copy.FileName.clear();
    // A wave left here would still give Refresh its length, and Apply would move it into the
    // sound, which would then play it instead of the beep.
    copy.Wave.reset();
    Refresh(copy);
  }
  Changed();
}

// Carries the copies over into Sounds; writing the options file is left to TOb::RWOptions. The
// hidden buttons return the switches FormShow put in them.
void TfSounds::ButtonApplyClick() {
  SoundsEnabled = ButtonSounds->Down();
  Music = ButtonMusic->Down();
  for (std::size_t i = 0; i < Sounds.size() && i < DSounds.size(); ++i) {
    TSound& sound = Sounds[i];
    TDSound& copy = DSounds[i];
    sound.FileName = copy.FileName;
    if (copy.Wave) {
      // The move empties the copy's wave, so a second Apply takes the next branch and reads the
      // file again.
      sound.Wave = std::move(copy.Wave);
    } else if (IsFile(copy.FileName)) {
      sound.Wave = std::make_unique<TWave>();
      sound.Wave->ReadFromFile(ExpandPath(copy.FileName));
    } else {
      // Loaded when first played: the default beep, or a file that may appear by then.
      sound.Wave.reset();
    }
    sound.Enabled = copy.Enabled;
  }
}

void TfSounds::ButtonOKClick() {
  ButtonApplyClick();
  close();
}

// Drops the copies unapplied. The form position and grid settings are still stored, since
// closeEvent runs for this button as well.
void TfSounds::ButtonCancelClick() {
  close();
}

// OK, Cancel and the window's own close button all pass through here, so this is the one place
// that saves the form position and grid settings.
void TfSounds::closeEvent(QCloseEvent* Event) {
  RWOptions(true);
  TDForm::closeEvent(Event);
}

void TfSounds::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  FormResize();
}

} // namespace tallyra
