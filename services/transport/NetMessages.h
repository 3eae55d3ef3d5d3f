// What every net message carries besides its body, and the exceptions of the
// net message transport and its clients.
#pragma once

#include <cstdint>

#include "base/system/Exception.h"

namespace services {

// The message number within its service, and the transaction it belongs
// to.  Sending, hasTransaction makes the message a request that expects a
// reply; receiving, it says the header carried a transaction id.
struct MessageDescriptor {
    std::int32_t messageId = 0;
    std::int32_t transactionId = 0;
    bool hasTransaction = false;
};

// The family the transport's catch clauses treat alike, with the
// message readers of the data owners (the search history's cloud import
// throws ProtoDataException): one family, net's.  The texts are not
// translated.
using NetServiceException = net::NetServiceException;
using IONetServiceException = net::IONetServiceException;
using SerializeNetMessageException = net::SerializeNetMessageException;
using ParseNetMessageException = net::ParseNetMessageException;
using UnknownMessageIdException = net::UnknownMessageIdException;
using UnknownTransactionIdException = net::UnknownTransactionIdException;
using NoCommitIdException = net::NoCommitIdException;
using ProtoDataException = net::ProtoDataException;

}  // namespace services
