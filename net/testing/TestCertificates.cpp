/*
 * Makes two self-signed CAs and three server certificates in memory, so that tests can show
 * clients a good chain, a foreign issuer or a wrong name. makeSet() seeds one generator, draws
 * three RSA keys from it and has certificate() sign each certificate; testCertificates() runs this
 * once and keeps the result for the life of the process. The keys are new in every process, so a
 * CA file fits only servers of the process that wrote it. A failing mbedTLS call ends in a
 * std::runtime_error.
 */
#include "net/testing/TestCertificates.h"

#include <mbedtls/bignum.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/oid.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>
#include <mbedtls/x509_crt.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace net::testing {

namespace {

// Owns the seeded generator that key generation and signing draw from. It cannot be copied because
// drbg_ keeps a pointer to its own entropy_.
class Random {
public:
    Random() {
        mbedtls_entropy_init(&entropy_);
        mbedtls_ctr_drbg_init(&drbg_);
        static const unsigned char kPersonal[] = "orvalis test certificates";
        // The length leaves out the literal's terminating null. This text merely sets the
        // generator apart from others; the randomness comes from the entropy source.
        check(mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_, kPersonal, sizeof kPersonal - 1),
              "seeding the generator");
    }
    ~Random() {
        // Freed in reverse order, since the generator refers to the entropy context.
        mbedtls_ctr_drbg_free(&drbg_);
        mbedtls_entropy_free(&entropy_);
    }
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    mbedtls_ctr_drbg_context* drbg() { return &drbg_; }

    // Fits the mbedTLS calls used here, which return 0 on success and another value on failure;
    // what names the step in the message.
    static void check(int result, const char* what) {
        if (result != 0) throw std::runtime_error(std::string("test certificates: ") + what + " failed");
    }

private:
    mbedtls_entropy_context entropy_;
    mbedtls_ctr_drbg_context drbg_;
};

class Key {
public:
    explicit Key(Random& random) {
        mbedtls_pk_init(&pk_);
        // Setup comes first: it allocates the RSA context that mbedtls_pk_rsa then reaches and the
        // generation fills.
        Random::check(mbedtls_pk_setup(&pk_, mbedtls_pk_info_from_type(MBEDTLS_PK_RSA)), "key setup");
        Random::check(mbedtls_rsa_gen_key(mbedtls_pk_rsa(pk_), mbedtls_ctr_drbg_random, random.drbg(), 2048,
                                          65537),
                      "RSA key generation");
    }
    ~Key() { mbedtls_pk_free(&pk_); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    mbedtls_pk_context* pk() { return &pk_; }

    std::string pem() {
        // The PEM is written with a terminating null, so the string built from the buffer ends
        // there and not at 16000 bytes. A buffer too small would make the call fail and throw.
        std::vector<unsigned char> buffer(16000);
        Random::check(mbedtls_pk_write_key_pem(&pk_, buffer.data(), buffer.size()), "writing the key");
        return std::string(reinterpret_cast<const char*>(buffer.data()));
    }

private:
    mbedtls_pk_context pk_;
};

// The DER of a subjectAltName value: dNSName entries, then 127.0.0.1 when
// asked.
std::string altNames(const std::string& dnsName, bool loopbackAddress) {
    // For "localhost" with the address: tag 82, length 9 and the name make 11 bytes, the address
    // entry adds 6, and the outer header is 30 with length 17, 19 bytes in all. Lengths are
    // written as a single byte, which DER allows up to 127, so the entries together must not
    // exceed that.
    std::string names;
    names += '\x82';
    names += static_cast<char>(dnsName.size());
    names += dnsName;
    // The explicit length 6 is needed because the address contains zero bytes, at which a plain
    // literal would end.
    if (loopbackAddress) names += std::string("\x87\x04\x7f\x00\x00\x01", 6);
    std::string der;
    der += '\x30';
    der += static_cast<char>(names.size());
    return der + names;
}

// One certificate.  subject signs itself when issuer is null.
std::string certificate(Random& random, Key& subjectKey, const char* subjectName, Key* issuerKey,
                        const char* issuerName, bool authority, const std::string& dnsName, bool loopback,
                        int serial) {
    mbedtls_x509write_cert crt;
    mbedtls_x509write_crt_init(&crt);
    mbedtls_mpi number;
    mbedtls_mpi_init(&number);
    std::string pem;
    // The mbedTLS structures have no destructors, so both ways out must free them: the handler
    // before it rethrows, and the normal path below.
    try {
        // issuerKey and issuerName go together: both null for a CA that signs itself, both given
        // for a server certificate.
        Key& signer = issuerKey != nullptr ? *issuerKey : subjectKey;
        mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
        mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);
        // crt keeps pointers to the keys, which therefore have to outlive it. Both must be set
        // before the key identifiers below, which are computed from them.
        mbedtls_x509write_crt_set_subject_key(&crt, subjectKey.pk());
        mbedtls_x509write_crt_set_issuer_key(&crt, signer.pk());
        Random::check(mbedtls_x509write_crt_set_subject_name(&crt, subjectName), "subject name");
        Random::check(mbedtls_x509write_crt_set_issuer_name(&crt,
                                                            issuerName != nullptr ? issuerName : subjectName),
                      "issuer name");
        Random::check(mbedtls_mpi_lset(&number, serial), "serial");
        Random::check(mbedtls_x509write_crt_set_serial(&crt, &number), "serial");
        Random::check(mbedtls_x509write_crt_set_validity(&crt, "20200101000000", "20491231235959"),
                      "validity");
        // -1 sets no limit on the length of the chain below a CA.
        Random::check(mbedtls_x509write_crt_set_basic_constraints(&crt, authority ? 1 : 0, -1),
                      "constraints");
        Random::check(mbedtls_x509write_crt_set_subject_key_identifier(&crt), "subject key id");
        Random::check(mbedtls_x509write_crt_set_authority_key_identifier(&crt), "authority key id");
        // A CA may sign certificates and revocation lists and gets no alternative names, so
        // dnsName and loopback have no effect for it.
        if (authority) {
            Random::check(mbedtls_x509write_crt_set_key_usage(&crt, MBEDTLS_X509_KU_KEY_CERT_SIGN |
                                                                        MBEDTLS_X509_KU_CRL_SIGN),
                          "key usage");
        } else {
            // Signatures serve the ECDHE suites, key encipherment those where the client encrypts
            // a secret with the RSA key; a server limited to one usage would not suit both.
            Random::check(mbedtls_x509write_crt_set_key_usage(&crt, MBEDTLS_X509_KU_DIGITAL_SIGNATURE |
                                                                        MBEDTLS_X509_KU_KEY_ENCIPHERMENT),
                          "key usage");
            const std::string names = altNames(dnsName, loopback);
            Random::check(mbedtls_x509write_crt_set_extension(
                              &crt, MBEDTLS_OID_SUBJECT_ALT_NAME,
                              MBEDTLS_OID_SIZE(MBEDTLS_OID_SUBJECT_ALT_NAME), 0,
                              reinterpret_cast<const unsigned char*>(names.data()), names.size()),
                          "alternative names");
        }
        std::vector<unsigned char> buffer(8000);
        Random::check(mbedtls_x509write_crt_pem(&crt, buffer.data(), buffer.size(), mbedtls_ctr_drbg_random,
                                                random.drbg()),
                      "writing the certificate");
        pem = reinterpret_cast<const char*>(buffer.data());
    } catch (...) {
        mbedtls_mpi_free(&number);
        mbedtls_x509write_crt_free(&crt);
        throw;
    }
    mbedtls_mpi_free(&number);
    mbedtls_x509write_crt_free(&crt);
    return pem;
}

// The three server certificates share serverKey, so a server can change identity by changing its
// certificate alone. The issuer name passed for each is the same constant as its CA's subject,
// because clients look for the issuer by that name.
CertificateSet makeSet() {
    Random random;
    Key caKey(random);
    Key untrustedKey(random);
    Key serverKey(random);
    const char* const kCa = "CN=Orvalis Test CA,O=Orvalis Tests";
    const char* const kUntrusted = "CN=Orvalis Untrusted CA,O=Orvalis Tests";
    const char* const kServer = "CN=localhost,O=Orvalis Tests";
    CertificateSet set;
    set.caCertificate = certificate(random, caKey, kCa, nullptr, nullptr, true, "", false, 1);
    set.untrustedCaCertificate =
        certificate(random, untrustedKey, kUntrusted, nullptr, nullptr, true, "", false, 2);
    set.serverKey = serverKey.pem();
    set.trustedServerCertificate =
        certificate(random, serverKey, kServer, &caKey, kCa, false, "localhost", true, 3);
    set.untrustedServerCertificate =
        certificate(random, serverKey, kServer, &untrustedKey, kUntrusted, false, "localhost", true, 4);
    set.otherNameServerCertificate = certificate(random, serverKey, "CN=elsewhere.invalid,O=Orvalis Tests",
                                                 &caKey, kCa, false, "elsewhere.invalid", false, 5);
    return set;
}

}  // namespace

// Returns a reference into this set, valid as long as the set is. The trusted certificate is also
// the answer for a value outside the enumeration.
const std::string& CertificateSet::serverCertificate(ServerIdentity identity) const {
    switch (identity) {
    case ServerIdentity::kUntrustedIssuer:
        return untrustedServerCertificate;
    case ServerIdentity::kOtherName:
        return otherNameServerCertificate;
    case ServerIdentity::kTrusted:
        break;
    }
    return trustedServerCertificate;
}

const CertificateSet& testCertificates() {
    // Built on the first call, and just once even when threads race for it. If makeSet() throws,
    // nothing is kept and the next call tries again.
    static const CertificateSet set = makeSet();
    return set;
}

bool writeCaFile(const std::string& path, bool untrusted) {
    const CertificateSet& set = testCertificates();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << (untrusted ? set.untrustedCaCertificate : set.caCertificate);
    // Closed before the result is read, so that an error in the final flush counts too. A file
    // that could not be opened also gives false.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace net::testing
