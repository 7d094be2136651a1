/*
 * Turns simple operations on two 64-bit integers into expression functions that take any number of
 * arguments. Each wrapper such as And hands its argument list and one operation to Fold, which
 * works from left to right and carries a running vector along. Values travel as long double and
 * become integers only for each single operation. RegisterLogicFunctions enters the wrappers in a
 * registry, and nothing here keeps state between calls.
 */
#include "text/uLogicFunctions.h"

#include <cstdint>

namespace tallyra {

namespace {

using TCombine = std::int64_t (*)(std::int64_t Value, std::int64_t Operand);

TVector False() {
  return {0.0L};
}
TVector True() {
  return {1.0L};
}

// The low byte of Count as the shift distance; a distance of 64 or more gives 0.
std::uint32_t ShiftDistance(std::int64_t Count) {
  // A Count of -1 has the low byte 255 and so clears the value, while 257 shifts by 1.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(Count) & 0xFFu);
}

std::int64_t ShiftLeft(std::int64_t Value, std::int64_t Count) {
  const std::uint32_t distance = ShiftDistance(Count);
  // C++ leaves a shift of a 64-bit value by 64 or more undefined, so this test must come before
  // the shift.
  if (distance >= 64)
    return 0;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(Value) << distance);
}

std::int64_t ShiftRight(std::int64_t Value, std::int64_t Count) {
  const std::uint32_t distance = ShiftDistance(Count);
  if (distance >= 64)
    return 0;
  // The unsigned cast brings zeros in from the top: -1 shifted right by 1 gives
  // 9223372036854775807, not -1.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(Value) >> distance);
}

std::int64_t BitAnd(std::int64_t Value, std::int64_t Operand) {
  return Value & Operand;
}
std::int64_t BitOr(std::int64_t Value, std::int64_t Operand) {
  return Value | Operand;
}
std::int64_t BitNor(std::int64_t Value, std::int64_t Operand) {
  // Under Fold the negation happens at every step: nor(1;2;4) is first ~(1 | 2) = -4, then ~(-4 |
  // 4) = 3.
  return ~(Value | Operand);
}
std::int64_t BitXor(std::int64_t Value, std::int64_t Operand) {
  return Value ^ Operand;
}
std::int64_t BitXnor(std::int64_t Value, std::int64_t Operand) {
  return ~(Value ^ Operand);
}

TVector Fold(const TArguments& Args, TCombine Combine) {
  if (Args.empty())
    return {};
  // A lone argument never enters the loop and so is not even rounded: and(2.5) stays 2.5.
  TVector result = Args.front();
  for (std::size_t i = 1; i < Args.size(); ++i) {
    const std::int64_t operand = NearestInt64(First(Args[i]));
    // The result keeps the length of the first argument: (6, 3) combined by BitAnd with 5 becomes
    // (4, 1).
    for (long double& x : result)
      x = static_cast<long double>(Combine(NearestInt64(x), operand));
  }
  return result;
}

TVector Shl(const TArguments& Args) {
  return Fold(Args, ShiftLeft);
}
TVector Shr(const TArguments& Args) {
  return Fold(Args, ShiftRight);
}
TVector And(const TArguments& Args) {
  return Fold(Args, BitAnd);
}
TVector Or(const TArguments& Args) {
  return Fold(Args, BitOr);
}
TVector Nor(const TArguments& Args) {
  return Fold(Args, BitNor);
}
TVector Xor(const TArguments& Args) {
  return Fold(Args, BitXor);
}
TVector Xnor(const TArguments& Args) {
  return Fold(Args, BitXnor);
}

} // namespace

void RegisterLogicFunctions(TFunctionRegistry& Registry) {
  const QString logic = QStringLiteral("Logic");
  const QString none;
  Registry.AddFunction(logic, QStringLiteral("false"), False, none);
  Registry.AddFunction(logic, QStringLiteral("true"), True, none);
  Registry.AddFunction(logic, QStringLiteral("shl"), Shl, none);
  Registry.AddFunction(logic, QStringLiteral("shr"), Shr, none);
  Registry.AddFunction(logic, QStringLiteral("and"), And, none);
  Registry.AddFunction(logic, QStringLiteral("or"), Or, none);
  Registry.AddFunction(logic, QStringLiteral("nor"), Nor, none);
  Registry.AddFunction(logic, QStringLiteral("xor"), Xor, none);
  Registry.AddFunction(logic, QStringLiteral("xnor"), Xnor, none);
}

} // namespace tallyra
