/*
 * Gives the base server streams that have completed a TLS handshake, so that scripts and records
 * work as they do over plain sockets. All connections share config_, which also keeps the counts.
 */
#include "net/testing/ScriptedTlsServer.h"

namespace net::testing {

ScriptedTlsServer::ScriptedTlsServer(ServerIdentity identity) : config_(identity, "test TLS server", true) {}

// Stops while config_ and this class's open() still exist; in the base destructor both are already
// gone.
ScriptedTlsServer::~ScriptedTlsServer() { stop(); }

std::string ScriptedTlsServer::url(const std::string& path) const {
    return "https://localhost:" + std::to_string(port()) + path;
}

int ScriptedTlsServer::handshakes() const { return config_.handshakes(); }
int ScriptedTlsServer::failedHandshakes() const { return config_.failedHandshakes(); }
int ScriptedTlsServer::resumedHandshakes() const { return config_.resumedHandshakes(); }

std::unique_ptr<PeerStream> ScriptedTlsServer::open(int socket) {
    auto stream = std::make_unique<TlsServerStream>(config_, socket, stopping());
    if (!stream->handshake()) return nullptr;
    return stream;
}

}  // namespace net::testing
