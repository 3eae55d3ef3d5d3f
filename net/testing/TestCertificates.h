// Keys and certificates made when a test first asks for them, never kept in
// the tree: a trusted test CA, a second CA that nobody trusts, and server
// certificates for "localhost" and 127.0.0.1 signed by each, plus one for
// another name signed by the trusted CA.  RSA 2048 keys, SHA-256
// signatures, made once per process (key generation is slow).
#pragma once

#include <string>

namespace net::testing {

// Which certificate a TLS test server shows.
enum class ServerIdentity {
    // "localhost" and 127.0.0.1, signed by the trusted CA.
    kTrusted,
    // The same names, signed by the CA nobody trusts.
    kUntrustedIssuer,
    // Signed by the trusted CA for "elsewhere.invalid" only.
    kOtherName,
};

struct CertificateSet {
    // PEM texts.
    std::string caCertificate;
    std::string untrustedCaCertificate;
    std::string serverKey;
    std::string trustedServerCertificate;
    std::string untrustedServerCertificate;
    std::string otherNameServerCertificate;

    const std::string& serverCertificate(ServerIdentity identity) const;
};

// The process's set, made on the first call (any thread).
const CertificateSet& testCertificates();

// Writes the trusted CA's certificate (or, with untrusted, the other CA's)
// as a PEM file at path; false when the file cannot be written.
bool writeCaFile(const std::string& path, bool untrusted = false);

}  // namespace net::testing
