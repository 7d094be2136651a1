#pragma once

// The options dialog: one row per option of an options table (label, editor, "..." value
// button, "<<" default button), a template list ("Previous", "Default") and OK, Cancel,
// Apply. Also the text form of a stored colour value, which its colour editors use.
//
// Callers may rely on:
// - The caller's values change only by Apply, or by OK while something differs: each
//   changed option in table order, each followed at once by one OnChange call with its
//   index. Cancel applies nothing (what an earlier Apply applied stays).
// - Invalid input never raises: the editor shows the error colours with the reason as its
//   hint, and the value read is the reader's result within the option's limits.
// - The layout is a function of the option count and the work area (OptionsLayout).

#include "app/uOptions.h"
#include "controls/uDForm.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace tallyra {

class TDButton;
class TDLabel;

// Columns and rows of the option grid: columns := max(1, count div 16 + 1), rows := ceil(count
// / columns), more columns while they fit (MaxColumns) and the rows do not (RowsThatFit).
struct TOptionsLayout {
  int Columns = 1;
  int Rows = 0;
};
[[nodiscard]] TOptionsLayout OptionsLayout(int OptionCount, int MaxColumns, int RowsThatFit);

// "Check For Update Days Period" from "CheckForUpdateDaysPeriod": a space before every
// capital letter that follows a small letter.
[[nodiscard]] QString SpacedName(const QString& Name);

// A stored colour value as text: its name (clBtnFace, clRed ...) when it has one, else
// "$" and eight hexadecimal digits. And back: a name (any case), "$" or "0x" hexadecimal, or
// a decimal number; nothing for any other text.
[[nodiscard]] QString ColorValueToText(std::int32_t Value);
[[nodiscard]] std::optional<std::int32_t> TextToColorValue(const QString& Text);
// A colour as the options dialog shows it: its readable name (translated: "Button Face
// (System)", "White" ...) when it has one, else "#RRGGBB". TextToColorValue reads it back,
// and the names of ColorValueToText too.
[[nodiscard]] QString ReadableColorText(std::int32_t Value);
// Puts a swatch of the colour at the front of a colour editor (its action "ColorSwatch", whose
// data is the value).
void SetColorSwatch(QLineEdit& Editor, std::int32_t Value);

class TfOptions : public TDForm {
  Q_OBJECT
public:
  // Builds the rows for Options (the dialog keeps references to both spans) and fills the
  // editors from Params.
  TfOptions(const QString& Caption, std::span<const TOption> Options, std::span<TParam> Params,
            TOptionChanged OnChange, QWidget* Parent = nullptr);

  // One row's controls (null where a kind has none).
  struct TRow {
    QLabel* Label = nullptr;
    QWidget* Editor = nullptr;
    TDButton* Value = nullptr;   // "..."
    TDButton* Default = nullptr; // "<<"
  };
  [[nodiscard]] const TRow& Row(int Index) const { return FRows[static_cast<std::size_t>(Index)]; }
  [[nodiscard]] const TOptionsLayout& Layout() const { return FLayout; }

  // Reads the editor of option Index into Param (validating it, setting its hint and
  // colours); true when the value differs from Param as it was.
  bool ReadEditor(int Index, TParam& Param);
  // Shows Param in the editor of option Index.
  void SetEditor(int Index, const TParam& Param);
  // Whether the editor of option Index shows the error colours.
  [[nodiscard]] bool Erroneous(int Index) const;
  // Applies every changed option (see the unit comment).
  void Apply();
  // The template list: 0 "Previous" (the caller's values), 1 "Default".
  void ChooseTemplate(int Item);
  // Shows the "<<" buttons where a value differs from its default and enables Apply when
  // one differs from the caller's.
  void UpdateApply();

  QComboBox* ComboBoxTemplate = nullptr;
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;
  TDButton* ButtonApply = nullptr;

  // After the translation: OK, Cancel and Apply as wide as their captions need (the dialog
  // grows with them when it must).
  void FitButtons();
  // Shows the dialog modally; true when OK closed it.
  bool ShowModal();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  void BuildRows();
  void Changed(int Index);
  void ValueButton(int Index);
  void SetAllEditors(std::span<const TParam> Values);
  void MarkError(int Index, bool Error, const QString& Hint);
  void Finish(bool Ok);

  std::span<const TOption> FOptions;
  std::span<TParam> FParams;
  TOptionChanged FOnChange;
  std::vector<TRow> FRows;
  TOptionsLayout FLayout;
  TDLabel* LabelTemplate = nullptr;
  QFrame* Bevel1 = nullptr;
  QFrame* Bevel2 = nullptr;
  bool FDoOnChange = false;
  bool FOk = false;
};

// The value dialog behind a "..." button of a number, duration, text or multi-line text
// option: the limits and the default shown, the current value to edit, the reader's messages
// under it as the user types (OK only while there are none), "Default" to put the default in.
class TfValueDialog : public TDForm {
  Q_OBJECT
public:
  TfValueDialog(const TOption& Option, const TParam& Current, QWidget* Parent = nullptr);

  // The value the text gives now; Valid tells whether the reader had no message.
  [[nodiscard]] TParam Value(bool& Valid) const;
  QWidget* Editor = nullptr; // a TDEdit, or a TDMemo for several lines
  QLabel* LabelMessages = nullptr;
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;
  TDButton* ButtonDefault = nullptr;
  // Shows the dialog modally; the value when OK closed it.
  [[nodiscard]] std::optional<TParam> ShowModal();

private:
  [[nodiscard]] QString Text() const;
  void SetText(const QString& Text);
  void Check();

  const TOption& FOption;
  TParam FCurrent;
  bool FOk = false;
};

// Shows the options dialog modally and returns whether OK closed it. Headless programs and
// tests set a runner that answers instead of showing the dialog.
bool OptionsDialog(const QString& Caption, std::span<const TOption> Options,
                   std::span<TParam> Params, TOptionChanged OnChange);
using TOptionsDialogRunner = std::function<bool(TfOptions& Dialog)>;
void SetOptionsDialogRunner(TOptionsDialogRunner Runner);

} // namespace tallyra
