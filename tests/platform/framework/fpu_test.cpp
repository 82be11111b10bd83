// The floating-point setting the program runs with: every exception masked,
// so division by zero, overflow and invalid operations give infinities and
// NaNs quietly. The process first unmasks the traps the run time's default
// word leaves open (0x1332), so these tests fail if the setting masks less.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/framework/fpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

class FloatingPointMode : public testing::Test {
 protected:
  void SetUp() override {
    // The run time's own default: invalid, zero-divide and overflow trap.
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    SetProgramFloatingPointMode();
  }
  void TearDown() override { std::feclearexcept(FE_ALL_EXCEPT); }
};

TEST_F(FloatingPointMode, ControlWordIs0x133F) {
#if defined(__i386__) || defined(__x86_64__)
  // Bit 6 is reserved and reads back as 1 on every x87 unit whatever was
  // loaded (the power-on word 0x037F shows it too); the other bits are ours.
  constexpr std::uint16_t kReservedBit6 = 0x0040;
  EXPECT_EQ(ReadX87ControlWord() & ~kReservedBit6, 0x133F);
  EXPECT_EQ(_mm_getcsr() & _MM_MASK_MASK, _MM_MASK_MASK) << "every SSE exception masked";
#else
  GTEST_SKIP() << "no x87 unit";
#endif
}

TEST_F(FloatingPointMode, ArithmeticNeverTraps) {
  volatile double One = 1.0, Zero = 0.0, Huge = std::numeric_limits<double>::max();
  EXPECT_EQ(One / Zero, std::numeric_limits<double>::infinity());
  EXPECT_EQ(-One / Zero, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Zero / Zero));
  EXPECT_EQ(Huge * 2.0, std::numeric_limits<double>::infinity());
  // The same on the x87 unit itself, which long double uses.
  volatile long double LongOne = 1.0L, LongZero = 0.0L;
  EXPECT_EQ(LongOne / LongZero, std::numeric_limits<long double>::infinity());
  EXPECT_TRUE(std::isnan(LongZero / LongZero));
}

TEST_F(FloatingPointMode, CalculatesInExtendedPrecision) {
#if defined(__i386__) || defined(__x86_64__)
  // 1 + 2^-60 is exact only with the 64-bit significand.
  volatile long double One = 1.0L, Tiny = std::ldexp(1.0L, -60);
  EXPECT_NE(One + Tiny, One);
#else
  GTEST_SKIP() << "no x87 unit";
#endif
}

}  // namespace
