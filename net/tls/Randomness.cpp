#include "net/tls/Randomness.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>

#include <mutex>

namespace net {

namespace {

class Generator {
public:
    Generator() {
        mbedtls_entropy_init(&entropy_);
        mbedtls_ctr_drbg_init(&drbg_);
        static const unsigned char kPersonalisation[] = "orvalis random bytes";
        seeded_ = mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_, kPersonalisation,
                                        sizeof kPersonalisation - 1) == 0;
    }
    ~Generator() {
        mbedtls_ctr_drbg_free(&drbg_);
        mbedtls_entropy_free(&entropy_);
    }
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    bool fill(std::uint8_t* data, std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!seeded_) return false;
        // One request may not exceed the generator's own limit.
        while (size > 0) {
            const std::size_t part =
                size < MBEDTLS_CTR_DRBG_MAX_REQUEST ? size : MBEDTLS_CTR_DRBG_MAX_REQUEST;
            if (mbedtls_ctr_drbg_random(&drbg_, data, part) != 0) return false;
            data += part;
            size -= part;
        }
        return true;
    }

private:
    std::mutex mutex_;
    mbedtls_entropy_context entropy_;
    mbedtls_ctr_drbg_context drbg_;
    bool seeded_ = false;
};

Generator& generator() {
    static Generator instance;
    return instance;
}

}  // namespace

bool randomBytes(std::uint8_t* data, std::size_t size) { return generator().fill(data, size); }

int tlsRandom(void* /*unused*/, unsigned char* output, std::size_t length) {
    return generator().fill(output, length) ? 0 : MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED;
}

}  // namespace net
