// quarvel-ratio [--goal=X]: reads pairs "program floor" of samples, one pair
// a line, taken beside each other, from standard input, and prints the two
// medians, their ratio, its 95 % bootstrap interval over the pairs and, with
// a goal "ratio at most X", the goal read against the interval:
//   MEDIAN_PROGRAM MEDIAN_FLOOR RATIO LOW HIGH [VERDICT]
// For scripts/bench, whose shell loops alternate programs it cannot link.
//
// Needs: at least one pair. Does not: run or time anything.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "harness/options.h"
#include "harness/statistics.h"

int main(int argc, char** argv) {
  double Goal = 0;
  const auto TakeGoal = [&](const std::string& Value) {
    char* End = nullptr;
    Goal = std::strtod(Value.c_str(), &End);
    return !Value.empty() && *End == '\0' && Goal > 0;
  };
  if (!TakeOptions(argc, argv, {{"--goal", TakeGoal}})) {
    std::fprintf(stderr, "usage: quarvel-ratio [--goal=X] < pairs\n");
    return 2;
  }
  std::vector<double> Program, Floor;
  double A, B;
  while (std::cin >> A >> B) {
    Program.push_back(A);
    Floor.push_back(B);
  }
  if (!std::cin.eof() || Program.empty()) {
    std::fprintf(stderr, "quarvel-ratio: expected lines of two numbers on standard input\n");
    return 1;
  }
  const Interval Spread = MedianRatioInterval(Program, Floor);
  std::printf("%.6g %.6g %.4f %.4f %.4f", Median(Program), Median(Floor), Median(Program) / Median(Floor), Spread.Low,
              Spread.High);
  if (Goal > 0) std::printf(" %s", GoalVerdict(Spread, Goal));
  std::printf("\n");
  return 0;
}
