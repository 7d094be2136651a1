/*
 * Stores named routines and calls them by name and argument count. FEntries holds the entries in
 * order, while FIndex maps each upper-cased name to a position there, so the two must change
 * together. CallFunction goes through FindFunction, which settles name and count, and then takes
 * the routine of the matching kind out of the variant. The free functions do the same on one
 * shared registry, which finds nothing until RegisterAllFunctions has filled it.
 */
#include "text/uNamespace.h"

#include "text/uEloFunctions.h"
#include "text/uGoniometricFunctions.h"
#include "text/uLogicFunctions.h"
#include "text/uMathFunctions.h"
#include "text/uPhysicsFunctions.h"
#include "text/uStatisticsFunctions.h"

#include <mutex>
#include <stdexcept>

namespace tallyra {

namespace {

[[noreturn]] void InvalidArgumentCount() {
  throw std::logic_error("Invalid number of function arguments.");
}

// The routine of kind Routine held by Entry; an entry holding another kind is an internal
// fault of the registration.
template <class Routine>
Routine RoutineOf(const TFunction& Entry) {
  // get_if gives a null pointer for another kind instead of throwing std::bad_variant_access, so a
  // mismatch ends in the same error as an impossible count.
  const Routine* routine = std::get_if<Routine>(&Entry.Address);
  if (routine == nullptr)
    InvalidArgumentCount();
  return *routine;
}

} // namespace

void TFunctionRegistry::AddFunction(const QString& Group, const QString& Name,
                                    TFunctionAddress Address, const QString& Description,
                                    std::int32_t ArgCount) {
  TFunction entry{Name, Group, ArgCount, Address, Description};
  const QString key = Name.toUpper();
  const auto found = FIndex.constFind(key);
  if (found != FIndex.constEnd()) {
    // Overwriting in place keeps every position in FIndex valid. The new entry also brings its own
    // capitalisation, group and argument count.
    FEntries[found.value()] = std::move(entry);
    return;
  }
  // The size before push_back is the position the new entry will get, so the order of these two
  // lines matters.
  FIndex.insert(key, FEntries.size());
  FEntries.push_back(std::move(entry));
}

void TFunctionRegistry::AddFunction(const QString& Group, const QString& Name, TFunction0 Address,
                                    const QString& Description) {
  // The fifth argument selects the general overload, so this does not call itself.
  AddFunction(Group, Name, TFunctionAddress(Address), Description, 0);
}

void TFunctionRegistry::AddFunction(const QString& Group, const QString& Name, TFunction1 Address,
                                    const QString& Description) {
  AddFunction(Group, Name, TFunctionAddress(Address), Description, 1);
}

void TFunctionRegistry::AddFunction(const QString& Group, const QString& Name, TFunction2 Address,
                                    const QString& Description) {
  AddFunction(Group, Name, TFunctionAddress(Address), Description, 2);
}

void TFunctionRegistry::AddFunction(const QString& Group, const QString& Name, TFunction3 Address,
                                    const QString& Description) {
  AddFunction(Group, Name, TFunctionAddress(Address), Description, 3);
}

void TFunctionRegistry::AddFunction(const QString& Group, const QString& Name, TFunctionN Address,
                                    const QString& Description) {
  AddFunction(Group, Name, TFunctionAddress(Address), Description, AnyArgCount);
}

const TFunction* TFunctionRegistry::FindFunction(const QString& Name, std::int32_t ArgCount) const {
  const auto found = FIndex.constFind(Name.toUpper());
  if (found == FIndex.constEnd())
    return nullptr;
  const TFunction& entry = FEntries[found.value()];
  // AnyArgCount on either side accepts the entry. Otherwise the counts must agree: "ln" asked for
  // with 2 arguments gives nullptr, while "and" is found with any number.
  if (ArgCount != AnyArgCount && entry.ArgCount != AnyArgCount && entry.ArgCount != ArgCount)
    return nullptr;
  return &entry;
}

TVector TFunctionRegistry::CallFunction(const QString& Name, const TArguments& Args) const {
  const TFunction* entry = FindFunction(Name, static_cast<std::int32_t>(Args.size()));
  if (entry == nullptr || std::holds_alternative<std::monostate>(entry->Address))
    return {};
  // For the fixed counts FindFunction has already made sure that Args holds exactly ArgCount
  // vectors, so the indexing below stays in range. A routine for any count may receive an empty
  // list.
  switch (entry->ArgCount) {
  case 0:
    return RoutineOf<TFunction0>(*entry)();
  case 1:
    return RoutineOf<TFunction1>(*entry)(Args[0]);
  case 2:
    return RoutineOf<TFunction2>(*entry)(Args[0], Args[1]);
  case 3:
    return RoutineOf<TFunction3>(*entry)(Args[0], Args[1], Args[2]);
  case AnyArgCount:
    return RoutineOf<TFunctionN>(*entry)(Args);
  default:
    InvalidArgumentCount();
  }
}

TFunctionRegistry& MainFunctions() {
  // Being local, the registry is built on the first call, so it does not depend on the order in
  // which global objects are initialised.
  static TFunctionRegistry registry;
  return registry;
}

void RegisterAllFunctions() {
  static std::once_flag filled;
  // Threads that call at the same time wait until the filling is done. If a unit throws, the flag
  // stays unset and the next call starts over, replacing the entries already added.
  std::call_once(filled, [] {
    TFunctionRegistry& registry = MainFunctions();
    // The order fixes the positions in Functions(), and where two units share a name, the later
    // one wins.
    RegisterMathFunctions(registry);
    RegisterLogicFunctions(registry);
    RegisterGoniometricFunctions(registry);
    RegisterStatisticsFunctions(registry);
    RegisterPhysicsFunctions(registry);
    RegisterEloFunctions(registry);
  });
}

const TFunction* FindFunction(const QString& Name, std::int32_t ArgCount) {
  return MainFunctions().FindFunction(Name, ArgCount);
}

TVector CallFunction(const QString& Name, const TArguments& Args) {
  return MainFunctions().CallFunction(Name, Args);
}

} // namespace tallyra
