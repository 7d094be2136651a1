#pragma once

// Sets an environment variable for one test (an empty value unsets it) and puts the previous
// value back when it goes out of scope.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace tallyra::test {

class EnvScope {
public:
  EnvScope(std::string Name, const std::string& Value) : FName(std::move(Name)) {
    if (const char* previous = std::getenv(FName.c_str()))
      FSaved = previous;
    if (Value.empty())
      unsetenv(FName.c_str());
    else
      setenv(FName.c_str(), Value.c_str(), 1);
  }
  ~EnvScope() {
    if (FSaved)
      setenv(FName.c_str(), FSaved->c_str(), 1);
    else
      unsetenv(FName.c_str());
  }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

private:
  std::string FName;
  std::optional<std::string> FSaved;
};

} // namespace tallyra::test
