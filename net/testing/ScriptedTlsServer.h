// The scripted HTTP server behind TLS: the same script and records, over a
// handshake with one of the test certificates (TestCertificates.h).  Any
// handshake that fails or takes longer than ten seconds drops the
// connection and is counted; sessions are cached so that clients can
// resume them.
#pragma once

#include <memory>
#include <string>

#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/TestCertificates.h"
#include "net/testing/TlsServerStream.h"

namespace net::testing {

class ScriptedTlsServer final : public ScriptedHttpServer {
public:
    static constexpr int kHandshakeLimitMs = TlsServerStream::kHandshakeLimitMs;

    explicit ScriptedTlsServer(ServerIdentity identity = ServerIdentity::kTrusted);
    ~ScriptedTlsServer() override;

    // "https://localhost:<port>" followed by path; the certificate names
    // "localhost" and 127.0.0.1.
    std::string url(const std::string& path) const override;

    int handshakes() const;
    int failedHandshakes() const;
    // Handshakes that resumed a cached session.
    int resumedHandshakes() const;

protected:
    std::unique_ptr<PeerStream> open(int socket) override;

private:
    TlsServerConfig config_;
};

}  // namespace net::testing
