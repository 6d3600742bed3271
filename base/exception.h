#pragma once

#include <exception>
#include <string>

namespace lumetra {

// The one failure type of the program: it carries the message that the
// application's handler shows to the user, exactly as written, in UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace lumetra
