// Random bytes for keys and identifiers: one CTR-DRBG for the process,
// seeded from the system's entropy source on first use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

// Fills size bytes at data; false (data then undefined) when the generator
// could not be seeded or reseeded.  Safe from any thread.
bool randomBytes(std::uint8_t* data, std::size_t size);

// The same generator in the form the TLS library takes as its random
// source (the first argument is unused): 0, or the library's entropy
// failure code when the generator could not deliver.
int tlsRandom(void* unused, unsigned char* output, std::size_t length);

}  // namespace net
