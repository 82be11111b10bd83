# The hardening Debian builds packages with (dpkg-buildflags with
# hardening=+all), for every target and every build type, so the binaries a
# developer runs are the ones the package ships:
# - fortified libc calls (-D_FORTIFY_SOURCE=2) where the optimiser runs, as
#   glibc checks nothing and warns at -O0;
# - stack canaries on functions with arrays or address-taken locals, probes
#   for stack clash, and control-flow protection where the compiler targets
#   a CPU that has it;
# - format strings that are not literals refused at compile time;
# - read-only relocations with every symbol bound at start (full RELRO).
#
# QUARVEL_HARDENING=OFF leaves all of it out; the cache variables below
# replace any part. Under the sanitizers the fortified calls are left out:
# AddressSanitizer checks those calls itself, and glibc's checked variants
# would hide them from its interceptors.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)

option(QUARVEL_HARDENING "Build with Debian's hardening flags (hardening=+all)" ON)

set(quarvel_hardening_default_compile -fstack-protector-strong -Wformat -Werror=format-security)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "QUARVEL_HAVE${flag}" have)
  check_cxx_compiler_flag(${flag} ${have})
  if(${have})
    list(APPEND quarvel_hardening_default_compile ${flag})
  endif()
endforeach()

set(QUARVEL_HARDENING_COMPILE_OPTIONS "${quarvel_hardening_default_compile}" CACHE STRING
  "Compiler options of the hardening (a list)")
set(QUARVEL_HARDENING_FORTIFY "-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2" CACHE STRING
  "Preprocessor options that fortify libc calls, used in optimised builds only (a list)")
set(QUARVEL_HARDENING_LINK_OPTIONS "-Wl,-z,relro;-Wl,-z,now" CACHE STRING
  "Linker options of the hardening (a list)")

if(QUARVEL_HARDENING)
  add_compile_options(${QUARVEL_HARDENING_COMPILE_OPTIONS})
  if(NOT QUARVEL_SANITIZE)
    # Debug is the one build type at -O0.
    foreach(option ${QUARVEL_HARDENING_FORTIFY})
      add_compile_options($<$<NOT:$<CONFIG:Debug>>:${option}>)
    endforeach()
  endif()
  add_link_options(${QUARVEL_HARDENING_LINK_OPTIONS})
endif()
