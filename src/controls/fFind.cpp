/*
 * Runs a search dialog whose controls drive a text filter owned by someone else. The constructor
 * builds the controls, connects them and loads stored values; showing the window pushes the
 * options and then the text into the filter, and later edits follow one by one. Closing stores the
 * controls and clears the filter, so confirming must copy the pattern and options before it
 * closes. Attach the filter before showing the dialog, since attaching alone sends it nothing, and
 * keep it alive until the dialog has closed or the filter is detached.
 */
#include "controls/fFind.h"

#include "controls/uDButton.h"
#include "controls/uDLabel.h"
#include "controls/uTextFilter.h"
#include "storage/uDIniFile.h"
#include "storage/uRWComponents.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>

namespace tallyra {

namespace {

const QString OptionsSection = QStringLiteral("Options");

// Parent owns the returned box. Checked is only the starting state, which RWOptions may replace
// when the constructor ends.
QCheckBox* NewCheckBox(QWidget* Parent, const char* Name, const QString& Text, bool Checked,
                       int Top) {
  auto* box = new QCheckBox(Text, Parent);
  box->setObjectName(QString::fromLatin1(Name));
  box->setChecked(Checked);
  box->setGeometry(8, Top, 228, 20);
  return box;
}

} // namespace

TfFindDialog::TfFindDialog(QWidget* Parent) : TDForm(Parent) {
  setObjectName(QStringLiteral("fFindDialog"));
  setWindowFlags(Qt::Tool);
  SetCaption(QStringLiteral("Find Text"));
  // Qt holds back the resize event of a hidden widget until it is shown, so FormResize does not
  // run here, before cbPattern exists.
  resize(244, 196);
  setMinimumSize(244, 196);

  LabelText = new TDLabel(this);
  LabelText->setObjectName(QStringLiteral("LabelText"));
  LabelText->SetCaption(QStringLiteral("&Text to find:"));
  LabelText->setGeometry(8, 8, 228, 16);

  cbPattern = new QComboBox(this);
  cbPattern->setObjectName(QStringLiteral("cbPattern"));
  cbPattern->setEditable(true);
  // Only OK adds to the list of earlier patterns.
  cbPattern->setInsertPolicy(QComboBox::NoInsert);
  cbPattern->setGeometry(8, 26, 228, 24);
  LabelText->SetFocusControl(cbPattern);

  cbIgnoreCaseSensitive = NewCheckBox(this, "cbIgnoreCaseSensitive",
                                      QStringLiteral("Ignore &Case Sensitive"), true, 58);
  cbIgnoreDiacriticMarks = NewCheckBox(this, "cbIgnoreDiacriticMarks",
                                       QStringLiteral("Ignore &Diacritic Marks"), true, 80);
  cbWholeWordsOnly =
      NewCheckBox(this, "cbWholeWordsOnly", QStringLiteral("&Whole Words Only"), false, 102);
  cbWholeWordsOnly->setEnabled(false);
  cbInteligentMode =
      NewCheckBox(this, "cbInteligentMode", QStringLiteral("&Intelligent Mode"), true, 124);
  cbInteligentMode->setToolTip(
      QStringLiteral("\"this is my pen\" can be found with pattern \"t i m p\""));

  Bevel = new QFrame(this);
  Bevel->setObjectName(QStringLiteral("Bevel"));
  Bevel->setFrameShape(QFrame::HLine);
  Bevel->setFrameShadow(QFrame::Sunken);
  Bevel->setGeometry(8, 152, 228, 2);

  ButtonOk = new TDButton(this);
  ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
  ButtonOk->setText(QStringLiteral("&OK"));
  ButtonOk->setDefault(true);
  ButtonOk->setGeometry(80, 162, 75, 25);
  ButtonCancel = new TDButton(this);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  ButtonCancel->setText(QStringLiteral("&Cancel"));
  ButtonCancel->SetCancel(true);
  ButtonCancel->setGeometry(161, 162, 75, 25);

  connect(cbPattern, &QComboBox::editTextChanged, this, [this] { cbPatternChange(); });
  connect(cbPattern->lineEdit(), &QLineEdit::returnPressed, this, [this] { ButtonOkClick(); });
  // The option boxes use clicked, which setChecked does not emit. Values set from code therefore
  // reach the filter only when a handler is called directly, as FormShow does.
  connect(cbIgnoreCaseSensitive, &QCheckBox::clicked, this,
          [this] { cbIgnoreCaseSensitiveClick(); });
  connect(cbIgnoreDiacriticMarks, &QCheckBox::clicked, this,
          [this] { cbIgnoreDiacriticMarksClick(); });
  connect(cbWholeWordsOnly, &QCheckBox::clicked, this, [this] { cbWholeWordsOnlyClick(); });
  connect(cbInteligentMode, &QCheckBox::clicked, this, [this] { cbInteligentModeClick(); });
  ButtonOk->SetOnClick([this](TDButton&) { ButtonOkClick(); });
  ButtonCancel->SetOnClick([this](TDButton&) { ButtonCancelClick(); });

  // Must stay last: RWOptions dereferences the combo box and all four check boxes.
  FormCreate();
}

void TfFindDialog::RWOptions(bool Save) {
  if (MainIni == nullptr)
    return;
  RWComboBox(*MainIni, OptionsSection, *cbPattern, Save);
  RWCheckBox(*MainIni, OptionsSection, *cbIgnoreCaseSensitive, Save);
  RWCheckBox(*MainIni, OptionsSection, *cbIgnoreDiacriticMarks, Save);
  RWCheckBox(*MainIni, OptionsSection, *cbWholeWordsOnly, Save);
  RWCheckBox(*MainIni, OptionsSection, *cbInteligentMode, Save);
  RWFormPos(*MainIni, *this, Save);
}

void TfFindDialog::FormCreate() {
  // No filter is attached yet, so the values read reach none.
  RWOptions(false);
}

// Runs at each show, not just the first, because FormClose cleared the filter while the controls
// kept their values. The handlers are called by hand here, so they must read the control's state
// and not depend on a signal's argument.
void TfFindDialog::FormShow() {
  // Typing goes to the text at once, and replaces the text shown.
  activateWindow();
  cbPattern->setFocus(Qt::ActiveWindowFocusReason);
  cbPattern->lineEdit()->selectAll();
  // The filter starts from what the boxes show (a cleared filter has the default options,
  // which need not be what the boxes stored last time), then takes the text.
  if (FTextFilter != nullptr) {
    cbIgnoreCaseSensitiveClick();
    cbIgnoreDiacriticMarksClick();
    cbWholeWordsOnlyClick();
    cbInteligentModeClick();
  }
  cbPatternChange();
}

// Clears only the filter, not the controls, so the same text and options come back at the next
// show.
void TfFindDialog::FormClose() {
  RWOptions(true);
  if (FTextFilter != nullptr)
    FTextFilter->Clear();
}

void TfFindDialog::FormResize() {
  AlignControlRight(*cbPattern);
}

void TfFindDialog::cbPatternChange() {
  if (FTextFilter != nullptr)
    FTextFilter->SetPattern(cbPattern->currentText());
}

void TfFindDialog::cbIgnoreCaseSensitiveClick() {
  if (FTextFilter != nullptr)
    FTextFilter->SetIgnoreCaseSensitive(cbIgnoreCaseSensitive->isChecked());
}

void TfFindDialog::cbIgnoreDiacriticMarksClick() {
  if (FTextFilter != nullptr)
    FTextFilter->SetIgnoreDiacriticMarks(cbIgnoreDiacriticMarks->isChecked());
}

void TfFindDialog::cbWholeWordsOnlyClick() {
  if (FTextFilter != nullptr)
    FTextFilter->SetWholeWords(cbWholeWordsOnly->isChecked());
}

void TfFindDialog::cbInteligentModeClick() {
  if (FTextFilter != nullptr)
    FTextFilter->SetIntelligentMode(cbInteligentMode->isChecked());
}

void TfFindDialog::ButtonOkClick() {
  // Enter reaches this from the text box and from the dialog; the first one closes it.
  if (!isVisible())
    return;
  const QString pattern =
      FTextFilter != nullptr ? FTextFilter->Pattern() : cbPattern->currentText();
  // MatchFixedString alone ignores case; with MatchCaseSensitive added, "Pen" and "pen" become
  // separate entries, while an exact repeat is not added again.
  if (!pattern.isEmpty() &&
      cbPattern->findText(pattern, Qt::MatchFixedString | Qt::MatchCaseSensitive) == -1) {
    // Inserting into an empty combo box makes the new item current and changes the edit text. The
    // blocker keeps that from reaching cbPatternChange, and the saved text is put back afterwards.
    const QSignalBlocker quiet(cbPattern);
    const QString text = cbPattern->currentText();
    // The newest pattern goes on top, and before close(), so that the list is already complete
    // when FormClose stores it.
    cbPattern->insertItem(0, pattern);
    cbPattern->setEditText(text);
  }
  // Closing clears the view's filter; the view then looks for the text among all its rows.
  TTextFilter confirmed;
  // With no filter attached, confirmed keeps the default options of a new TTextFilter, whatever
  // the boxes show.
  if (FTextFilter != nullptr) {
    confirmed.SetIgnoreCaseSensitive(FTextFilter->IgnoreCaseSensitive());
    confirmed.SetIgnoreDiacriticMarks(FTextFilter->IgnoreDiacriticMarks());
    confirmed.SetWholeWords(FTextFilter->WholeWords());
    confirmed.SetIntelligentMode(FTextFilter->IntelligentMode());
  }
  confirmed.SetPattern(pattern);
  // close() runs FormClose through closeEvent, which empties FTextFilter; from here on only the
  // local copy still holds the search.
  close();
  // The handler gets a reference to a local object, so it must copy the filter if it needs it
  // after returning. An empty pattern closes the dialog without calling it.
  if (FOnFind && !confirmed.IsEmpty())
    FOnFind(confirmed);
}

// Still stores the text and options through FormClose; unlike OK, it adds no pattern to the list
// and does not call FOnFind.
void TfFindDialog::ButtonCancelClick() {
  close();
}

void TfFindDialog::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  FormShow();
}

// OK, Cancel and the window button all meet here, so storing and clearing are written once. Hiding
// the dialog with hide() sends no close event and would skip both.
void TfFindDialog::closeEvent(QCloseEvent* Event) {
  FormClose();
  TDForm::closeEvent(Event);
}

void TfFindDialog::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  FormResize();
}

} // namespace tallyra
