#include "base/system/Exception.h"

#include <cstring>

#include "base/memory/Memory.h"

namespace os {

namespace {

char16_t* copyText(const char16_t* text) {
    std::size_t length = 0;
    if (text)
        while (text[length]) ++length;
    auto* copy = static_cast<char16_t*>(Memory::allocate((length + 1) * sizeof(char16_t)));
    if (length) std::memcpy(copy, text, length * sizeof(char16_t));
    copy[length] = 0;
    return copy;
}

}  // namespace

Exception::Exception(const char16_t* message) : message_(copyText(message)) {}

Exception::Exception(const Exception& other) : message_(copyText(other.message_)) {}

Exception& Exception::operator=(const Exception& other) {
    if (this != &other) {
        char16_t* copy = copyText(other.message_);
        Memory::free(message_);
        message_ = copy;
    }
    return *this;
}

Exception::~Exception() { Memory::free(message_); }

}  // namespace os
