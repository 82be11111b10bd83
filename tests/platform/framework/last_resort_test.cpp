// The reports made when memory has run out, in a process whose allocators
// fail on demand: the connection lost, the connection xcb closed for lack
// of memory, and an error the application reports with no display. Each
// must still say its one line, allocating nothing; the real X server
// (Xvfb) and real Xlib and xcb make the failures. And the last resort of
// all, a fault inside the GL set-up's guard: the lost connection's line
// where the connection is closed, a crash where it is not.
//
// Needs: Xvfb. Does not: limit the whole process's memory (Mesa and the
// loader would fail first, at random places).
#include <gtest/gtest.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "harness/x_session.h"
#include "platform/framework/application.h"
#include "platform/framework/exception.h"
#include "platform/x11/connection_fault_guard.h"
#include "platform/x11/display.h"

namespace {

// While set, operator new fails: nothing of ours may allocate then.
bool FailNew = false;
// While not 0, malloc fails for blocks larger than this (xcb's buffer for
// a large reply among them).
std::size_t FailMallocAbove = 0;

}  // namespace

void* operator new(std::size_t Size) {
  if (FailNew) throw std::bad_alloc();
  if (void* P = std::malloc(Size != 0 ? Size : 1)) return P;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }

#ifndef __SANITIZE_ADDRESS__
extern "C" void* __libc_malloc(std::size_t Size);
// The whole process's malloc, xcb's included; glibc's free, realloc and
// calloc still match it, since it hands out glibc's own blocks.
extern "C" void* malloc(std::size_t Size) {
  if (FailMallocAbove != 0 && Size > FailMallocAbove) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(Size);
}
#endif

namespace {

class LastResort : public testing::Test {
 protected:
  void SetUp() override {
    testing::FLAGS_gtest_death_test_style = "fast";
    setenv("DISPLAY", Session_.DisplayName().c_str(), 1);
  }
  xtest::XSession Session_{{.WindowManager = "", .ServerArgs = {}}};
};

// The server gone while nothing may be allocated (xcb closes the connection
// at the next write): the lost connection's line, status 1.
TEST_F(LastResort, TheConnectionLostWhileNothingCanBeAllocated) {
  EXPECT_EXIT(
      {
        Display* Dpy = OpenApplicationDisplay();
        if (Dpy == nullptr) _exit(3);
        FailNew = true;
        shutdown(ConnectionNumber(Dpy), SHUT_RDWR);
        XSync(Dpy, False);
        _exit(4);
      },
      testing::ExitedWithCode(1), "^last_resort_test: lost the connection to the X server \":[0-9]+\"\n$");
}

#ifndef __SANITIZE_ADDRESS__
// xcb closes the connection when it cannot allocate a reply: the program
// says it ran out of memory, not that the server went away.
TEST_F(LastResort, AConnectionClosedForLackOfMemorySaysOutOfMemory) {
  EXPECT_EXIT(
      {
        Display* Dpy = OpenApplicationDisplay();
        if (Dpy == nullptr) _exit(3);
        const int Screen = DefaultScreen(Dpy);
        const auto Width = static_cast<unsigned>(DisplayWidth(Dpy, Screen));
        const auto Height = static_cast<unsigned>(DisplayHeight(Dpy, Screen));
        // The root's picture is a reply of several megabytes.
        FailMallocAbove = std::size_t{1} << 20;
        XGetImage(Dpy, DefaultRootWindow(Dpy), 0, 0, Width, Height, AllPlanes, ZPixmap);
        _exit(4);
      },
      testing::ExitedWithCode(1), "^last_resort_test: out of memory\n$");
}
#endif

// A fault at a null pointer, as Mesa's on a reply that never came.
[[gnu::noinline]] void Fault() {
  volatile int* Nowhere = nullptr;
  *Nowhere = 1;
}

#ifndef __SANITIZE_ADDRESS__
// Inside the guard, a fault with the connection closed is the lost
// connection's end (xcb alone finds it closed here, as Mesa's GLX calls do,
// with Xlib none the wiser); with the connection healthy it is a crash, as
// without the guard.
TEST_F(LastResort, AFaultInsideTheGuardIsALostConnectionOnlyWhenItIsLost) {
  EXPECT_EXIT(
      {
        Display* Dpy = OpenApplicationDisplay();
        if (Dpy == nullptr) _exit(3);
        xcb_connection_t* Connection = XGetXCBConnection(Dpy);
        shutdown(ConnectionNumber(Dpy), SHUT_RDWR);
        free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
        if (xcb_connection_has_error(Connection) == 0) _exit(4);
        const TConnectionFaultGuard Guard(Dpy);
        Fault();
        _exit(5);
      },
      testing::ExitedWithCode(1), "^last_resort_test: lost the connection to the X server \":[0-9]+\"\n$");
  EXPECT_EXIT(
      {
        Display* Dpy = OpenApplicationDisplay();
        if (Dpy == nullptr) _exit(3);
        const TConnectionFaultGuard Guard(Dpy);
        Fault();
        _exit(5);
      },
      testing::KilledBySignal(SIGSEGV), "");
}
#endif

// An error reported with no display while nothing can be allocated: its
// line on stderr all the same, and the program goes on.
TEST(LastResortWithoutDisplay, AnErrorReportedWhileNothingCanBeAllocated) {
  const Exception Error("the paint failed for lack of memory");
  testing::internal::CaptureStderr();
  bool Threw = false;
  FailNew = true;
  try {
    Application->HandleException(Error);
  } catch (...) {
    Threw = true;
  }
  FailNew = false;
  const std::string Said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Threw);
  EXPECT_EQ(Said, "last_resort_test: the paint failed for lack of memory.\n");
}

}  // namespace
