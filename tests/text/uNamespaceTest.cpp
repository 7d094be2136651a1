/*
 * Checks how a function registry stores, finds and calls its entries, and that the program-wide
 * registry holds the documented set. Small routines, one for each callable form, return a mark of
 * their form followed by what they received, so a result shows which form the call reached. The
 * fixture registers them in a fixed order that several tests rely on by index. The MainFunctions
 * tests use the shared registry instead and fill it through RegisterAllFunctions before they look
 * at it.
 */
#include "text/uNamespace.h"

#include "support/FunctionCalls.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tallyra {
namespace {

using test::ExpectCalls;
using test::SameVector;

// Routines that show which form they were called in and with what.
TVector Zero() {
  return {0};
}
// Reports just the first element of its argument: {5, 9} gives {1, 5}.
TVector One(const TVector& A) {
  return {1, First(A)};
}
TVector Two(const TVector& A, const TVector& B) {
  return {2, First(A), First(B)};
}
TVector Three(const TVector& A, const TVector& B, const TVector& C) {
  return {3, First(A), First(B), First(C)};
}
// Marks itself with -1, then gives the argument count and the first element of each argument. Four
// arguments {5}, {}, {7}, {8} give {-1, 4, 5, 0, 7, 8}, where the 0 comes from the empty one.
TVector Many(const TArguments& Args) {
  TVector result{-1, static_cast<long double>(Args.size())};
  for (const TVector& arg : Args)
    result.push_back(First(arg));
  return result;
}

class RegistryWithEveryForm : public ::testing::Test {
protected:
  void SetUp() override {
    // No count is passed here: the registry derives it from the signature of the routine. Keep the
    // order of these calls, since tests read Two at index 2 and Many at index 4.
    Registry.AddFunction(QStringLiteral("Test"), QStringLiteral("Zero"), Zero, QString());
    Registry.AddFunction(QStringLiteral("Test"), QStringLiteral("One"), One, QString());
    Registry.AddFunction(QStringLiteral("Test"), QStringLiteral("Two"), Two, QString());
    Registry.AddFunction(QStringLiteral("Test"), QStringLiteral("Three"), Three, QString());
    Registry.AddFunction(QStringLiteral("Test"), QStringLiteral("Many"), Many,
                         QStringLiteral("Any count."));
  }
  TFunctionRegistry Registry;
};

TEST_F(RegistryWithEveryForm, ShortFormsFixTheArgumentCount) {
  const std::pair<const char*, std::int32_t> expected[] = {
      {"Zero", 0}, {"One", 1}, {"Two", 2}, {"Three", 3}, {"Many", AnyArgCount}};
  // Stops the test on a wrong size, because the loop would otherwise index past the end of the
  // list.
  ASSERT_EQ(Registry.Functions().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(Registry.Functions()[i].Name, QString::fromLatin1(expected[i].first));
    EXPECT_EQ(Registry.Functions()[i].ArgCount, expected[i].second);
    EXPECT_EQ(Registry.Functions()[i].Group, QStringLiteral("Test"));
  }
  EXPECT_EQ(Registry.Functions()[4].Description, QStringLiteral("Any count."));
}

TEST_F(RegistryWithEveryForm, CallFunctionDispatchesByArgumentCount) {
  // The first number of each result names the form that ran, so a call sent to the wrong form
  // fails even if the arguments arrive intact.
  ExpectCalls(Registry, {
                            {"Zero", {}, {0}},
                            {"One", {{5, 9}}, {1, 5}},
                            {"Two", {{5}, {6}}, {2, 5, 6}},
                            {"Three", {{5}, {6}, {7}}, {3, 5, 6, 7}},
                            {"Many", {}, {-1, 0}},
                            {"Many", {{5}, {}, {7}, {8}}, {-1, 4, 5, 0, 7, 8}},
                        });
}

TEST_F(RegistryWithEveryForm, CallFunctionGivesNoValueForAWrongCountOrAnUnknownName) {
  // Both kinds of failed lookup end in an empty vector and not in an exception, so a caller cannot
  // tell a wrong count from an unknown name by the result.
  ExpectCalls(Registry, {
                            {"Zero", {{1}}, {}},
                            {"One", {}, {}},
                            {"One", {{1}, {2}}, {}},
                            {"Two", {{1}}, {}},
                            {"Three", {{1}, {2}, {3}, {4}}, {}},
                            {"Nothing", {}, {}},
                            {"Nothing", {{1}}, {}},
                        });
}

TEST_F(RegistryWithEveryForm, NamesAreFoundRegardlessOfCase) {
  ExpectCalls(Registry, {{"tWO", {{5}, {6}}, {2, 5, 6}}, {"MANY", {{1}}, {-1, 1, 1}}});
  // The entry keeps the spelling it was registered with, whatever case the search used.
  const TFunction* entry = Registry.FindFunction(QStringLiteral("three"), 3);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Name, QStringLiteral("Three"));
}

TEST_F(RegistryWithEveryForm, FindFunctionMatchesCountsUnlessEitherIsAny) {
  // AnyArgCount works from both sides: as the wanted count it accepts Two or Zero, and as the
  // count of the entry Many it accepts 0 or 7. It does not excuse an unknown name.
  const std::tuple<const char*, std::int32_t, bool> cases[] = {{"Two", 2, true},
                                                               {"Two", 1, false},
                                                               {"Two", 3, false},
                                                               {"Two", AnyArgCount, true},
                                                               {"Zero", AnyArgCount, true},
                                                               {"Many", 0, true},
                                                               {"Many", 7, true},
                                                               {"Nothing", AnyArgCount, false}};
  for (const auto& [name, count, found] : cases)
    EXPECT_EQ(Registry.FindFunction(QString::fromLatin1(name), count) != nullptr, found)
        << name << " " << count;
}

TEST_F(RegistryWithEveryForm, AddingANameAgainReplacesTheEntryInItsPlace) {
  // The name matches Two without regard to case, so the list stays at five entries and index 2
  // takes the new spelling, group and routine. The count follows the new routine, which is why the
  // call with two arguments no longer finds anything.
  Registry.AddFunction(QStringLiteral("Other"), QStringLiteral("TWO"), One, QString());
  ASSERT_EQ(Registry.Functions().size(), 5u);
  EXPECT_EQ(Registry.Functions()[2].Name, QStringLiteral("TWO"));
  EXPECT_EQ(Registry.Functions()[2].Group, QStringLiteral("Other"));
  ExpectCalls(Registry, {{"two", {{5}}, {1, 5}}, {"two", {{5}, {6}}, {}}});
}

TEST(FunctionRegistry, EntryWithoutRoutineGivesNoValue) {
  TFunctionRegistry registry;
  // The count is given by hand here, since an empty address has no signature to take it from. The
  // entry can be found, yet calling it yields no value.
  registry.AddFunction(QString(), QStringLiteral("Hollow"), TFunctionAddress(), QString(), 1);
  ASSERT_NE(registry.FindFunction(QStringLiteral("Hollow"), 1), nullptr);
  EXPECT_TRUE(SameVector(registry.CallFunction(QStringLiteral("Hollow"), {{1}}), {}));
}

TEST(FunctionRegistry, CallOfAnEntryWithAnInvalidCountRaisesAnInternalError) {
  TFunctionRegistry registry;
  // The arguments below match the declared counts, so the lookup succeeds and the error has to
  // come from the call itself. Four has a fixed count for which there is no form, and Mismatch
  // declares two arguments for a routine that takes one.
  registry.AddFunction(QString(), QStringLiteral("Four"), TFunctionAddress(&Many), QString(), 4);
  registry.AddFunction(QString(), QStringLiteral("Mismatch"), TFunctionAddress(&One), QString(), 2);
  for (const auto& [name, args] : {std::pair{"Four", TArguments{{1}, {2}, {3}, {4}}},
                                   std::pair{"Mismatch", TArguments{{1}, {2}}}}) {
    try {
      (void)registry.CallFunction(QString::fromLatin1(name), args);
      // Reached only when the call returns normally. An exception of another type leaves the try
      // block and is reported by the test framework as a failure.
      ADD_FAILURE() << name << " did not raise";
    } catch (const std::logic_error& error) {
      EXPECT_EQ(std::string(error.what()), "Invalid number of function arguments.") << name;
    }
  }
}

// One row of the expected list, compared field by field with the entry at the same position. An
// ArgCount of -1 means any number of arguments: Max has it, and a search for max with 2 arguments
// succeeds.
struct TDocumentedEntry {
  const char* Name;
  const char* Group;
  std::int32_t ArgCount;
  const char* Description;
};

// Every function of the program, in the order of registration.
const TDocumentedEntry DocumentedFunctions[] = {
    {"x", "Variable", 0, "Variable X."},
    {"IfElse", "Conditional Tests", 3, ""},
    {"Equal", "Arithmetic", 2, ""},
    {"Greater", "Arithmetic", 2, ""},
    {"Less", "Arithmetic", 2, ""},
    {"GreaterOrEqual", "Arithmetic", 2, ""},
    {"LessOrEqual", "Arithmetic", 2, ""},
    {"E", "Arithmetic", 0, ""},
    {"C", "Physics", 0, ""},
    {"neg", "Arithmetic", 1, ""},
    {"inv", "Arithmetic", 1, ""},
    {"plus", "Arithmetic", 2, ""},
    {"minus", "Arithmetic", 2, ""},
    {"mul", "Arithmetic", 2, ""},
    {"div", "Arithmetic", 2, "(Dividend;Divisor)"},
    {"mod", "Arithmetic", 2, "(Dividend;Divisor)"},
    {"power", "Arithmetic", 2, "(Base;Exponent)"},
    {"log", "Arithmetic", 2, "(Base;Exponent)"},
    {"ln", "Arithmetic", 1, ""},
    {"sqr", "Arithmetic", 1, ""},
    {"sqrt", "Arithmetic", 1, ""},
    {"trunc", "Arithmetic", 1, ""},
    {"floor", "Arithmetic", 1, ""},
    {"round", "Arithmetic", 1, ""},
    {"ceil", "Arithmetic", 1, ""},
    {"frac", "Arithmetic", 1, ""},
    {"abs", "Arithmetic", 1, ""},
    {"not", "Arithmetic", 1, ""},
    {"inc", "Arithmetic", 1, ""},
    {"dec", "Arithmetic", 1, ""},
    {"exp", "Arithmetic", 1, ""},
    {"fact", "Arithmetic", 1, ""},
    {"gamma", "Arithmetic", 1, ""},
    {"false", "Logic", 0, ""},
    {"true", "Logic", 0, ""},
    {"shl", "Logic", -1, ""},
    {"shr", "Logic", -1, ""},
    {"and", "Logic", -1, ""},
    {"or", "Logic", -1, ""},
    {"nor", "Logic", -1, ""},
    {"xor", "Logic", -1, ""},
    {"xnor", "Logic", -1, ""},
    {"PI", "Goniometic", 0, ""},
    {"Sin", "Goniometic", 1, ""},
    {"Cos", "Goniometic", 1, ""},
    {"Tan", "Goniometic", 1, ""},
    {"ArcSin", "Goniometic", 1, ""},
    {"ArcCos", "Goniometic", 1, ""},
    {"Sinh", "Goniometic", 1, ""},
    {"Cosh", "Goniometic", 1, ""},
    {"Tanh", "Goniometic", 1, ""},
    {"ArcSinh", "Goniometic", 1, ""},
    {"ArcCosh", "Goniometic", 1, ""},
    {"ArcTanh", "Goniometic", 1, ""},
    {"Avg", "Statistics", -1, ""},
    {"AvgG", "Statistics", -1, ""},
    {"AvgH", "Statistics", -1, ""},
    {"Count", "Statistics", -1, ""},
    {"Min", "Statistics", -1, ""},
    {"Max", "Statistics", -1, ""},
    {"Skew", "Statistics", -1, ""},
    {"Sum", "Statistics", -1, ""},
    {"dx", "Statistics", -1, ""},
    {"Variance0", "Statistics", -1, ""},
    {"ex", "Statistics", -1, ""},
    {"VarianceCoef", "Statistics", -1, ""},
    {"Random", "Statistics", -1, ""},
    {"Gravity", "Physics", -1, ""},
    {"Elo", "Chess", -1, "Probably Elo difference for result <0..1>."},
    {"ArcElo", "Chess", -1, "Probably result <0..1> for Elo difference."},
    {"EloC", "Chess", -1,
     "([Coef.]; Your elo; 1st opponent elo; 1st opponent result; 2nd opponent elo; 2nd "
     "opponent result...)"},
    {"EloDif", "Chess", -1,
     "Return elo difference (Coef.; Your elo; 1st opponent elo; 1st opponent result; 2nd "
     "opponent elo; 2nd opponent result...)"},
    {"EloPerfo", "Chess", -1,
     "Return Elo performance (Your elo; 1st opponent elo; 1st opponent result; 2nd opponent "
     "elo; 2nd opponent result...)"},
};

TEST(MainFunctions, HoldsEveryFunctionOnceInTheDocumentedOrder) {
  // Registered twice on purpose: the second round must replace entries in place, so neither the
  // size nor the order may change.
  RegisterAllFunctions();
  RegisterAllFunctions();
  const std::vector<TFunction>& functions = MainFunctions().Functions();
  // Both lists are indexed together below, so a difference in length has to end the test here.
  ASSERT_EQ(functions.size(), std::size(DocumentedFunctions));
  for (std::size_t i = 0; i < functions.size(); ++i) {
    const TDocumentedEntry& expected = DocumentedFunctions[i];
    // Adds the function name to each failure message of this round, which would otherwise show
    // just the differing values.
    SCOPED_TRACE(expected.Name);
    // Texts are compared character for character, so a new or changed registration needs the same
    // edit in the table, at the same position.
    EXPECT_EQ(functions[i].Name, QString::fromLatin1(expected.Name));
    EXPECT_EQ(functions[i].Group, QString::fromLatin1(expected.Group));
    EXPECT_EQ(functions[i].ArgCount, expected.ArgCount);
    EXPECT_EQ(functions[i].Description, QString::fromLatin1(expected.Description));
    // The monostate alternative means that no routine is attached, and such an entry would give no
    // value when called.
    EXPECT_FALSE(std::holds_alternative<std::monostate>(functions[i].Address));
    // Comparing addresses shows that the search in upper case ends at this very entry. Two names
    // that differ only in case could not both pass.
    EXPECT_EQ(FindFunction(functions[i].Name.toUpper(), AnyArgCount), &functions[i]);
  }
}

TEST(MainFunctions, AreCalledThroughTheProgramWideEntryPoints) {
  // Repeated here because the tests may run alone or in another order, and the shared registry
  // need not be filled yet.
  RegisterAllFunctions();
  EXPECT_TRUE(SameVector(CallFunction(QStringLiteral("Plus"), {{1, 2}, {10}}), {11, 2}));
  EXPECT_TRUE(SameVector(CallFunction(QStringLiteral("SQRT"), {{9}}), {3}));
  // sqrt takes one argument, so two give an empty result, in line with the null pointer from the
  // search below.
  EXPECT_TRUE(SameVector(CallFunction(QStringLiteral("sqrt"), {{1}, {2}}), {}));
  EXPECT_EQ(FindFunction(QStringLiteral("sqrt"), 2), nullptr);
  EXPECT_NE(FindFunction(QStringLiteral("max"), 2), nullptr);
}

} // namespace
} // namespace tallyra
