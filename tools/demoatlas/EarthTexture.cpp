#include "tools/demoatlas/EarthTexture.h"

#include <cmath>
#include <numbers>

namespace map::demo {

namespace {

std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// A value in [0, 1) for a lattice point.
double lattice(std::uint32_t seed, std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::uint32_t h =
        mix(seed * 0x9E3779B9u ^ static_cast<std::uint32_t>(x) * 0x85EBCA6Bu ^
            static_cast<std::uint32_t>(y) * 0xC2B2AE35u ^ static_cast<std::uint32_t>(z) * 0x27D4EB2Fu);
    return (h >> 8) / 16777216.0;
}

double smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise in three dimensions, smoothly between the lattice points.
// Neighbouring texels mostly fall in one lattice cell at every octave, so
// the cell's corners are kept and only hashed again when a point leaves it.
class ValueNoise {
public:
    explicit ValueNoise(std::uint32_t seed) : seed_(seed) {}

    double operator()(double x, double y, double z) {
        const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
        const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy),
                   iz = static_cast<std::int32_t>(fz);
        if (!valid_ || ix != ix_ || iy != iy_ || iz != iz_) {
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    for (int c = 0; c < 2; ++c) corners_[a][b][c] = lattice(seed_, ix + a, iy + b, iz + c);
            ix_ = ix, iy_ = iy, iz_ = iz;
            valid_ = true;
        }
        const double tx = smooth(x - fx), ty = smooth(y - fy), tz = smooth(z - fz);
        const auto lerp = [](double p, double q, double t) { return p + (q - p) * t; };
        const double x00 = lerp(corners_[0][0][0], corners_[1][0][0], tx);
        const double x10 = lerp(corners_[0][1][0], corners_[1][1][0], tx);
        const double x01 = lerp(corners_[0][0][1], corners_[1][0][1], tx);
        const double x11 = lerp(corners_[0][1][1], corners_[1][1][1], tx);
        return lerp(lerp(x00, x10, ty), lerp(x01, x11, ty), tz);
    }

private:
    std::uint32_t seed_;
    bool valid_ = false;
    std::int32_t ix_ = 0, iy_ = 0, iz_ = 0;
    double corners_[2][2][2] = {};
};

// Octaves of the noise over the unit sphere: continents at the coarsest,
// coasts at the finest.
class Elevation {
public:
    explicit Elevation(std::uint32_t seed)
        : octaves_{ValueNoise(seed), ValueNoise(seed + 1), ValueNoise(seed + 2), ValueNoise(seed + 3),
                   ValueNoise(seed + 4)} {}

    double operator()(double x, double y, double z) {
        double sum = 0, amplitude = 1, total = 0, frequency = 1.1;
        for (ValueNoise& noise : octaves_) {
            sum += amplitude * noise(x * frequency + 17.0, y * frequency + 31.0, z * frequency + 7.0);
            total += amplitude;
            amplitude *= 0.5;
            frequency *= 2.1;
        }
        return sum / total;
    }

private:
    ValueNoise octaves_[5];
};

bool nearMultiple(double degrees, double step, double within) {
    const double r = std::fmod(std::fabs(degrees), step);
    return r < within || step - r < within;
}

// Where a texel of the cube map points on the earth, in degrees.
struct TexelPlace {
    double latitude = 0;
    double longitude = 0;
};

TexelPlace texelPlace(std::int32_t u, std::int32_t v, std::int32_t face) {
    // The inverse of the globe's face addressing: per face, two texel
    // offsets from the face's middle in units of half a face, the third
    // component the face's own axis (x east at longitude 90, y north, z at
    // longitude 0).
    const double f = face;
    const double h = f / 2;
    const double cu = u + 0.5, cv = v + 0.5;
    double x = 0, y = 0, z = 0;
    if (v >= face) {
        const double sy = 1.5 * f - cv;
        if (u < face) {
            x = -1, y = sy / h, z = (cu - 0.5 * f) / h;
        } else if (u < 2 * face) {
            x = (cu - 1.5 * f) / h, y = sy / h, z = 1;
        } else {
            x = 1, y = sy / h, z = (2.5 * f - cu) / h;
        }
    } else if (u < face) {
        x = (cu - 0.5 * f) / h, y = -1, z = (0.5 * f - cv) / h;
    } else if (u < 2 * face) {
        x = (cu - 1.5 * f) / h, y = 1, z = (cv - 0.5 * f) / h;
    } else {
        x = (2.5 * f - cu) / h, y = (0.5 * f - cv) / h, z = -1;
    }
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    return {std::atan2(y, std::hypot(x, z)) * kDegrees, std::atan2(x, z) * kDegrees};
}

}  // namespace

map::writer::TextureImage earthTexture(std::uint32_t seed) {
    constexpr std::int32_t face = kEarthTextureHeight / 2;
    map::writer::TextureImage image;
    image.width = 3 * face;
    image.height = 2 * face;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    // Lines a degree wide: a globe shows them whole at any size.
    const double lineHalfWidth = 0.5;
    constexpr double kRadians = std::numbers::pi / 180.0;
    Elevation elevation(seed);
    for (std::int32_t v = 0; v < image.height; ++v) {
        for (std::int32_t u = 0; u < image.width; ++u) {
            const TexelPlace p = texelPlace(u, v, face);
            std::uint32_t colour;
            // Meridians as wide on the ground as the parallels, up to the ice.
            const double c = std::cos(p.latitude * kRadians);
            if (nearMultiple(p.latitude, kGraticuleDegrees, lineHalfWidth) ||
                (std::fabs(p.latitude) < 78 &&
                 nearMultiple(p.longitude, kGraticuleDegrees, lineHalfWidth / c))) {
                colour = kGraticule;
            } else if (std::fabs(p.latitude) > 78) {
                colour = kIce;
            } else {
                const double e =
                    elevation(c * std::sin(p.longitude * kRadians), std::sin(p.latitude * kRadians),
                              c * std::cos(p.longitude * kRadians));
                if (e < 0.47)
                    colour = kDeepSea;
                else if (e < 0.52)
                    colour = kShallowSea;
                else if (e < 0.6)
                    colour = kLowland;
                else
                    colour = kHighland;
            }
            image.pixels[static_cast<std::size_t>(v) * static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(u)] = colour;
        }
    }
    return image;
}

std::vector<std::uint8_t> writeEarthTexture(std::uint32_t seed) {
    return map::writer::writeRasterTextureMap(map::writer::rasterTextureHeader(),
                                              map::writer::writeBitmap(earthTexture(seed),
                                                                       map::writer::BitmapDepth::Bits24));
}

}  // namespace map::demo
