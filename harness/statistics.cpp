#include "harness/statistics.h"

#include <algorithm>

double Median(std::vector<double> Samples) {
  if (Samples.empty()) return 0;
  std::sort(Samples.begin(), Samples.end());
  const std::size_t N = Samples.size();
  return N % 2 == 1 ? Samples[N / 2] : (Samples[N / 2 - 1] + Samples[N / 2]) / 2;
}
