/*
 * Checks the options dialog from its plain helpers up to its effect on the global settings: grid
 * layout, names and colours as text, editing, applying, defaults, the dialog for a single value
 * and the handler run after a global option changes. The dialog tests share a table of five
 * options with a parallel array of values. They type into the real controls, then look at the
 * values and at the indexes passed to the change callback. Where a message may appear, a
 * ScriptedResponder answers it and keeps the request. Settings and hooks are process-wide, so the
 * tests that alter them restore or clear them before they end.
 */
#include "app/fOptions.h"

#include "app/uGlobalOptions.h"
#include "app/uWindowSkin.h"
#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "i18n/uDictionary.h"
#include "storage/uFiles.h"
#include "support/LocaleScope.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tallyra {
namespace {

TEST(OptionsLayout, NineOptionsMakeOneColumnAndFortyAtLeastThree) {
  // The second argument limits the columns and the third the rows. 9 div 16 + 1 = 1, so all nine
  // options stand in a single column.
  EXPECT_EQ(OptionsLayout(9, 4, 20).Columns, 1);
  EXPECT_EQ(OptionsLayout(9, 4, 20).Rows, 9);
  // 40 div 16 + 1 = 3 columns of 14 rows where 14 rows fit ...
  EXPECT_EQ(OptionsLayout(40, 6, 15).Columns, 3);
  // 40 options over 3 columns round up to 14 rows, which leaves two of the 42 cells empty.
  EXPECT_EQ(OptionsLayout(40, 6, 15).Rows, 14);
  // ... and more columns while 14 rows do not fit and the screen has room.
  EXPECT_EQ(OptionsLayout(40, 6, 14).Columns, 4);
  // The row count has to stay below the limit, so a limit of exactly 14 already forces the fourth
  // column: 40 / 4 = 10 rows.
  EXPECT_EQ(OptionsLayout(40, 6, 14).Rows, 10);
  EXPECT_EQ(OptionsLayout(40, 3, 5).Columns, 3); // no room for more
  // An empty table gives one column, not zero: 0 div 16 + 1 = 1.
  EXPECT_EQ(OptionsLayout(0, 4, 20).Columns, 1);
}

TEST(OptionsText, SpacedNamesAndColourTexts) {
  EXPECT_EQ(SpacedName(QStringLiteral("CheckForUpdateDaysPeriod")),
            QStringLiteral("Check For Update Days Period"));
  // The N follows another capital, so no space goes in before it. In the name above each inner
  // capital follows a small letter.
  EXPECT_EQ(SpacedName(QStringLiteral("ABCName")), QStringLiteral("ABCName"));
  // A system colour is stored as a negative number and has a name of its own; it does not hold
  // red, green and blue parts.
  EXPECT_EQ(ColorValueToText(-16777201), QStringLiteral("clBtnFace"));
  // The lowest byte is the red part, which is why 0x0000FF is red and not blue.
  EXPECT_EQ(ColorValueToText(0x0000FF), QStringLiteral("clRed"));
  // A value without a name falls back to eight hexadecimal digits after a dollar sign.
  EXPECT_EQ(ColorValueToText(0x123456), QStringLiteral("$00123456"));
  // Names are matched without regard to case. The next lines show the other accepted forms:
  // hexadecimal with either prefix, and plain decimal.
  EXPECT_EQ(TextToColorValue(QStringLiteral("CLBTNFACE")), -16777201);
  EXPECT_EQ(TextToColorValue(QStringLiteral("$00123456")), 0x123456);
  EXPECT_EQ(TextToColorValue(QStringLiteral("0xFF")), 0xFF);
  EXPECT_EQ(TextToColorValue(QStringLiteral("-16777201")), -16777201);
  // Unreadable text gives an empty result. That differs from the value 0, a real colour which the
  // loop below converts both ways.
  EXPECT_FALSE(TextToColorValue(QStringLiteral("pink-ish")));
  // The readable forms the dialog shows, and back.
  EXPECT_EQ(ReadableColorText(-16777201), QStringLiteral("Button Face (System)"));
  // 0x7FFFFF holds blue 7F, green FF and red FF. The shown form starts with red, so the bytes
  // appear as FF FF 7F.
  EXPECT_EQ(ReadableColorText(0x7FFFFF), QStringLiteral("#FFFF7F")); // stored blue-green-red
  EXPECT_EQ(ReadableColorText(0xFFFFFF), QStringLiteral("White"));
  // What the dialog shows must read back as the same number. Otherwise a colour the user never
  // touched would count as changed when the dialog is applied.
  for (const std::int32_t value : {-16777201, 0x7FFFFF, 0xFFFFFF, 0x123456, 0})
    EXPECT_EQ(TextToColorValue(ReadableColorText(value)), value) << value;
  EXPECT_EQ(TextToColorValue(QStringLiteral("white")), 0xFFFFFF);
  // Five digits are refused; they are not padded to six.
  EXPECT_FALSE(TextToColorValue(QStringLiteral("#12345")));
  // Nine digits do not fit into 32 bits. The text is refused and not cut down to its low part.
  EXPECT_FALSE(TextToColorValue(QStringLiteral("$1FFFFFFFF")));
}

// A small table of every kind with values, and the change calls it gets.
class OptionsDialogTest : public ::testing::Test {
protected:
  OptionsDialogTest() {
    // The fields are name, kind, an empty third field, numeric default, minimum, maximum and
    // default text. Numeric kinds use the numbers, the string kind only the text.
    Options[0] = {QStringLiteral("UseIt"), vsCheck, {}, 1, 0, 1, {}};
    Options[1] = {QStringLiteral("DaysPeriod"), vsSpin, {}, 14, 0, 365, {}};
    Options[2] = {QStringLiteral("Title"), vsString, {}, 0, 0, 0, QStringLiteral("none")};
    // Times are stored in milliseconds, so this is one second by default and a minute at most.
    Options[3] = {QStringLiteral("Wait"), vsTime, {}, 1000, 0, 60000, {}};
    // The range spans all 32-bit values because system colours are negative; a minimum of 0 would
    // shut them out.
    Options[4] = {QStringLiteral("Back"), vsColor, {}, -16777201, INT32_MIN, INT32_MAX, {}};
    // Starts every value at its default, so a test that needs a difference sets it in Params
    // before it calls Open.
    SetDefaults(Options, Params);
  }
  // Builds a fresh dialog over the shared table and values. A second call destroys the dialog of
  // the first, so a reference returned earlier must not be used afterwards.
  TfOptions& Open() {
    Dialog = std::make_unique<TfOptions>(QStringLiteral("Test"), Options, Params,
                                         [this](int Index) { Calls.push_back(Index); });
    return *Dialog;
  }
  // Gives null for a row whose editor is not a line edit, such as the check box in row 0, so use
  // it for rows 1 to 4.
  QLineEdit* Edit(int Index) { return qobject_cast<QLineEdit*>(Dialog->Row(Index).Editor); }

  // Sets fixed formats, so that the texts of numbers and times do not depend on the machine's
  // locale.
  test::LocaleScope Locale{TLocaleFormats{}};
  test::ScriptedResponder Responder; // a question would be recorded, never shown
  std::array<TOption, 5> Options;
  std::array<TParam, 5> Params;
  std::vector<int> Calls;
  // Declared last and so destroyed first, while the table, the values and the Calls vector its
  // callback writes to still exist.
  std::unique_ptr<TfOptions> Dialog;
};

TEST_F(OptionsDialogTest, EveryRowHasItsControlsAndShowsTheValues) {
  // 30 against a default of 14 makes this the one row that differs, which the checks on the "<<"
  // buttons below rely on.
  Params[1].Num = 30;
  TfOptions& d = Open();
  EXPECT_EQ(d.Layout().Columns, 1);
  EXPECT_EQ(d.Layout().Rows, 5);
  EXPECT_EQ(d.Row(1).Label->text(), QStringLiteral("Days Period"));
  EXPECT_EQ(d.Row(1).Editor->objectName(), QStringLiteral("DaysPeriod"));
  EXPECT_EQ(Edit(1)->text(), QStringLiteral("30"));
  EXPECT_TRUE(qobject_cast<QCheckBox*>(d.Row(0).Editor)->isChecked());
  // A colour reads as its name, beside a swatch; the stored value is unchanged.
  EXPECT_EQ(Edit(4)->text(), QStringLiteral("Button Face (System)"));
  const auto* swatch = Edit(4)->findChild<QAction*>(QStringLiteral("ColorSwatch"));
  ASSERT_NE(swatch, nullptr);
  // The swatch carries the stored number itself, so it can be checked apart from the text in the
  // editor.
  EXPECT_EQ(swatch->data().toInt(), -16777201);
  EXPECT_FALSE(swatch->icon().isNull());
  EXPECT_EQ(d.Row(0).Value, nullptr); // a check box has no value dialog
  ASSERT_NE(d.Row(1).Value, nullptr);
  EXPECT_EQ(d.Row(1).Default->objectName(), QStringLiteral("Default1"));
  // "<<" only where the value differs from the default; nothing to apply yet.
  EXPECT_FALSE(d.Row(1).Default->isHidden());
  EXPECT_TRUE(d.Row(0).Default->isHidden());
  EXPECT_FALSE(d.ButtonApply->Enabled());
  // The hint of a numeric option adds the permitted range; that of a text option, checked next,
  // has none to add.
  EXPECT_EQ(d.Row(1).Editor->toolTip(), QStringLiteral("Default: 14 [0..365]"));
  EXPECT_EQ(d.Row(2).Editor->toolTip(), QStringLiteral("Default: none"));
}

TEST_F(OptionsDialogTest, ExpressionsAreEvaluatedAndBadInputIsMarkedNeverRaised) {
  TfOptions& d = Open();
  Edit(1)->setText(QStringLiteral("7*2"));
  // ReadEditor puts its result into the parameter it is given. Passing a copy lets the test read
  // an editor without changing the stored value.
  TParam value = Params[1];
  d.ReadEditor(1, value);
  EXPECT_EQ(value.Num, 14);
  EXPECT_FALSE(d.Erroneous(1));
  Edit(1)->setText(QStringLiteral("abc"));
  value = Params[1];
  d.ReadEditor(1, value);
  EXPECT_TRUE(d.Erroneous(1));
  // While the row is in error, its hint gives the reader's message in place of the default and
  // range.
  EXPECT_FALSE(d.Row(1).Editor->toolTip().startsWith(QStringLiteral("Default:")));
  EXPECT_EQ(value.Num, 14); // the default where nothing could be read
  // The changed background is the mark the user sees on a row in error.
  EXPECT_NE(d.Row(1).Editor->palette().color(QPalette::Base), d.palette().color(QPalette::Base));
  Edit(1)->setText(QStringLiteral("999"));
  value = Params[1];
  d.ReadEditor(1, value);
  EXPECT_EQ(value.Num, 365); // held to the maximum, with the reader's message
  Edit(4)->setText(QStringLiteral("pink-ish"));
  value = Params[4];
  d.ReadEditor(4, value);
  EXPECT_TRUE(d.Erroneous(4));
  // The error is not sticky: the next successful read of the same row clears it.
  Edit(4)->setText(QStringLiteral("clRed"));
  d.ReadEditor(4, value);
  EXPECT_FALSE(d.Erroneous(4));
  EXPECT_EQ(value.Num, 0x0000FF);
}

TEST_F(OptionsDialogTest, ApplyCallsTheHandlerOncePerChangedOptionInTableOrder) {
  TfOptions& d = Open();
  // Typed as seconds and stored as 2000 milliseconds. Row 3 is edited before row 0 on purpose, to
  // show that the calls follow the table and not the order of editing.
  Edit(3)->setText(QStringLiteral("2"));
  qobject_cast<QCheckBox*>(d.Row(0).Editor)->click();
  EXPECT_TRUE(d.ButtonApply->Enabled());
  d.ButtonApply->Click();
  EXPECT_EQ(Calls, (std::vector<int>{0, 3}));
  EXPECT_EQ(Params[0].Bool, 0);
  EXPECT_EQ(Params[3].Num, 2000);
  // The editors and the stored values agree again after an Apply, so there is nothing left to
  // apply.
  EXPECT_FALSE(d.ButtonApply->Enabled());
  // Cancel after an Apply: what was applied stays, what was typed since is dropped.
  Edit(2)->setText(QStringLiteral("typed"));
  d.ButtonCancel->Click();
  EXPECT_EQ(Params[2].Str, QStringLiteral("none"));
  EXPECT_EQ(Params[3].Num, 2000);
  // Still the two calls from the Apply: Cancel reports nothing.
  EXPECT_EQ(Calls.size(), 2u);
}

TEST_F(OptionsDialogTest, DefaultTemplateThenOkAppliesEveryDifferingDefault) {
  Params[1].Num = 30;
  Params[2].Str = QStringLiteral("mine");
  TfOptions& d = Open();
  // Template 1 puts the defaults into the editors. The handler calls and the stored values are
  // checked after OK.
  d.ChooseTemplate(1);
  EXPECT_EQ(Edit(1)->text(), QStringLiteral("14"));
  d.ButtonOk->Click();
  // Rows 0, 3 and 4 already had their defaults, so only the two rows that differed are reported.
  EXPECT_EQ(Calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(Params[1].Num, 14);
  EXPECT_EQ(Params[2].Str, QStringLiteral("none"));
  // "<<" puts the default into its editor.
  Calls.clear();
  // Changed again before the new dialog is opened, so that row 1 differs from its default once
  // more.
  Params[1].Num = 30;
  TfOptions& again = Open();
  again.Row(1).Default->Click();
  EXPECT_EQ(Edit(1)->text(), QStringLiteral("14"));
  EXPECT_TRUE(again.ButtonApply->Enabled());
  // The "<<" button alters only the editor; the handler waits for Apply or OK.
  EXPECT_TRUE(Calls.empty());
}

TEST_F(OptionsDialogTest, TheGlobalOptionsMakeOneColumnOfNine) {
  // This dialog is only looked at and never applied, so it gets an empty change handler.
  TfOptions d(QStringLiteral("Global Options"), GlobalOptions, GlobalParams, {});
  EXPECT_EQ(d.Layout().Columns, 1);
  EXPECT_EQ(d.Layout().Rows, 9);
  EXPECT_EQ(d.Row(goCheckForUpdateDaysPeriod).Label->text(),
            QStringLiteral("Check For Update Days Period"));
}

TEST_F(OptionsDialogTest, TheValueDialogReadsExpressionsAndRefusesWhatItCannotRead) {
  TfValueDialog days(Options[1], Params[1]);
  auto* edit = qobject_cast<QLineEdit*>(days.Editor);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("14"));
  edit->setText(QStringLiteral("7*3"));
  bool valid = false;
  // The flag tells whether the text could be read. The returned value alone does not show it,
  // since a failed read also returns something.
  EXPECT_EQ(days.Value(valid).Num, 21);
  EXPECT_TRUE(valid);
  EXPECT_TRUE(days.ButtonOk->Enabled());
  EXPECT_EQ(days.LabelMessages->text(), QStringLiteral("Default: 14 [0..365]"));
  edit->setText(QStringLiteral("seven"));
  (void)days.Value(valid);
  EXPECT_FALSE(valid);
  EXPECT_FALSE(days.ButtonOk->Enabled());
  EXPECT_FALSE(days.LabelMessages->text().startsWith(QStringLiteral("Default:")));
  // Restoring the default also lifts the error, so OK is usable again without another call to
  // Value.
  days.ButtonDefault->Click();
  EXPECT_EQ(edit->text(), QStringLiteral("14"));
  EXPECT_TRUE(days.ButtonOk->Enabled());
  // A duration, and a text.
  TfValueDialog wait(Options[3], Params[3]);
  // Read as minutes and seconds this is 90000 milliseconds, above the maximum of 60000.
  qobject_cast<QLineEdit*>(wait.Editor)->setText(QStringLiteral("1:30"));
  EXPECT_EQ(wait.Value(valid).Num, 60000); // held to the maximum of a minute
  TfValueDialog title(Options[2], Params[2]);
  qobject_cast<QLineEdit*>(title.Editor)->setText(QStringLiteral("any text"));
  EXPECT_EQ(title.Value(valid).Str, QStringLiteral("any text"));
  EXPECT_TRUE(valid);
}

TEST(GlobalOptionChange, ADesktopOptionThatCannotBeChangedIsToldAndSetBack) {
  // The scripted answer closes the one message this test expects.
  test::ScriptedResponder responder{"&OK"};
  const std::int32_t before = GlobalParams[goDesktopIcon].Bool;
  // The hook stands for the desktop integration: false means the change failed, and Reason carries
  // the explanation.
  SetDesktopItemHook([](TGlobalOption, bool, QString& Reason) {
    Reason = QStringLiteral("the folder is read-only");
    return false;
  });
  // On may be stored as 1 or as -1, so the test flips between zero and non-zero and compares only
  // that.
  GlobalParams[goDesktopIcon].Bool = before != 0 ? 0 : -1;
  GlobalOptionChanged(goDesktopIcon);
  EXPECT_EQ(GlobalParams[goDesktopIcon].Bool != 0, before != 0);
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Params.value(0), QStringLiteral("DesktopIcon"));
  // With an integration that does it, the value stays.
  SetDesktopItemHook([](TGlobalOption, bool, QString&) { return true; });
  GlobalParams[goDesktopIcon].Bool = before != 0 ? 0 : -1;
  GlobalOptionChanged(goDesktopIcon);
  EXPECT_EQ(GlobalParams[goDesktopIcon].Bool != 0, before == 0);
  // Both the hook and the option are process-wide, so they are reset for the tests that follow.
  SetDesktopItemHook({});
  GlobalParams[goDesktopIcon].Bool = before;
}

TEST(GlobalOptionsDialog, TheLanguageRowChoosesTheLanguageOfTheNextStart) {
  test::TempTree tree;
  const std::string saved = ResourceFolder;
  ResourceFolder = tree.MakeFolder("prog") + "/";
  // An empty file is enough for the language to be offered, because its name comes from the file
  // name.
  tree.WriteFile("prog/Languages/Deutsch.csv", "");
  InitializeDictionary();
  // Chosen beforehand so that the row opens on its second entry, and going back to English is a
  // real change.
  ChooseNextLanguage(QStringLiteral("Deutsch"));
  test::ScriptedResponder responder{"&OK"};
  const std::array<TParam, GlobalOptionCount> before = GlobalParams;
  int rows = 0;
  // The runner takes the place of showing the dialog and waiting for a user. Its result becomes
  // that of ShowGlobalOptions.
  SetOptionsDialogRunner([&rows](TfOptions& Dialog) {
    rows = static_cast<int>(Dialog.findChildren<QComboBox*>().size());
    // The language row follows the table's own rows, so its index equals the number of global
    // options.
    auto* language = qobject_cast<QComboBox*>(Dialog.Row(GlobalOptionCount).Editor);
    // The lambda returns a bool, so the fatal test macros cannot be used in it. Returning false
    // makes the check after the call fail instead.
    if (language == nullptr || language->count() != 2 || language->currentIndex() != 1)
      return false;
    language->setCurrentIndex(0);
    // Qt sends this signal only for a choice made by the user, not for setCurrentIndex, so the
    // test sends it itself.
    emit language->activated(0);
    Dialog.ButtonOk->Click();
    return true;
  });
  EXPECT_TRUE(ShowGlobalOptions());
  SetOptionsDialogRunner({});
  EXPECT_EQ(rows, 2); // the template list and the language
  EXPECT_EQ(NextLanguageName(), QStringLiteral("English"));
  ASSERT_EQ(responder.Requests.size(), 1u);
  EXPECT_EQ(responder.Requests[0].Params.value(0), QStringLiteral("English"));
  // The language is not one of the table's options, so applying it must leave every global option
  // as it was.
  for (int i = 0; i < GlobalOptionCount; ++i)
    EXPECT_EQ(GlobalParams[static_cast<std::size_t>(i)].ExNum,
              before[static_cast<std::size_t>(i)].ExNum);
  FinalizeDictionary();
  ResourceFolder = saved;
}

TEST(GlobalOptionChange, TheBackgroundColourAndTextureRepaintEveryOpenForm) {
  InstallWindowBackgroundHooks();
  const TParam colour = GlobalParams[goWindowBackgroundColor];
  const TParam texture = GlobalParams[goWindowBackgroundTexture];
  TDForm owner;
  // The owner deletes this form along with itself, so the test does not.
  auto* owned = new TDForm(&owner); // a dialog the first form owns
  // Makes the child a window of its own; without the flag it would be drawn inside its owner.
  owned->setWindowFlags(Qt::Dialog);
  for (TDForm* form : {&owner, owned}) {
    form->resize(60, 40);
    form->show();
  }
  // Reads a painted pixel in the middle of the width. With a height of 40, rows 2 and 37 lie near
  // the top and the bottom edge.
  const auto shown = [](TDForm& Form, int Y) { return Form.grab().toImage().pixel(30, Y); };

  // The texture goes off first, so that the colour is painted flat and both sample rows must match
  // it exactly.
  GlobalParams[goWindowBackgroundTexture].Bool = 0;
  GlobalOptionChanged(goWindowBackgroundTexture);
  GlobalParams[goWindowBackgroundColor].Num = 0x00332211; // red 0x11, green 0x22, blue 0x33
  GlobalOptionChanged(goWindowBackgroundColor);
  for (TDForm* form : {&owner, owned}) {
    // The palette and the painted pixels are both checked, since a new palette alone does not
    // prove that the form was repainted.
    EXPECT_EQ(form->palette().color(QPalette::Window).rgb(), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(shown(*form, 2), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(shown(*form, 37), qRgb(0x11, 0x22, 0x33));
  }
  // The texture back on: the same colour as a gradient, lighter at the top.
  GlobalParams[goWindowBackgroundTexture].Bool = -1;
  GlobalOptionChanged(goWindowBackgroundTexture);
  for (TDForm* form : {&owner, owned})
    EXPECT_NE(shown(*form, 2), shown(*form, 37));

  GlobalParams[goWindowBackgroundColor] = colour;
  GlobalParams[goWindowBackgroundTexture] = texture;
  // Detaches the repainting from the options again, for the tests that follow.
  SetWindowBackgroundHooks({}, {});
}

} // namespace
} // namespace tallyra
