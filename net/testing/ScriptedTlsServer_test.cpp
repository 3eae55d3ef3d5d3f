// The TLS test server and its certificates judged by outside clients: curl
// and Python's ssl trust the CA file the test writes and must then fetch
// the scripted answers; a certificate of the other CA, or for another name,
// or no CA file at all, must make them refuse.  Python also resumes a
// session, which the server counts.
#include "net/testing/ScriptedTlsServer.h"

#include <mbedtls/x509_crt.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "net/testing/HttpScript.h"
#include "net/testing/TestCertificates.h"

namespace net::testing {
namespace {

// As long as status is -1, the command did not start or did not exit by itself.
struct TlsOutcome {
    int status = -1;
    std::string out;
};

// Captures standard output alone; a Python traceback goes to standard error and shows up here just
// as a non-zero status and missing lines.
TlsOutcome runTlsCommand(const std::string& command) {
    TlsOutcome outcome;
    FILE* pipe = ::popen(("timeout 30 " + command).c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// --resolve pins the name to the IPv4 loopback address while curl still checks the certificate
// against "localhost". The entry applies to one host and port, so it must carry the same port as
// the URL.
std::string curlTo(const ScriptedTlsServer& server, const std::string& options, const std::string& path) {
    const std::string port = std::to_string(server.port());
    return "curl -s " + options + " --resolve localhost:" + port + ":127.0.0.1 -w '|%{http_code}' " +
           server.url(path);
}

// Checks the certificates with mbedTLS alone, without a server, so a failure here points to the
// certificates and not to the handshake.
TEST(TestCertificatesTest, TheServerCertificatesChainToTheirOwnCaOnly) {
    const CertificateSet& set = testCertificates();
    struct Case {
        const std::string* leaf;
        const std::string* ca;
        const char* name;
        bool valid;
    };
    // Each leaf has one accepted row; the refused rows change either the name or the CA, so every
    // refusal has a single cause.
    const Case cases[] = {
        {&set.trustedServerCertificate, &set.caCertificate, "localhost", true},
        {&set.trustedServerCertificate, &set.caCertificate, "elsewhere.invalid", false},
        {&set.trustedServerCertificate, &set.untrustedCaCertificate, "localhost", false},
        {&set.untrustedServerCertificate, &set.untrustedCaCertificate, "localhost", true},
        {&set.untrustedServerCertificate, &set.caCertificate, "localhost", false},
        {&set.otherNameServerCertificate, &set.caCertificate, "elsewhere.invalid", true},
        {&set.otherNameServerCertificate, &set.caCertificate, "localhost", false},
    };
    for (const Case& c : cases) {
        mbedtls_x509_crt leaf;
        mbedtls_x509_crt ca;
        mbedtls_x509_crt_init(&leaf);
        mbedtls_x509_crt_init(&ca);
        // For PEM the length must include the terminating null, hence size() + 1; without it the
        // parser does not recognise the text as PEM.
        ASSERT_EQ(mbedtls_x509_crt_parse(&leaf, reinterpret_cast<const unsigned char*>(c.leaf->c_str()),
                                         c.leaf->size() + 1),
                  0);
        ASSERT_EQ(mbedtls_x509_crt_parse(&ca, reinterpret_cast<const unsigned char*>(c.ca->c_str()),
                                         c.ca->size() + 1),
                  0);
        std::uint32_t flags = 0;
        // ca is the whole trust list for this call. The result is 0 when both chain and name hold;
        // otherwise flags tells which check failed, so it is printed.
        const int result = mbedtls_x509_crt_verify(&leaf, &ca, nullptr, c.name, &flags, nullptr, nullptr);
        EXPECT_EQ(result == 0, c.valid) << c.name << " flags " << flags;
        mbedtls_x509_crt_free(&leaf);
        mbedtls_x509_crt_free(&ca);
    }
    // Two CAs of their own, and the key in the PEM form servers load.
    EXPECT_NE(set.caCertificate, set.untrustedCaCertificate);
    EXPECT_NE(set.serverKey.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
}

TEST(ScriptedTlsServerTest, CurlFetchesOverTheTrustedCertificateAndRefusesTheOthers) {
    ASSERT_TRUE(os::testing::programInstalled("curl"));
    os::testing::TempFolder folder("scripted-tls");
    const std::string ca = folder.hostOf("ca.pem");
    const std::string otherCa = folder.hostOf("other-ca.pem");
    ASSERT_TRUE(writeCaFile(ca));
    // true selects the CA that the default server's certificate does not chain to.
    ASSERT_TRUE(writeCaFile(otherCa, true));
    // 58890 bytes: 8 fixed characters in each of 5000 lines plus 18890 digits. A TLS record holds
    // at most 16384 bytes of data, so the body has to span several.
    std::string large;
    for (int i = 0; i < 5000; ++i) large += "record " + std::to_string(i) + "\n";

    ScriptedTlsServer trusted;
    trusted.on("/small", Reply::text(200, "over TLS"));
    trusted.on("/large", Reply::chunked(200, large, {20000, 7}, ";x", {{"X-End", "1"}}));
    trusted.on("/gzip", Reply::compressed(large, Coding::kGzip));
    TlsOutcome outcome = runTlsCommand(curlTo(trusted, "--cacert " + ca, "/small"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "over TLS|200");
    outcome = runTlsCommand(curlTo(trusted, "--cacert " + ca, "/large"));
    EXPECT_EQ(outcome.out, large + "|200");
    outcome = runTlsCommand(curlTo(trusted, "--compressed --cacert " + ca, "/gzip"));
    EXPECT_EQ(outcome.out, large + "|200");
    // The key exchanges a client may insist on.
    for (const char* suite : {"AES128-SHA", "AES256-SHA", "ECDHE-RSA-AES128-GCM-SHA256"}) {
        outcome = runTlsCommand(
            curlTo(trusted, "--tls-max 1.2 --ciphers " + std::string(suite) + " --cacert " + ca, "/small"));
        EXPECT_EQ(outcome.out, "over TLS|200") << suite;
    }
    // Three fetches and three suites, each by a new curl process, make 6. Read before the refused
    // fetches below, which could change the number.
    EXPECT_EQ(trusted.handshakes(), 6);
    // The system's store alone does not know the test CA.
    outcome = runTlsCommand(curlTo(trusted, "", "/small"));
    // 60 is curl's exit code for a server certificate it could not verify.
    EXPECT_EQ(outcome.status, 60);
    // Nor does the other CA.
    outcome = runTlsCommand(curlTo(trusted, "--cacert " + otherCa, "/small"));
    EXPECT_EQ(outcome.status, 60);

    ScriptedTlsServer untrusted(ServerIdentity::kUntrustedIssuer);
    untrusted.on("/small", Reply::text(200, "over TLS"));
    // The same server is refused with one CA file and accepted with the other, which leaves the
    // issuer as the sole reason for the refusal.
    EXPECT_EQ(runTlsCommand(curlTo(untrusted, "--cacert " + ca, "/small")).status, 60);
    EXPECT_EQ(runTlsCommand(curlTo(untrusted, "--cacert " + otherCa, "/small")).out, "over TLS|200");

    ScriptedTlsServer otherName(ServerIdentity::kOtherName);
    otherName.on("/small", Reply::text(200, "over TLS"));
    EXPECT_EQ(runTlsCommand(curlTo(otherName, "--cacert " + ca, "/small")).status, 60);
    // A client that rejects the name may do so before or after the server considers the handshake
    // complete, so the sum is checked and not which counter moved.
    EXPECT_EQ(otherName.handshakes() + otherName.failedHandshakes(), 1);
    // However the handshake was counted, no HTTP request may have followed it.
    EXPECT_TRUE(otherName.requests().empty());
}

TEST(ScriptedTlsServerTest, PythonVerifiesKeepsTheConnectionAndResumesTheSession) {
    ASSERT_TRUE(os::testing::programInstalled("python3"));
    os::testing::TempFolder folder("scripted-tls-python");
    const std::string ca = folder.hostOf("ca.pem");
    ASSERT_TRUE(writeCaFile(ca));
    ScriptedTlsServer server;
    server.on("/a", Reply::text(200, "first"));
    // The interim 100 must be skipped by http.client, which then prints the 200.
    server.on("/b", Reply::text(200, "second").after(100));
    server.on("/short", Reply::truncated("0123456789", 3));
    ScriptedTlsServer untrusted(ServerIdentity::kUntrustedIssuer);
    const std::string script = folder.hostOf("client.py");
    std::ofstream(script) << R"(import http.client, socket, ssl, sys
port, other, cafile = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
context = ssl.create_default_context(cafile=cafile)
c = http.client.HTTPSConnection('localhost', port, context=context, timeout=10)
for path in ('/a', '/b'):
    c.request('GET', path)
    r = c.getresponse()
    print(path, r.status, r.read().decode())
session = c.sock.session
c.close()
raw = socket.create_connection(('127.0.0.1', port), timeout=10)
s = context.wrap_socket(raw, server_hostname='localhost', session=session)
print('resumed', s.session_reused)
s.sendall(b'GET /short HTTP/1.1\r\nHost: localhost\r\n\r\n')
data = b''
while True:
    try:
        chunk = s.recv(4096)
    except ssl.SSLError as e:
        break
    if not chunk:
        break
    data += chunk
print('short', data.split(b'\r\n\r\n', 1)[1].decode())
s.close()
try:
    c = http.client.HTTPSConnection('127.0.0.1', other, context=context, timeout=10)
    c.request('GET', '/a')
    print('untrusted answered')
except ssl.SSLCertVerificationError as e:
    print('untrusted refused:', e.verify_message)
)";
    // The order of the arguments is fixed by the script's sys.argv line: port, other port, CA
    // file.
    const TlsOutcome outcome = runTlsCommand("python3 " + script + " " + std::to_string(server.port()) + " " +
                                             std::to_string(untrusted.port()) + " " + ca);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "/a 200 first\n"
              "/b 200 second\n"
              "resumed True\n"
              "short 012\n"
              "untrusted refused: unable to get local issuer certificate\n");
    // One handshake served both /a and /b, the other was the resumed one; a resumed handshake
    // counts in both numbers.
    EXPECT_EQ(server.handshakes(), 2);
    EXPECT_EQ(server.resumedHandshakes(), 1);
    EXPECT_EQ(server.acceptedConnections(), 2);
    // Python stops at the certificate, so no handshake with this server completes.
    EXPECT_EQ(untrusted.handshakes(), 0);
}

}  // namespace
}  // namespace net::testing
