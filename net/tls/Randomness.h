// Random bytes for keys and identifiers: one CTR-DRBG for the process,
// seeded from the system's entropy source on first use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

// Fills size bytes at data; false (data then undefined) when the generator
// could not be seeded or reseeded.  Safe from any thread.
bool randomBytes(std::uint8_t* data, std::size_t size);

}  // namespace net
