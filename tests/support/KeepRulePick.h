#pragma once

// For the window tests of Select by Rule: the next options dialogs are answered as a user who
// picks a keep rule in the first row and presses OK.

#include "app/fOptions.h"

#include <QComboBox>

namespace tallyra::test {

inline void PickKeepRule(int Rule) {
  SetOptionsDialogRunner([Rule](TfOptions& Dialog) {
    auto* rule = qobject_cast<QComboBox*>(Dialog.Row(0).Editor);
    if (rule == nullptr)
      return false;
    rule->setCurrentIndex(Rule);
    emit rule->activated(Rule);
    Dialog.ButtonOk->Click();
    return true;
  });
}

} // namespace tallyra::test
