// Exceptions of the program's run-time layer.
//
// `plat::Exception` stands for the framework's exception class: a message text and the
// class name that reports tell apart (for example "EComPort"). The table transfer threads
// throw `plat::TextError` instead, whose text is one of "ErrorConnect", "ErrorConnect=" or
// "VerificationError"; it deliberately does not derive from `plat::Exception`, so that a
// handler for framework exceptions never swallows a transfer error.
#pragma once

#include <exception>
#include <string>

namespace plat {

class Exception : public std::exception {
public:
    explicit Exception(std::string message, std::string className = "Exception")
        : message_(std::move(message)), className_(std::move(className)) {}

    // UTF-8 text of the message.
    const std::string& Message() const noexcept { return message_; }
    const std::string& ClassName() const noexcept { return className_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    std::string className_;
};

// A text exception of the table transfers: the text alone is its meaning.
class TextError : public std::exception {
public:
    explicit TextError(std::string text) : text_(std::move(text)) {}
    const std::string& Text() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// The text a report shows for an exception: the message of a framework exception, the text
// of a transfer error, what() of any other; "Unknown exception" for one that is no
// std::exception.
std::string ErrorText(const std::exception& e);
std::string ErrorText(std::exception_ptr e);

}  // namespace plat
