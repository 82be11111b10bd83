// The program's one error type. Handlers raise it with a message; whatever
// escapes an event handler is caught by the application object and shown in
// the error box (TApplication::HandleException). Nothing else catches it.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string Message) : Message_(std::move(Message)) {}
  const std::string& Message() const noexcept { return Message_; }
  const char* what() const noexcept override { return Message_.c_str(); }

 private:
  std::string Message_;
};
