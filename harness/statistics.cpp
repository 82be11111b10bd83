#include "harness/statistics.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

double Median(std::vector<double> Samples) {
  if (Samples.empty()) return 0;
  // Partial ordering, not a sort: the bootstrap takes thousands of medians.
  const std::size_t N = Samples.size();
  const auto Middle = Samples.begin() + static_cast<std::ptrdiff_t>(N / 2);
  std::nth_element(Samples.begin(), Middle, Samples.end());
  if (N % 2 == 1) return *Middle;
  return (*std::max_element(Samples.begin(), Middle) + *Middle) / 2;
}

Interval MedianRatioInterval(const std::vector<double>& Numerator, const std::vector<double>& Denominator,
                             const BootstrapSettings& Settings) {
  if (Numerator.empty() || Numerator.size() != Denominator.size())
    throw std::invalid_argument("the bootstrap needs as many numerator as denominator samples, at least one");
  if (Settings.Resamples < 1 || !(Settings.Level > 0 && Settings.Level < 1))
    throw std::invalid_argument("the bootstrap needs at least one resample and a level between 0 and 1");
  const std::size_t N = Numerator.size();
  // mt19937_64's sequence is fixed by the standard; taking indices by modulo
  // (a bias of N / 2^64) keeps a seeded run the same on any library.
  std::mt19937_64 Random(Settings.Seed);
  std::vector<double> Ratios(static_cast<std::size_t>(Settings.Resamples));
  std::vector<double> Top(N), Bottom(N);
  for (double& Ratio : Ratios) {
    for (std::size_t I = 0; I < N; ++I) {
      const std::size_t Pick = static_cast<std::size_t>(Random() % N);
      Top[I] = Numerator[Pick];
      Bottom[I] = Denominator[Pick];
    }
    Ratio = Median(Top) / Median(Bottom);
  }
  std::sort(Ratios.begin(), Ratios.end());
  // The resampled ratios at the two tails' edges, rounded outwards.
  const double Tail = (1 - Settings.Level) / 2;
  const double Last = static_cast<double>(Ratios.size() - 1);
  const auto At = [&](double Position) { return Ratios[static_cast<std::size_t>(Position)]; };
  return {At(std::floor(Tail * Last)), At(std::ceil((1 - Tail) * Last))};
}

const char* GoalVerdict(const Interval& Spread, double Goal) {
  if (Spread.High <= Goal) return "met";
  if (Spread.Low > Goal) return "MISSED";
  return "undecided";
}
