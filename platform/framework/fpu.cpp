#include "platform/framework/fpu.h"

#include <cfenv>

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

void SetProgramFloatingPointMode() {
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__i386__) || defined(__x86_64__)
  const std::uint16_t Word = kProgramControlWord;
  asm volatile("fldcw %0" : : "m"(Word));
  // Write MXCSR only when a mask is missing. Linux starts with all of them
  // set, and a write here, even of the value it already holds, made Mesa's
  // llvmpipe miss its shader cache and compile every shader again (measured:
  // about 20 ms of CPU at start-up).
  const unsigned int Csr = _mm_getcsr();
  if ((Csr & _MM_MASK_MASK) != _MM_MASK_MASK) _mm_setcsr(Csr | _MM_MASK_MASK);
#else
  std::fedisableexcept(FE_ALL_EXCEPT);
#endif
}

std::uint16_t ReadX87ControlWord() {
#if defined(__i386__) || defined(__x86_64__)
  std::uint16_t Word = 0;
  asm volatile("fnstcw %0" : "=m"(Word));
  return Word;
#else
  return 0;
#endif
}
