// The one error type of the program: a run-time error that ends it with a clear report.
#pragma once

#include <stdexcept>
#include <string>

// Raised anywhere (a frame file that cannot be read, a stored value that is not a number,
// an overflow). Nothing traps it but main(), which reports it and exits with status 1.
// The message says what failed, which file or value, and why.
class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& message) : std::runtime_error(message) {}
};
