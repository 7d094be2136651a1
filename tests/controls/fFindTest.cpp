/*
 * Drives the find dialog of a TDView as a user would: it is opened by Ctrl+F, text is typed, boxes
 * are clicked and the dialog is closed in several ways. Each edit of the pattern filters the view
 * at once, and the tests read the result from the view's row order. Closing drops the filter but
 * keeps the dialog object, while pattern and boxes go to the options file through the global
 * MainIni.
 */
#include "controls/fFind.h"

#include "controls/uDButton.h"
#include "controls/uDView.h"
#include "storage/uDIniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tallyra {
namespace {

// A view of one column of texts, the options file as MainIni, and Ctrl+F.
class FindDialogTest : public ::testing::Test {
protected:
  // MainIni points into this fixture, so it must be set before a dialog opens and cleared in
  // TearDown before Ini is destroyed.
  void SetUp() override {
    MainIni = &Ini;
    View.resize(300, 200);
    View.AddColumn(QStringLiteral("Text"), 200);
    // Row is an index into Texts, whatever the sort order. Calls lets a test see whether the view
    // read its data again.
    View.SetOnGetData([this](TDView&, QString& Data, int, int Row, const QRect&) {
      ++Calls;
      Data = Texts[static_cast<std::size_t>(Row)];
    });
    View.SetRowCount(static_cast<int>(Texts.size()));
    View.SetSortBy(0);
  }
  void TearDown() override { MainIni = nullptr; }

  // sendEvent delivers the key before it returns, so the dialog can be fetched right after it.
  TfFindDialog& Open() {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(&View, &key);
    EXPECT_NE(View.FindDialog(), nullptr);
    return *View.FindDialog();
  }
  // Turns the rows left by the filter into texts. RowOrder maps a shown position to a data row,
  // and only its first FilteredRowCount entries are read.
  [[nodiscard]] std::vector<QString> Shown() {
    std::vector<QString> texts;
    for (int p = 0; p < View.FilteredRowCount(); ++p)
      texts.push_back(Texts[static_cast<std::size_t>(View.RowOrder()[p])]);
    return texts;
  }

  // Declared before View, and so destroyed after it, because the view's callback reads these
  // texts.
  std::vector<QString> Texts = {QStringLiteral("Žluťoučký kůň"), QStringLiteral("kun"),
                                QStringLiteral("this is my pen"), QStringLiteral("pes")};
  TDIniFile Ini;
  TDView View;
  int Calls = 0;
};

TEST_F(FindDialogTest, TypingFiltersTheViewAndOkClosesShowingAllRowsAndKeepsThePattern) {
  TfFindDialog& dialog = Open();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find Text"));
  // Plain "zlu" finds "Žluťoučký": case and diacritic marks are ignored by default.
  dialog.cbPattern->setEditText(QStringLiteral("zlu"));
  EXPECT_EQ(Shown(), (std::vector<QString>{QStringLiteral("Žluťoučký kůň")}));
  // Each letter begins one word of "this is my pen", in order.
  dialog.cbPattern->setEditText(QStringLiteral("t i m p"));
  EXPECT_EQ(Shown(), (std::vector<QString>{QStringLiteral("this is my pen")}));
  dialog.ButtonOk->Click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(View.TextFilter().IsEmpty());
  EXPECT_EQ(View.FilteredRowCount(), 4);
  // Index 0 means that OK put the pattern at the head of the drop-down list.
  EXPECT_EQ(dialog.cbPattern->findText(QStringLiteral("t i m p")), 0);
  EXPECT_EQ(Ini.ReadString(QStringLiteral("Options"), QStringLiteral("cbPattern"), {}),
            QStringLiteral("t i m p"));
}

TEST_F(FindDialogTest, EveryWayOfClosingShowsAllRowsAndOnlyOkKeepsThePattern) {
  // Kept tells whether the pattern must be in the drop-down list afterwards. The options file is
  // expected to hold the pattern in every case.
  struct TCase {
    const char* Name;
    std::function<void(TfFindDialog&)> Close;
    bool Kept;
  };
  const std::vector<TCase> cases = {
      {"OK", [](TfFindDialog& D) { D.ButtonOk->Click(); }, true},
      {"Cancel", [](TfFindDialog& D) { D.ButtonCancel->Click(); }, false},
      {"Esc",
       [](TfFindDialog& D) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&D, &esc);
       },
       false},
      {"window", [](TfFindDialog& D) { D.close(); }, false},
  };
  for (const TCase& c : cases) {
    TDView view;
    view.AddColumn(QStringLiteral("Text"), 200);
    view.SetOnGetData([this](TDView&, QString& Data, int, int Row, const QRect&) {
      Data = Texts[static_cast<std::size_t>(Row)];
    });
    view.SetRowCount(static_cast<int>(Texts.size()));
    view.OpenFindDialog();
    TfFindDialog& dialog = *view.FindDialog();
    // The name of the case makes the pattern unique, such as "pesCancel", so neither the list nor
    // the file can pass with a value from an earlier case.
    const QString pattern = QStringLiteral("pes%1").arg(QString::fromLatin1(c.Name));
    dialog.cbPattern->setEditText(QStringLiteral("pes"));
    EXPECT_EQ(view.FilteredRowCount(), 1) << c.Name;
    // No text matches now, so the 4 rows after closing can only come from dropping the filter.
    dialog.cbPattern->setEditText(pattern);
    EXPECT_EQ(view.FilteredRowCount(), 0) << c.Name;
    c.Close(dialog);
    EXPECT_FALSE(dialog.isVisible()) << c.Name;
    EXPECT_EQ(view.FilteredRowCount(), 4) << c.Name;
    EXPECT_EQ(dialog.cbPattern->findText(pattern) != -1, c.Kept) << c.Name;
    EXPECT_EQ(Ini.ReadString(QStringLiteral("Options"), QStringLiteral("cbPattern"), {}), pattern)
        << c.Name;
  }
}

TEST_F(FindDialogTest, EscClosesShowingAllRowsAndASecondCtrlFReusesTheDialog) {
  TfFindDialog& dialog = Open();
  dialog.cbPattern->setEditText(QStringLiteral("k"));
  // "Žluťoučký kůň" is left out although its second word begins with k: the first letter has to
  // match the first word.
  EXPECT_EQ(Shown(), (std::vector<QString>{QStringLiteral("kun")}));
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &esc);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(View.FilteredRowCount(), 4);
  EXPECT_EQ(dialog.cbPattern->count(), 0);
  // Opened again, the dialog filters by the text it still shows.
  EXPECT_EQ(&Open(), &dialog);
  EXPECT_EQ(Shown(), (std::vector<QString>{QStringLiteral("kun")}));
}

TEST_F(FindDialogTest, TheOptionsAreStoredAndTheFilterStartsFromTheStoredBoxes) {
  {
    TfFindDialog& dialog = Open();
    // The box starts checked, so this click turns the mode off.
    dialog.cbInteligentMode->click();
    EXPECT_FALSE(View.TextFilter().IntelligentMode());
    dialog.cbPattern->setEditText(QStringLiteral("kun"));
    EXPECT_EQ(Shown(), (std::vector<QString>{QStringLiteral("kun")}));
    dialog.close();
  }
  // Closing resets the filter of the view, not the box, whose state was stored.
  EXPECT_TRUE(View.TextFilter().IntelligentMode()); // cleared
  TDView other;
  other.AddColumn(QStringLiteral("Text"), 200);
  other.SetOnGetData([this](TDView&, QString& Data, int, int Row, const QRect&) {
    Data = Texts[static_cast<std::size_t>(Row)];
  });
  other.SetRowCount(static_cast<int>(Texts.size()));
  // This view makes a dialog of its own, which can know the earlier choices only from the options
  // file.
  other.OpenFindDialog();
  TfFindDialog& dialog = *other.FindDialog();
  EXPECT_FALSE(dialog.cbInteligentMode->isChecked());
  EXPECT_EQ(dialog.cbPattern->currentText(), QStringLiteral("kun"));
  // What the boxes show is what filters: without intelligent mode "kun" must begin a text.
  EXPECT_FALSE(other.TextFilter().IntelligentMode());
  EXPECT_EQ(other.FilteredRowCount(), 1);
  EXPECT_FALSE(dialog.cbWholeWordsOnly->isEnabled());
  dialog.close();
}

TEST_F(FindDialogTest, ABoxChangedWhileThePatternIsEmptyLeavesTheRowsAlone) {
  TfFindDialog& dialog = Open();
  const std::vector<QString> before = Shown();
  // Reset after Open, since showing and sorting the rows may already have read the texts. Any
  // later call would mean that a box started a new filtering.
  Calls = 0;
  dialog.cbIgnoreCaseSensitive->click();
  dialog.cbIgnoreDiacriticMarks->click();
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(Shown(), before);
  dialog.close();
}

} // namespace
} // namespace tallyra
