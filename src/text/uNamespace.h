#pragma once

// The registry of named functions through which the expression language evaluates every
// operator and every function call, and the dispatch of a call by its argument count.
//
// Names are looked up regardless of case (the key is the upper-cased name); each name has
// one entry, and a name added again replaces the entry in its place. The program's registry
// (MainFunctions) is filled once by RegisterAllFunctions before it is read; it is only read
// afterwards. Function units fill any registry, so that tests can use a private one.

#include "text/uVector.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace tallyra {

using TArguments = std::vector<TVector>;

// The routine kinds, one per argument count; TFunctionN takes the list of all arguments.
using TFunction0 = TVector (*)();
using TFunction1 = TVector (*)(const TVector&);
using TFunction2 = TVector (*)(const TVector&, const TVector&);
using TFunction3 = TVector (*)(const TVector&, const TVector&, const TVector&);
using TFunctionN = TVector (*)(const TArguments&);
// No routine (std::monostate) or one of the routine kinds.
using TFunctionAddress =
    std::variant<std::monostate, TFunction0, TFunction1, TFunction2, TFunction3, TFunctionN>;

// ArgCount of an entry that takes any number of arguments.
inline constexpr std::int32_t AnyArgCount = -1;

struct TFunction {
  QString Name;              // as registered, in its own capitalisation
  QString Group;             // shown with the name
  std::int32_t ArgCount = 0; // 0..3, or AnyArgCount
  TFunctionAddress Address;
  QString Description;
};

class TFunctionRegistry {
public:
  // Adds or replaces the entry of Name. The routine's kind should match ArgCount; an entry
  // where it does not is refused when it is called (see CallFunction).
  void AddFunction(const QString& Group, const QString& Name, TFunctionAddress Address,
                   const QString& Description, std::int32_t ArgCount);
  // Short forms: the argument count follows from the routine's kind.
  void AddFunction(const QString& Group, const QString& Name, TFunction0 Address,
                   const QString& Description);
  void AddFunction(const QString& Group, const QString& Name, TFunction1 Address,
                   const QString& Description);
  void AddFunction(const QString& Group, const QString& Name, TFunction2 Address,
                   const QString& Description);
  void AddFunction(const QString& Group, const QString& Name, TFunction3 Address,
                   const QString& Description);
  void AddFunction(const QString& Group, const QString& Name, TFunctionN Address,
                   const QString& Description);

  // The entry of Name (any case), or nullptr. When ArgCount is not AnyArgCount and the
  // entry's is not either, the entry is returned only if the two counts are equal. The
  // pointer stays valid until the registry changes.
  [[nodiscard]] const TFunction* FindFunction(const QString& Name, std::int32_t ArgCount) const;

  // Calls the entry that FindFunction gives for Name and the number of Args and returns its
  // result. No such entry, or one without a routine, gives the empty vector. Throws
  // std::logic_error "Invalid number of function arguments." for an entry whose count is
  // not 0..3 or AnyArgCount, or whose routine does not take that count.
  [[nodiscard]] TVector CallFunction(const QString& Name, const TArguments& Args) const;

  // Every entry in the order of registration.
  [[nodiscard]] const std::vector<TFunction>& Functions() const { return FEntries; }

private:
  std::vector<TFunction> FEntries;
  QHash<QString, std::size_t> FIndex; // upper-cased name -> position in FEntries
};

// The program's registry.
[[nodiscard]] TFunctionRegistry& MainFunctions();

// Fills MainFunctions with every function unit in the fixed order: math (with the
// constant C), logic, goniometric, statistics, physics, chess. Later calls do nothing.
void RegisterAllFunctions();

// FindFunction and CallFunction of MainFunctions, for the expression evaluator.
[[nodiscard]] const TFunction* FindFunction(const QString& Name, std::int32_t ArgCount);
[[nodiscard]] TVector CallFunction(const QString& Name, const TArguments& Args);

} // namespace tallyra
