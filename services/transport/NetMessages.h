// What every net message carries besides its body, and the exceptions of the
// net message transport and its clients.
#pragma once

#include <cstdint>

#include "base/system/Exception.h"
#include "base/text/String.h"

namespace services {

// The message number within its service, and the transaction it belongs
// to.  Sending, hasTransaction makes the message a request that expects a
// reply; receiving, it says the header carried a transaction id.
struct MessageDescriptor {
    std::int32_t messageId = 0;
    std::int32_t transactionId = 0;
    bool hasTransaction = false;
};

// The family the transport's catch clauses treat alike; the texts are not
// translated.
class NetServiceException : public os::Exception {
public:
    using os::Exception::Exception;
};

class IONetServiceException : public NetServiceException {
public:
    using NetServiceException::NetServiceException;
};

class SerializeNetMessageException : public IONetServiceException {
public:
    SerializeNetMessageException() : IONetServiceException(u"SerializeNetMessageException") {}
    explicit SerializeNetMessageException(const os::String& text) : IONetServiceException(text) {}
};

class ParseNetMessageException : public IONetServiceException {
public:
    ParseNetMessageException() : IONetServiceException(u"ParseNetMessageException") {}
};

class UnknownMessageIdException : public NetServiceException {
public:
    UnknownMessageIdException(std::int32_t serviceId, std::int32_t messageId)
        : NetServiceException(os::String::format(u"UnknownMessageIdException(service %d message_id %d)",
                                                 serviceId, messageId)) {}
};

class UnknownTransactionIdException : public NetServiceException {
public:
    explicit UnknownTransactionIdException(std::int32_t transactionId)
        : NetServiceException(
              os::String::format(u"UnknownTransactionIdException(transaction_id %d)", transactionId)) {}
    explicit UnknownTransactionIdException(const char16_t* text) : NetServiceException(text) {}
};

}  // namespace services
