#pragma once
// An error that no handler catches: it unwinds to the event boundary, is
// reported with its number and message, and the program ends.
#include <exception>
#include <string>
#include <utility>

class ProgramError : public std::exception {
 public:
  ProgramError(int number, std::string message) : number_(number), message_(std::move(message)) {}
  int number() const { return number_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int number_;
  std::string message_;
};
