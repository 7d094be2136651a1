#pragma once

// Sets the locale items of the display form for one test and puts the previous ones back
// when it goes out of scope.

#include "text/uOutputFormat.h"

namespace tallyra::test {

class LocaleScope {
public:
  explicit LocaleScope(const TLocaleFormats& Formats) : FSaved(LocaleFormats()) {
    SetLocaleFormats(Formats);
  }
  ~LocaleScope() { SetLocaleFormats(FSaved); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

private:
  TLocaleFormats FSaved;
};

} // namespace tallyra::test
