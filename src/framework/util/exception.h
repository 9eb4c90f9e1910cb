#pragma once

#include <exception>
#include <string>
#include <utility>

namespace stdext {

/// Base of the framework's own exceptions; callers that can go on catch it and log what().
class exception : public std::exception
{
public:
    exception() = default;
    explicit exception(std::string message) : m_message(std::move(message)) {}

    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

[[noreturn]] inline void throw_exception(std::string message)
{
    throw exception(std::move(message));
}

} // namespace stdext
