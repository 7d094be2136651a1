#pragma once

// TfFindDialog, the small non-modal "Find Text" dialog of the grid views: the text to find
// (an editable combo box with the patterns confirmed by OK) and the filter's options. While
// it is open every change of the text or of an option goes to the attached text filter at
// once, so the view re-filters as the user types; closing it (OK, Cancel, Esc or the window
// button) stores the text and the options in the "Options" section of the options file and
// clears the filter, so the view shows all rows again.
//
// Callers may rely on: the dialog never owns the filter; with no filter attached the
// controls change nothing; without an options file nothing is read or stored.

#include "controls/uDForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;

namespace tallyra {

class TDButton;
class TDLabel;
class TTextFilter;

class TfFindDialog : public TDForm {
  Q_OBJECT
public:
  // Builds the controls and reads their stored values (FormCreate).
  explicit TfFindDialog(QWidget* Parent = nullptr);

  // The filter being edited (not owned); nullptr detaches.
  void SetTextFilter(TTextFilter* Value) { FTextFilter = Value; }
  [[nodiscard]] TTextFilter* TextFilter() const { return FTextFilter; }
  // Called by OK once the dialog has closed (the view shows all its rows again) with a
  // filter that holds the confirmed text and options, so the view can go to a match.
  using TOnFind = std::function<void(const TTextFilter& Confirmed)>;
  void SetOnFind(TOnFind Handler) { FOnFind = std::move(Handler); }

  void cbPatternChange();
  void cbIgnoreCaseSensitiveClick();
  void cbIgnoreDiacriticMarksClick();
  void cbWholeWordsOnlyClick();
  void cbInteligentModeClick();
  // Adds the pattern to the drop-down list, then closes.
  void ButtonOkClick();
  void ButtonCancelClick();

  TDLabel* LabelText;
  QComboBox* cbPattern;
  QCheckBox* cbIgnoreCaseSensitive;
  QCheckBox* cbIgnoreDiacriticMarks;
  QCheckBox* cbWholeWordsOnly;
  QCheckBox* cbInteligentMode;
  QFrame* Bevel;
  TDButton* ButtonOk;
  TDButton* ButtonCancel;

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormResize();
  // Reads (Save false) or writes the text, the four options and the dialog's place.
  void RWOptions(bool Save);

  TTextFilter* FTextFilter = nullptr;
  TOnFind FOnFind;
};

} // namespace tallyra
