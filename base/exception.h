#pragma once

#include <exception>
#include <string>

namespace lumetra {

// The one failure type of the program: it carries the message that the
// application's handler shows to the user, exactly as written, in UTF-8,
// and, where the system refused something, its error number (errno; 0
// otherwise), so that a caller can say why in its own words.
class Exception : public std::exception {
public:
    explicit Exception(std::string message, int systemError = 0)
        : message_(std::move(message)), systemError_(systemError)
    {
    }
    const std::string& Message() const noexcept { return message_; }
    int SystemErrorNumber() const noexcept { return systemError_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    int systemError_;
};

} // namespace lumetra
