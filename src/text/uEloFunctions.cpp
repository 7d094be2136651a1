#include "text/uEloFunctions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tallyra {

namespace {

constexpr long double MaxDifference = 765.0L;

// Rating differences for the scores 99 %, 98 % ... 50 %.
constexpr std::array<std::int16_t, 50> DifferenceTable = {
    677, 589, 538, 501, 470, 444, 422, 401, 383, 368, 351, 336, 322, 309, 296, 284, 273,
    262, 251, 240, 230, 220, 211, 202, 193, 184, 175, 166, 158, 149, 141, 133, 125, 117,
    110, 102, 95,  87,  80,  72,  65,  57,  50,  43,  36,  29,  21,  14,  7,   0};

// Own ratings above their opponents' by more than this count the opponents as this close.
constexpr long double RatingFloorDistance = 300.0L;

long double DifferenceForPercent(std::int64_t Percent) {
  if (Percent >= 100)
    return MaxDifference;
  if (Percent <= 0)
    return -MaxDifference;
  if (Percent < 50)
    return 0.0L - DifferenceForPercent(100 - Percent);
  return DifferenceTable[static_cast<std::size_t>(99 - Percent)];
}

TVector Elo(const TArguments& Args) {
  if (Args.empty())
    return {};
  const long double difference = EloDifference(First(Args.back()));
  if (Args.size() == 1)
    return {difference};
  long double others = 0.0L;
  for (std::size_t i = 0; i + 1 < Args.size(); ++i)
    others += First(Args[i]);
  return {(difference + others) / static_cast<long double>(Args.size() - 1)};
}

TVector ArcElo(const TArguments& Args) {
  long double difference = 0.0L;
  for (const TVector& arg : Args)
    difference += First(arg);
  return {EloScore(difference)};
}

// ([Coef.]; own rating; opponent rating; result; opponent rating; result ...). An even count
// has the coefficient K: the rating change (sum of results - expected points) * K, where
// opponents are counted at least 300 below the own rating. An odd count has none: the
// performance rating, mean opponent rating + difference for the mean result. Opponents
// with a rating of 0 or less are left out; with none left there is no value.
TVector EloRating(const TArguments& Args) {
  if (Args.size() < 3)
    return {};
  const bool hasCoefficient = Args.size() % 2 == 0;
  std::size_t next = 0;
  const long double coefficient = hasCoefficient ? RoundHalfEven(First(Args[next++])) : 0.0L;
  const long double own = First(Args[next++]);

  long double opponents = 0.0L;
  long double results = 0.0L;
  long double pairs = 0.0L;
  for (; next + 1 < Args.size(); next += 2) {
    long double opponent = First(Args[next]);
    if (!(opponent > 0.0L))
      continue;
    if (hasCoefficient)
      opponent = std::max(opponent, own - RatingFloorDistance);
    opponents += opponent;
    results += First(Args[next + 1]);
    pairs += 1.0L;
  }
  if (pairs == 0.0L)
    return {};

  const long double meanOpponent = RoundHalfEven(opponents / pairs);
  if (!hasCoefficient)
    return {meanOpponent + EloDifference(results / pairs)};
  const long double expected = EloScore(own - meanOpponent);
  const long double expectedPercentPoints = RoundHalfEven(expected * 100.0L * pairs);
  return {(results - expectedPercentPoints / 100.0L) * coefficient};
}

} // namespace

long double EloDifference(long double Score) {
  if (std::isnan(Score))
    return Score;
  if (Score >= 1.0L)
    return MaxDifference;
  if (Score <= 0.0L)
    return -MaxDifference;
  if (Score < 0.5L)
    return 0.0L - EloDifference(1.0L - Score);
  return DifferenceForPercent(NearestInt64(100.0L * Score));
}

long double EloScore(long double Difference) {
  if (std::isnan(Difference))
    return Difference;
  std::int64_t best = 0;
  long double bestDistance = std::numeric_limits<long double>::infinity();
  for (std::int64_t percent = 0; percent <= 100; ++percent) {
    const long double distance = std::fabs(DifferenceForPercent(percent) - Difference);
    if (distance < bestDistance) {
      best = percent;
      bestDistance = distance;
    }
  }
  return static_cast<long double>(best) / 100.0L;
}

void RegisterEloFunctions(TFunctionRegistry& Registry) {
  const QString group = QStringLiteral("Chess");
  const QString pairs = QStringLiteral(
      "Your elo; 1st opponent elo; 1st opponent result; 2nd opponent elo; 2nd opponent result...)");
  Registry.AddFunction(group, QStringLiteral("Elo"), Elo,
                       QStringLiteral("Probably Elo difference for result <0..1>."));
  Registry.AddFunction(group, QStringLiteral("ArcElo"), ArcElo,
                       QStringLiteral("Probably result <0..1> for Elo difference."));
  Registry.AddFunction(group, QStringLiteral("EloC"), EloRating,
                       QStringLiteral("([Coef.]; ") + pairs);
  Registry.AddFunction(group, QStringLiteral("EloDif"), EloRating,
                       QStringLiteral("Return elo difference (Coef.; ") + pairs);
  Registry.AddFunction(group, QStringLiteral("EloPerfo"), EloRating,
                       QStringLiteral("Return Elo performance (") + pairs);
}

} // namespace tallyra
