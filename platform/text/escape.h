// Escaped: text from outside (the command line, the environment, a file
// name) made safe to show in one line of a message or a title, and
// MessageLine, the shape of that line.
//
// TFixedMessageLine is the same line for reports made where nothing may be
// allocated: memory has run out, or a signal handler is running.
//
// Needs nothing. Does not: quote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What stays is well-formed, printable UTF-8: every byte of a C0 control,
// DEL or a C1 control (U+0080..U+009F, two bytes in UTF-8) and every byte
// of an ill-formed piece (a raw C1 byte, a stray or cut-off sequence, an
// overlong form, a surrogate) becomes \xNN, or \n, \t, \r; a backslash
// becomes two, so that nothing shown can be mistaken for an escape.
std::string Escaped(std::string_view Text);

// The one shape of a program's message on stderr: "PROGRAM: MESSAGE" and a
// newline, Program escaped and Message as given (its caller escapes what
// came from outside); the message alone when Program is empty.
std::string MessageLine(std::string_view Program, std::string_view Message);

// MessageLine's line built in a fixed buffer: no allocation, and every call
// async-signal-safe (Write may change errno). A line longer than the
// buffer is cut at a character's start and ends in "...".
class TFixedMessageLine {
 public:
  static constexpr std::size_t kCapacity = 1024;

  // "PROGRAM: ", Program escaped; nothing when Program is empty.
  explicit TFixedMessageLine(std::string_view Program);
  // Text as given (its caller escapes what came from outside).
  TFixedMessageLine& Add(std::string_view Text);
  // Text escaped as Escaped escapes it.
  TFixedMessageLine& AddEscaped(std::string_view Text);
  // The line so far, with its newline; nothing may be added after.
  std::string_view Line();
  // Writes Line() whole to Fd, as much as Fd takes.
  void Write(int Fd);

 private:
  static constexpr std::size_t kReserved = 4;  // "..." and the newline
  char Text_[kCapacity];
  std::size_t Size_ = 0;
  bool Cut_ = false;
};
