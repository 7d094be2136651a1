/*
 * Checks that a window built in English gets its texts replaced in place by those of the program's
 * dictionary. The fixture writes a small German file and makes the global Dictionary from it;
 * TForm then builds a window with many kinds of control, and a test calls TranslateForm,
 * TranslateMenu or TranslateComponent and reads the texts back. Captions, tool tips, list items,
 * columns, menus and child dialogs change, while text typed by the user does not. Since
 * translating overwrites the source text, each text may be handled just once.
 */
#include "i18n/uFormTranslation.h"

#include "controls/fFind.h"
#include "controls/uDButton.h"
#include "controls/uDLabel.h"
#include "controls/uDView.h"
#include "i18n/uDictionary.h"
#include "storage/uDIniFile.h"
#include "storage/uFiles.h"
#include "support/QtPrinters.h"
#include "support/Reporting.h"
#include "support/TempTree.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tallyra {
namespace {

using test::ScriptedResponder;
using test::TempTree;

// "Open" becomes "Open File": a text translated twice would read "Open File File".
constexpr const char* LanguageFile = "Open;Open File\n"
                                     "Save;Speichern\n"
                                     "Options;Optionen\n"
                                     "Help;Hilfe\n"
                                     "Name;Name eingeben\n"
                                     "Files;Dateien\n"
                                     "Edit;Bearbeiten\n"
                                     "Find Text;Text suchen\n"
                                     "Text to find:;&Suchtext:\n"
                                     "Whole Words Only;Nur ganze &Wörter\n"
                                     "Cancel;Abbre&chen\n";

// The program's dictionary in German over a language file of the test's own.
class FormTranslation : public ::testing::Test {
protected:
  // The language file has to exist before the dictionary is constructed, because the constructor
  // lists the files. No options file is open here, so the name "Deutsch" passed in decides the
  // language.
  void SetUp() override {
    FSavedResourceFolder = ResourceFolder;
    ResourceFolder = Tree.MakeFolder("prog") + "/";
    (void)Tree.WriteFile("prog/Languages/Deutsch.csv", LanguageFile);
    Dictionary = new TDictionary(QStringLiteral("Deutsch"));
  }
  // Options need no closing here: the one test that sets MainIni points it at a local object and
  // clears it itself.
  void TearDown() override {
    FinalizeDictionary();
    ResourceFolder = FSavedResourceFolder;
  }

  TempTree Tree;
  ScriptedResponder Dialog;

private:
  std::string FSavedResourceFolder;
};

// A window with one control of each kind.
struct TForm {
  // Gives the controls English texts that are phrases of LanguageFile, so an untranslated or
  // wrongly translated one shows up. The objects are made as children of Window or of its
  // children, and Qt deletes them with it.
  TForm() {
    // The object name matters: a window called "fMain" keeps its title, as a later test shows.
    Window.setObjectName(QStringLiteral("fOptions"));
    Window.setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(&Window);
    Label = new QLabel(QStringLiteral("&Name"), &Window);
    Button = new QPushButton(QStringLiteral("&Open"), &Window);
    Button->setToolTip(QStringLiteral("Open"));
    Check = new QCheckBox(QStringLiteral("Save"), &Window);
    // The typed text is a phrase of the file on purpose; it must stay while the tool tip changes.
    Edit = new QLineEdit(QStringLiteral("Open"), &Window);
    Edit->setToolTip(QStringLiteral("Name"));
    Group = new QGroupBox(QStringLiteral("Open"), &Window);
    Tabs = new QTabWidget(&Window);
    // The pages are made without a parent because addTab takes them over.
    Tabs->addTab(new QWidget, QStringLiteral("Files"));
    Tabs->addTab(new QWidget, QStringLiteral("Help"));
    Combo = new QComboBox(&Window);
    Combo->addItems({QStringLiteral("Open"), QStringLiteral("Save")});
    // The second item is chosen because 0 is where a filled box starts anyway; a lost selection
    // would then be noticed.
    Combo->setCurrentIndex(1);
    // An editable box whose text is no item.
    Pattern = new QComboBox(&Window);
    Pattern->setEditable(true);
    Pattern->addItems({QStringLiteral("Save")});
    // Adding the first item selected it, so the selection is removed again. This comes before
    // setEditText, because changing the index also replaces the text in the edit field.
    Pattern->setCurrentIndex(-1);
    Pattern->setEditText(QStringLiteral("Open"));
    SkinnedLabel = new TDLabel(&Window);
    SkinnedLabel->SetCaption(QStringLiteral("&Name"));
    View = new TDView(&Window);
    View->AddColumn(QStringLiteral("Files"), 100);
    View->AddColumn(QStringLiteral("Name"), 100);
    for (QWidget* w : std::initializer_list<QWidget*>{Label, Button, Check, Edit, Group, Tabs,
                                                      Combo, Pattern, SkinnedLabel, View})
      layout->addWidget(w);

    Menu = new QMenu(QStringLiteral("&Edit"), &Window);
    // The action is a child of the window and also an entry of the menu, so it can be reached in
    // two ways. "Open" turns into "Open File", which contains the phrase again, and a second visit
    // would make it "Open File File".
    Action = new QAction(QStringLiteral("&Open"), &Window);
    Menu->addAction(Action);
    Sub = Menu->addMenu(QStringLiteral("Files"));
    SubAction = Sub->addAction(QStringLiteral("Save"));
    // A separator is an action without text, which the walk through the menu has to get past.
    Menu->addSeparator();

    // A dialog is a window of its own but still a child object, so its title and its button are to
    // be translated along with the parent.
    Child = new QDialog(&Window);
    Child->setWindowTitle(QStringLiteral("Help"));
    ChildButton = new QPushButton(QStringLiteral("Open"), Child);
  }

  // Held by value and the owner of the objects below; the pointers are valid as long as it lives
  // and must not be deleted.
  QWidget Window;
  QLabel* Label;
  QPushButton* Button;
  QCheckBox* Check;
  QLineEdit* Edit;
  QGroupBox* Group;
  QTabWidget* Tabs;
  QComboBox* Combo;
  QComboBox* Pattern;
  TDLabel* SkinnedLabel;
  TDView* View;
  QMenu* Menu;
  QAction* Action;
  QMenu* Sub;
  QAction* SubAction;
  QDialog* Child;
  QPushButton* ChildButton;
};

TEST_F(FormTranslation, EveryTextOfTheWindowIsTranslatedOnce) {
  TForm form;
  TranslateForm(&form.Window);
  EXPECT_EQ(form.Window.windowTitle(), QStringLiteral("Optionen"));
  EXPECT_EQ(form.Label->text(), QStringLiteral("Name eingeben"));
  EXPECT_EQ(form.Button->text(), QStringLiteral("Open File"));
  EXPECT_EQ(form.Button->toolTip(), QStringLiteral("Open File"));
  EXPECT_EQ(form.Check->text(), QStringLiteral("Speichern"));
  EXPECT_EQ(form.Edit->toolTip(), QStringLiteral("Name eingeben"));
  EXPECT_EQ(form.Tabs->tabText(0), QStringLiteral("Dateien"));
  EXPECT_EQ(form.Tabs->tabText(1), QStringLiteral("Hilfe"));
  EXPECT_EQ(form.Combo->itemText(0), QStringLiteral("Open File"));
  EXPECT_EQ(form.Combo->itemText(1), QStringLiteral("Speichern"));
  // The selection must survive the replacement of the item texts.
  EXPECT_EQ(form.Combo->currentIndex(), 1);
  EXPECT_EQ(form.Pattern->itemText(0), QStringLiteral("Speichern"));
  EXPECT_EQ(form.SkinnedLabel->Caption(), QStringLiteral("Name eingeben"));
  EXPECT_EQ(form.View->Columns()[0].Caption, QStringLiteral("Dateien"));
  EXPECT_EQ(form.View->Columns()[1].Caption, QStringLiteral("Name eingeben"));
  EXPECT_EQ(form.Menu->title(), QStringLiteral("Bearbeiten"));
  EXPECT_EQ(form.Action->text(), QStringLiteral("Open File"));
  EXPECT_EQ(form.Sub->title(), QStringLiteral("Dateien"));
  EXPECT_EQ(form.SubAction->text(), QStringLiteral("Speichern"));
  EXPECT_EQ(form.Child->windowTitle(), QStringLiteral("Hilfe"));
  EXPECT_EQ(form.ChildButton->text(), QStringLiteral("Open File"));
}

// What the user typed or chose stays; a group box's title is a caption like any other.
TEST_F(FormTranslation, EditsKeepTheirTextsAndGroupBoxTitlesAreTranslated) {
  TForm form;
  TranslateForm(&form.Window);
  EXPECT_EQ(form.Edit->text(), QStringLiteral("Open"));
  EXPECT_EQ(form.Group->title(), Translate(QStringLiteral("Open")));
  // Makes the line before it meaningful: if Translate returned "Open" unchanged, the two would
  // agree without any translation.
  EXPECT_NE(form.Group->title(), QStringLiteral("Open"));
  // The item "Save" became "Speichern", but the box still has no selection, and its typed "Open"
  // stays although it is a phrase of the file.
  EXPECT_EQ(form.Pattern->currentIndex(), -1);
  EXPECT_EQ(form.Pattern->currentText(), QStringLiteral("Open"));
}

// A view makes its find dialog when it is first asked for, after its window was translated.
TEST_F(FormTranslation, TheFindDialogOfAViewOpensTranslatedWithItsStoredPattern) {
  TDIniFile ini;
  // The stored pattern is a phrase as well, so the dialog would show "Open File" if its pattern
  // box were translated like a caption.
  ini.WriteString(QStringLiteral("Options"), QStringLiteral("cbPattern"), QStringLiteral("Open"));
  // Set before the view exists, so that the dialog finds the stored pattern when it is made. The
  // block below ends the view and its dialog while the options object is still there, and only
  // then is the pointer cleared.
  MainIni = &ini;
  {
    TDView view;
    view.resize(300, 200);
    view.AddColumn(QStringLiteral("Name"), 100);
    view.OpenFindDialog();
    TfFindDialog* dialog = view.FindDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Text suchen"));
    // The ampersand belongs to the translation; the English phrase in the file has none.
    EXPECT_EQ(dialog->LabelText->Caption(), QStringLiteral("&Suchtext:"));
    EXPECT_EQ(dialog->cbWholeWordsOnly->text(), QStringLiteral("Nur ganze &Wörter"));
    EXPECT_EQ(dialog->ButtonCancel->text(), QStringLiteral("Abbre&chen"));
    EXPECT_EQ(dialog->cbPattern->currentText(), QStringLiteral("Open"));
    dialog->close();
  }
  MainIni = nullptr;
}

TEST_F(FormTranslation, TheMainWindowKeepsItsTitle) {
  TForm form;
  // Only the name differs from the other tests. The title "Options" has an entry in the file and
  // still stays, while the controls are translated.
  form.Window.setObjectName(QStringLiteral("fMain"));
  TranslateForm(&form.Window);
  EXPECT_EQ(form.Window.windowTitle(), QStringLiteral("Options"));
  EXPECT_EQ(form.Button->text(), QStringLiteral("Open File"));
}

TEST_F(FormTranslation, AMenuIsTranslatedThroughItsSubMenus) {
  TForm form;
  // Receives the actions in the menu, not the menu itself. Its own title is therefore left as
  // "&Edit", and so is the button outside it, while the submenu's title and entries are followed.
  TranslateMenu(form.Menu->actions());
  EXPECT_EQ(form.Action->text(), QStringLiteral("Open File"));
  EXPECT_EQ(form.Sub->title(), QStringLiteral("Dateien"));
  EXPECT_EQ(form.SubAction->text(), QStringLiteral("Speichern"));
  EXPECT_EQ(form.Menu->title(), QStringLiteral("&Edit"));
  EXPECT_EQ(form.Button->text(), QStringLiteral("&Open"));
}

TEST_F(FormTranslation, NothingChangesInEnglish) {
  TForm form;
  // First way of having no translation: the dictionary exists but its index is -1 for English. The
  // access keys show that the texts were not touched at all.
  Dictionary->LanguageIndex = -1;
  TranslateForm(&form.Window);
  TranslateComponent(form.Button);
  EXPECT_EQ(form.Window.windowTitle(), QStringLiteral("Options"));
  EXPECT_EQ(form.Button->text(), QStringLiteral("&Open"));
  // Second way: no dictionary exists any more, and translating the window must still work and
  // change nothing.
  FinalizeDictionary();
  TranslateForm(&form.Window);
  EXPECT_EQ(form.Label->text(), QStringLiteral("&Name"));
}

} // namespace
} // namespace tallyra
