#include "app/uGlobalOptions.h"

#include "app/fOptions.h"
#include "app/uDesktop.h"
#include "app/uSplash.h"
#include "controls/uDForm.h"
#include "i18n/uDictionary.h"
#include "log/uMsg.h"

#include <QApplication>
#include <QWidget>

#include <utility>
#include <vector>

namespace tallyra {

namespace {

TDesktopItemHook& DesktopItemHook() {
  static TDesktopItemHook hook;
  return hook;
}

} // namespace

bool ShowGlobalOptions() {
  const QStringList languages = LanguageChoices();
  if (languages.size() < 2)
    return OptionsDialog(QStringLiteral("Global Options"), GlobalOptions, GlobalParams,
                         GlobalOptionChanged);
  // The nine options and, last, the language of the next start: "English" and every language
  // file found; the system's language is its default.
  std::vector<TOption> options(GlobalOptions.begin(), GlobalOptions.end());
  std::vector<TParam> params(GlobalParams.begin(), GlobalParams.end());
  const auto indexOf = [&languages](const QString& Name) {
    for (qsizetype i = 0; i < languages.size(); ++i)
      if (languages.at(i).compare(Name, Qt::CaseInsensitive) == 0)
        return static_cast<std::int32_t>(i);
    return std::int32_t{0};
  };
  TOption language;
  language.Name = QStringLiteral("Language");
  language.Typ = vsCombo;
  language.Minimum = 0;
  language.Maximum = static_cast<std::int32_t>(languages.size()) - 1;
  language.Default = indexOf(SystemLanguageName());
  language.DefaultStr = languages.join(QLatin1Char('\t'));
  options.push_back(language);
  TParam chosen;
  chosen.Num = indexOf(NextLanguageName());
  params.push_back(chosen);
  const auto languageRow = static_cast<int>(GlobalOptionCount);
  return OptionsDialog(QStringLiteral("Global Options"), options, params, [&](int Index) {
    if (Index == languageRow) {
      const QString name = languages.value(params[static_cast<std::size_t>(Index)].Num);
      ChooseNextLanguage(name);
      ShowMessage(mlInformation, QStringLiteral("The language %1 is used from the next start."),
                  {Translate(name)});
      return;
    }
    if (Index < 0 || Index >= languageRow)
      return;
    GlobalParams[static_cast<std::size_t>(Index)] = params[static_cast<std::size_t>(Index)];
    GlobalOptionChanged(Index);
    // A change the desktop refused shows in the dialog as it is now.
    params[static_cast<std::size_t>(Index)] = GlobalParams[static_cast<std::size_t>(Index)];
  });
}

void RepaintAllForms() {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* form = qobject_cast<TDForm*>(widget))
      form->ApplyWindowBackground();
    else
      widget->update();
  }
}

void GlobalOptionChanged(int OptionIndex) {
  const auto option = static_cast<TGlobalOption>(OptionIndex);
  switch (option) {
  case goStartMenuIcon:
  case goDesktopIcon:
  case goQuickLaunchIcon:
  case goRunAfterStartUp: {
    const bool on = GlobalOptionOn(option);
    QString reason;
    const bool done = DesktopItemHook() ? DesktopItemHook()(option, on, reason)
                                        : DesktopOptionAction(option, on, reason);
    if (done)
      return;
    // Not done: the option goes back to what the desktop shows, and the user is told why
    // unless there is no place for the item at all (no home folder).
    GlobalParams[OptionIndex].Bool = on ? 0 : -1;
    if (!reason.isEmpty())
      Warning(QStringLiteral("%1 could not be changed: %2"),
              {GlobalOptions[OptionIndex].Name, reason});
    return;
  }
  case goShowSplashScreenWhenApplicationStarts:
    if (GlobalOptionOn(option))
      ShowSplashScreen(false);
    else
      HideSplashScreen(true);
    return;
  case goWindowBackgroundTexture:
  case goWindowBackgroundColor:
    RepaintAllForms();
    return;
  default:
    return; // used at the next start
  }
}

void SetDesktopItemHook(TDesktopItemHook Hook) {
  DesktopItemHook() = std::move(Hook);
}

} // namespace tallyra
