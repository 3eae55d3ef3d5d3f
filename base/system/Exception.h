// Root of the program's exceptions.  The message is copied at construction
// and read directly; only the destructor is virtual.
#pragma once

namespace os {

class Exception {
public:
    explicit Exception(const char16_t* message);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    virtual ~Exception();

    // Never null; empty when constructed from null.
    const char16_t* message() const { return message_; }

private:
    char16_t* message_;
};

}  // namespace os
