#include "graphics/codecs/jpeg/JpegIdct.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define JPEG_HAVE_AVX2_PATH 1
#endif

namespace graphics {

// The column passes multiply eight 32-bit lanes at once: where the processor
// has AVX2 a second copy of the transforms uses it (the same integer
// arithmetic, so the same samples), chosen once when the program loads.
// Not under the thread sanitizer: it instruments the chooser, which the loader
// runs before the sanitizer's run time is set up, and the program dies there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define JPEG_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define JPEG_VECTOR_CLONES
#endif

namespace JpegIdct {

namespace {

// Hostile coefficients can overflow the 32-bit sums; unsigned arithmetic
// wraps exactly as the 32-bit signed form does on every target, without
// undefined behaviour.  Shifts are done on the signed value (arithmetic).
using U = std::uint32_t;

inline std::int32_t asr(U v, int s) { return static_cast<std::int32_t>(v) >> s; }

inline std::uint8_t clampSample(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The 13-bit LLM transform of eight inputs.
struct Transform {
    U y[8];
    Transform(U x0, U x1, U x2, U x3, U x4, U x5, U x6, U x7) {
        U z1 = (x2 + x6) * 4433u;
        const U t2 = z1 - x6 * 15137u;
        const U t3 = z1 + x2 * 6270u;
        const U t0 = (x0 + x4) << 13;
        const U t1 = (x0 - x4) << 13;
        const U e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;

        U o0 = x7, o1 = x5, o2 = x3, o3 = x1;
        z1 = o0 + o3;
        U z2 = o1 + o2;
        U z3 = o0 + o2;
        U z4 = o1 + o3;
        const U z5 = (z3 + z4) * 9633u;
        o0 *= 2446u;
        o1 *= 16819u;
        o2 *= 25172u;
        o3 *= 12299u;
        z1 *= static_cast<U>(-7373);
        z2 *= static_cast<U>(-20995);
        z3 = z3 * static_cast<U>(-16069) + z5;
        z4 = z4 * static_cast<U>(-3196) + z5;
        o0 += z1 + z3;
        o1 += z2 + z4;
        o2 += z2 + z3;
        o3 += z1 + z4;

        y[0] = e10 + o3;
        y[7] = e10 - o3;
        y[1] = e11 + o2;
        y[6] = e11 - o2;
        y[2] = e12 + o1;
        y[5] = e12 - o1;
        y[3] = e13 + o0;
        y[4] = e13 - o0;
    }
};

// For every count: the leading columns of each row, and the leading rows,
// that hold a zig-zag position below the count.
struct Windows {
    std::uint8_t columns[65][8];
    std::uint8_t rows[65];
};

constexpr Windows makeWindows() {
    Windows w{};
    for (int count = 0; count <= 64; ++count) {
        const int limit = count < 1 ? 1 : count;
        for (int r = 0; r < 8; ++r) w.columns[count][r] = 0;
        w.rows[count] = 0;
        for (int k = 0; k < limit; ++k) {
            const int natural = kZag[k];
            const int r = natural >> 3, c = natural & 7;
            if (c + 1 > w.columns[count][r]) w.columns[count][r] = static_cast<std::uint8_t>(c + 1);
            if (r + 1 > w.rows[count]) w.rows[count] = static_cast<std::uint8_t>(r + 1);
        }
    }
    return w;
}

constexpr Windows kWindows = makeWindows();

// The row pass of a row whose columns from N on are zero.  Every reduced
// form is the full transform with the zero inputs folded away, so all of
// them give the same values.
template <int N>
inline void rowPass(const std::int16_t* in, std::int32_t* out) {
    if constexpr (N == 0) {
        for (int i = 0; i < 8; ++i) out[i] = 0;
    } else if constexpr (N == 1) {
        const std::int32_t v = static_cast<std::int32_t>(static_cast<U>(in[0]) << 2);
        for (int i = 0; i < 8; ++i) out[i] = v;
    } else {
        const auto at = [in](int i) -> U {
            return i < N ? static_cast<U>(static_cast<std::int32_t>(in[i])) : 0u;
        };
        const Transform t(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
        for (int i = 0; i < 8; ++i) out[i] = asr(t.y[i] + 1024u, 11);
    }
}

inline void rowPass(const std::int16_t* in, std::int32_t* out, int n) {
    switch (n) {
    case 0:
        rowPass<0>(in, out);
        break;
    case 1:
        rowPass<1>(in, out);
        break;
    case 2:
        rowPass<2>(in, out);
        break;
    case 3:
        rowPass<3>(in, out);
        break;
    case 4:
        rowPass<4>(in, out);
        break;
    case 5:
        rowPass<5>(in, out);
        break;
    case 6:
        rowPass<6>(in, out);
        break;
    case 7:
        rowPass<7>(in, out);
        break;
    default:
        rowPass<8>(in, out);
        break;
    }
}

// The column pass when workspace rows from M on are zero.  The eight
// columns go through each step together, which compilers turn into vector
// code.
template <int M>
inline void columnPass(const std::int32_t* ws, std::uint8_t* samples) {
    const auto row = [ws](int r, int c) -> U { return r < M ? static_cast<U>(ws[r * 8 + c]) : 0u; };
    U y[8][8];
    for (int c = 0; c < 8; ++c) {
        const U x0 = row(0, c), x1 = row(1, c), x2 = row(2, c), x3 = row(3, c);
        const U x4 = row(4, c), x5 = row(5, c), x6 = row(6, c), x7 = row(7, c);
        const Transform t(x0, x1, x2, x3, x4, x5, x6, x7);
        for (int k = 0; k < 8; ++k) y[k][c] = t.y[k];
    }
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const std::int32_t v = asr(y[r][c] + 33685504u, 18);
            samples[r * 8 + c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
}

// Both passes of a block whose rows from M on are zero; columns[r] is the
// number of leading columns of row r that can be non-zero.
template <int M>
inline void transformRows(const std::int16_t* coefficients, std::uint8_t* samples, const int* columns) {
    std::int32_t ws[M * 8];
    for (int r = 0; r < M; ++r) rowPass(coefficients + r * 8, ws + r * 8, columns[r]);
    columnPass<M>(ws, samples);
}

inline void transformRows(const std::int16_t* coefficients, std::uint8_t* samples, int m,
                          const int* columns) {
    switch (m) {
    case 1:
        transformRows<1>(coefficients, samples, columns);
        break;
    case 2:
        transformRows<2>(coefficients, samples, columns);
        break;
    case 3:
        transformRows<3>(coefficients, samples, columns);
        break;
    case 4:
        transformRows<4>(coefficients, samples, columns);
        break;
    case 5:
        transformRows<5>(coefficients, samples, columns);
        break;
    case 6:
        transformRows<6>(coefficients, samples, columns);
        break;
    case 7:
        transformRows<7>(coefficients, samples, columns);
        break;
    default:
        transformRows<8>(coefficients, samples, columns);
        break;
    }
}

inline void fillDc(std::int16_t c0, std::uint8_t* samples) {
    const std::uint8_t v = clampSample(((c0 + 4) >> 3) + 128);
    std::memset(samples, v, 64);
}

#if JPEG_HAVE_AVX2_PATH

// Both passes with eight 32-bit lanes: the first pass takes the block's rows
// as lanes, the second its columns, with a transpose before each, so every
// block costs the same few vector steps whatever its zeros.  The arithmetic
// is the scalar one step for step (low 32 bits of each product, arithmetic
// shifts), so the samples are the same bit for bit, hostile blocks included.
#define JPEG_AVX2 __attribute__((target("avx2")))

struct Vec8 {
    __m256i v[8];
};

JPEG_AVX2 inline void transpose8(Vec8& m) {
    const __m256i t0 = _mm256_unpacklo_epi32(m.v[0], m.v[1]), t1 = _mm256_unpackhi_epi32(m.v[0], m.v[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(m.v[2], m.v[3]), t3 = _mm256_unpackhi_epi32(m.v[2], m.v[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(m.v[4], m.v[5]), t5 = _mm256_unpackhi_epi32(m.v[4], m.v[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(m.v[6], m.v[7]), t7 = _mm256_unpackhi_epi32(m.v[6], m.v[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    m.v[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    m.v[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    m.v[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    m.v[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    m.v[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    m.v[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    m.v[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    m.v[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

JPEG_AVX2 inline __m256i k(std::int32_t c) { return _mm256_set1_epi32(c); }
JPEG_AVX2 inline __m256i mul(__m256i a, __m256i b) { return _mm256_mullo_epi32(a, b); }
JPEG_AVX2 inline __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
JPEG_AVX2 inline __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }

// Transform of eight lanes at once: x.v[i] is input i, y.v[i] output i.
JPEG_AVX2 inline void transformLanes(const Vec8& x, Vec8& y) {
    __m256i z1 = mul(add(x.v[2], x.v[6]), k(4433));
    const __m256i t2 = sub(z1, mul(x.v[6], k(15137)));
    const __m256i t3 = add(z1, mul(x.v[2], k(6270)));
    const __m256i t0 = _mm256_slli_epi32(add(x.v[0], x.v[4]), 13);
    const __m256i t1 = _mm256_slli_epi32(sub(x.v[0], x.v[4]), 13);
    const __m256i e10 = add(t0, t3), e13 = sub(t0, t3), e11 = add(t1, t2), e12 = sub(t1, t2);

    __m256i o0 = x.v[7], o1 = x.v[5], o2 = x.v[3], o3 = x.v[1];
    z1 = add(o0, o3);
    __m256i z2 = add(o1, o2);
    __m256i z3 = add(o0, o2);
    __m256i z4 = add(o1, o3);
    const __m256i z5 = mul(add(z3, z4), k(9633));
    o0 = mul(o0, k(2446));
    o1 = mul(o1, k(16819));
    o2 = mul(o2, k(25172));
    o3 = mul(o3, k(12299));
    z1 = mul(z1, k(-7373));
    z2 = mul(z2, k(-20995));
    z3 = add(mul(z3, k(-16069)), z5);
    z4 = add(mul(z4, k(-3196)), z5);
    o0 = add(o0, add(z1, z3));
    o1 = add(o1, add(z2, z4));
    o2 = add(o2, add(z2, z3));
    o3 = add(o3, add(z1, z4));

    y.v[0] = add(e10, o3);
    y.v[7] = sub(e10, o3);
    y.v[1] = add(e11, o2);
    y.v[6] = sub(e11, o2);
    y.v[2] = add(e12, o1);
    y.v[5] = sub(e12, o1);
    y.v[3] = add(e13, o0);
    y.v[4] = sub(e13, o0);
}

JPEG_AVX2 __attribute__((always_inline)) inline void idctRowsAvx2(Vec8& m, std::uint8_t* samples);

// kCorner: only the top-left 4x4 coefficients are read, the rest are zero.
template <bool kCorner>
JPEG_AVX2 void idctAvx2(const std::int16_t* coefficients, std::uint8_t* samples) {
    Vec8 m;
    for (int r = 0; r < 8; ++r) {
        if constexpr (kCorner) {
            m.v[r] = r < 4 ? _mm256_cvtepi16_epi32(
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coefficients + r * 8)))
                           : _mm256_setzero_si256();
        } else {
            m.v[r] = _mm256_cvtepi16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + r * 8)));
        }
    }
    idctRowsAvx2(m, samples);
}

// Both passes of a block given as its eight rows of coefficients.
JPEG_AVX2 __attribute__((always_inline)) inline void idctRowsAvx2(Vec8& m, std::uint8_t* samples) {
    // Lanes are rows: input i is column i.
    transpose8(m);
    Vec8 y;
    transformLanes(m, y);
    const __m256i round1 = _mm256_set1_epi32(1024);
    for (int i = 0; i < 8; ++i) y.v[i] = _mm256_srai_epi32(_mm256_add_epi32(y.v[i], round1), 11);
    // y.v[i] holds column i of the workspace: lanes become columns.
    transpose8(y);
    transformLanes(y, m);
    const __m256i round2 = _mm256_set1_epi32(33685504);
    for (int i = 0; i < 8; ++i) m.v[i] = _mm256_srai_epi32(_mm256_add_epi32(m.v[i], round2), 18);
    // The shifted values fit 16 bits; the unsigned pack clamps to 0-255.
    // Packing works within 128-bit halves: the permute puts the rows'
    // halves back together.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int half = 0; half < 2; ++half) {
        const __m256i* v = m.v + half * 4;
        const __m256i p01 = _mm256_packs_epi32(v[0], v[1]);
        const __m256i p23 = _mm256_packs_epi32(v[2], v[3]);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + half * 32), bytes);
    }
}

JPEG_AVX2 inline __m256i d10Lanes(__m256i t) { return _mm256_srai_epi32(add(t, k(512)), 10); }

JPEG_AVX2 inline __m256i combine(const __m256i* x, std::int32_t a, std::int32_t b, std::int32_t c,
                                 std::int32_t d) {
    return d10Lanes(add(add(mul(x[1], k(a)), mul(x[3], k(b))), add(mul(x[5], k(c)), mul(x[7], k(d)))));
}

// The E and F operators of the upsampling on eight lanes of inputs x[0-7].
JPEG_AVX2 inline void operatorsLanes(const __m256i* x, __m256i* e, __m256i* f) {
    e[0] = x[0];
    e[1] = combine(x, 426, 810, -360, 284);
    e[2] = x[4];
    e[3] = combine(x, 23, -99, 502, 887);
    f[0] = combine(x, 928, -325, 218, -184);
    f[1] = x[2];
    f[2] = combine(x, -75, 526, 787, -383);
    f[3] = x[6];
}

// Lanes 0-3 wrapped to 16 bits, lanes 4-7 zero.
JPEG_AVX2 inline __m256i narrow(__m256i v, __m256i zero) {
    return _mm256_blend_epi32(_mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16), zero, 0xF0);
}

// The upsampling's steps on eight lanes: the horizontal step with the rows
// as lanes, then, after a transpose, the vertical step with the four
// columns of E in lanes 0-3 and those of F in lanes 4-7, so that one pass of
// the operators gives p and r in one register and q and s in the other.
JPEG_AVX2 void upsampleAvx2(const std::int16_t* coefficients, std::uint8_t* samples[4]) {
    Vec8 m;
    for (int r = 0; r < 8; ++r)
        m.v[r] =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + r * 8)));
    transpose8(m);
    Vec8 ef;
    operatorsLanes(m.v, ef.v, ef.v + 4);
    transpose8(ef);
    __m256i p[4], q[4];
    operatorsLanes(ef.v, p, q);
    const __m256i zero = _mm256_setzero_si256();
    // The corners are 16-bit coefficients: wrapped as the scalar form's
    // stores wrap them; lanes 4-7 of each row are the corner's zeros.
    Vec8 corners[4];
    for (int v = 0; v < 4; ++v) {
        const __m256i sum = add(p[v], q[v]), difference = sub(p[v], q[v]);
        const __m256i sumHigh = _mm256_permute2x128_si256(sum, sum, 0x01);
        const __m256i differenceHigh = _mm256_permute2x128_si256(difference, difference, 0x01);
        corners[0].v[v] = narrow(add(sum, sumHigh), zero);
        corners[1].v[v] = narrow(sub(sum, sumHigh), zero);
        corners[2].v[v] = narrow(add(difference, differenceHigh), zero);
        corners[3].v[v] = narrow(sub(difference, differenceHigh), zero);
    }
    for (int i = 0; i < 4; ++i) {
        Vec8& c = corners[i];
        for (int v = 4; v < 8; ++v) c.v[v] = zero;
        // A corner with only its DC coefficient is one level.
        const __m256i rest = _mm256_or_si256(_mm256_or_si256(c.v[1], c.v[2]),
                                             _mm256_or_si256(c.v[3], _mm256_blend_epi32(c.v[0], zero, 0x01)));
        if (_mm256_testz_si256(rest, rest)) {
            fillDc(static_cast<std::int16_t>(_mm256_cvtsi256_si32(c.v[0])), samples[i]);
        } else {
            idctRowsAvx2(c, samples[i]);
        }
    }
}

// Static initialisers may run before the processor model is known: ask for
// it first.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);

#endif

}  // namespace

void idctScalar(const std::int16_t* coefficients, std::uint8_t* samples, std::int32_t count) {
    if (count <= 1) {
        fillDc(coefficients[0], samples);
        return;
    }
    if (count > 64) count = 64;
    int columns[8];
    for (int r = 0; r < 8; ++r) columns[r] = kWindows.columns[count][r];
    transformRows(coefficients, samples, kWindows.rows[count], columns);
}

void idct(const std::int16_t* coefficients, std::uint8_t* samples, std::int32_t count) {
    if (count <= 1) {
        fillDc(coefficients[0], samples);
        return;
    }
#if JPEG_HAVE_AVX2_PATH
    if (kHasAvx2) {
        idctAvx2<false>(coefficients, samples);
        return;
    }
#endif
    idctScalar(coefficients, samples, count);
}

JPEG_VECTOR_CLONES
void idct4x4(const std::int16_t* coefficients, std::uint8_t* samples) {
    // The corners of upsampled chroma are often nearly empty: find the rows
    // and columns that hold anything and take the matching reduced form.
    int n[8] = {};
    int m = 0;
    for (int r = 0; r < 4; ++r) {
        const std::int16_t* row = coefficients + r * 8;
        n[r] = row[3] != 0 ? 4 : row[2] != 0 ? 3 : row[1] != 0 ? 2 : row[0] != 0 ? 1 : 0;
        if (n[r] != 0) m = r + 1;
    }
    if (m <= 1 && n[0] <= 1) {
        fillDc(coefficients[0], samples);
        return;
    }
#if JPEG_HAVE_AVX2_PATH
    if (kHasAvx2) {
        idctAvx2<true>(coefficients, samples);
        return;
    }
#endif
    transformRows(coefficients, samples, m, n);
}

namespace {

// D(t): 10-bit fixed point back to an integer, rounded.
inline U d10(U t) { return static_cast<U>(asr(t + 512u, 10)); }

// The E and F operators on eight values of which only the first N can be
// non-zero; the others are never read (folded away as zeros).
template <int N>
inline U pick(const U* x, int i) {
    return i < N ? x[i] : 0u;
}

template <int N>
inline void operatorE(const U* x, U* e) {
    const U x1 = pick<N>(x, 1), x3 = pick<N>(x, 3), x5 = pick<N>(x, 5), x7 = pick<N>(x, 7);
    e[0] = pick<N>(x, 0);
    e[1] = N > 1 ? d10(426u * x1 + 810u * x3 - 360u * x5 + 284u * x7) : 0u;
    e[2] = pick<N>(x, 4);
    e[3] = N > 1 ? d10(23u * x1 - 99u * x3 + 502u * x5 + 887u * x7) : 0u;
}

template <int N>
inline void operatorF(const U* x, U* f) {
    const U x1 = pick<N>(x, 1), x3 = pick<N>(x, 3), x5 = pick<N>(x, 5), x7 = pick<N>(x, 7);
    f[0] = N > 1 ? d10(928u * x1 - 325u * x3 + 218u * x5 - 184u * x7) : 0u;
    f[1] = pick<N>(x, 2);
    f[2] = N > 1 ? d10(static_cast<U>(-75) * x1 + 526u * x3 + 787u * x5 - 383u * x7) : 0u;
    f[3] = pick<N>(x, 6);
}

// Horizontal step on the first `rows` rows, whose columns from C on are 0:
// E and F of every row, stored as columns of values down the rows.
template <int C>
inline void horizontalStep(const std::int16_t* coefficients, int rows, U colE[4][8], U colF[4][8]) {
    for (int r = 0; r < rows; ++r) {
        U x[8];
        for (int c = 0; c < C; ++c) x[c] = static_cast<U>(static_cast<std::int32_t>(coefficients[r * 8 + c]));
        U e[4], f[4];
        operatorE<C>(x, e);
        operatorF<C>(x, f);
        for (int u = 0; u < 4; ++u) {
            colE[u][r] = e[u];
            colF[u][r] = f[u];
        }
    }
}

// Vertical step on columns whose rows from R on are 0, and the exact
// combination into the four corners (rows 0-3, columns 0-3 of each).
template <int R>
inline void verticalStep(const U colE[4][8], const U colF[4][8], std::int16_t corners[4][32]) {
    for (int u = 0; u < 4; ++u) {
        U p[4], q[4], rr[4], s[4];
        operatorE<R>(colE[u], p);
        operatorF<R>(colE[u], q);
        operatorE<R>(colF[u], rr);
        operatorF<R>(colF[u], s);
        for (int v = 0; v < 4; ++v) {
            const U pq = p[v] + q[v], pmq = p[v] - q[v];
            const U rs = rr[v] + s[v], rms = rr[v] - s[v];
            const int at = v * 8 + u;
            corners[0][at] = static_cast<std::int16_t>(pq + rs);
            corners[1][at] = static_cast<std::int16_t>(pq - rs);
            corners[2][at] = static_cast<std::int16_t>(pmq + rms);
            corners[3][at] = static_cast<std::int16_t>(pmq - rms);
        }
    }
}

}  // namespace

void upsampleChroma(const std::int16_t* coefficients, std::int32_t count, std::uint8_t* samples[4]) {
#if JPEG_HAVE_AVX2_PATH
    if (count > 1 && kHasAvx2) {
        upsampleAvx2(coefficients, samples);
        return;
    }
#endif
    upsampleChromaScalar(coefficients, count, samples);
}

JPEG_VECTOR_CLONES
void upsampleChromaScalar(const std::int16_t* coefficients, std::int32_t count, std::uint8_t* samples[4]) {
    if (count <= 1) {
        // Only the DC coefficient: every corner is that coefficient alone.
        for (int i = 0; i < 4; ++i) fillDc(coefficients[0], samples[i]);
        return;
    }
    if (count > 64) count = 64;
    const int rows = kWindows.rows[count];
    int cols = 0;
    for (int r = 0; r < 8; ++r)
        if (kWindows.columns[count][r] > cols) cols = kWindows.columns[count][r];

    U colE[4][8], colF[4][8];
    switch (cols) {
    case 1:
        horizontalStep<1>(coefficients, rows, colE, colF);
        break;
    case 2:
        horizontalStep<2>(coefficients, rows, colE, colF);
        break;
    case 3:
        horizontalStep<3>(coefficients, rows, colE, colF);
        break;
    case 4:
        horizontalStep<4>(coefficients, rows, colE, colF);
        break;
    case 5:
        horizontalStep<5>(coefficients, rows, colE, colF);
        break;
    case 6:
        horizontalStep<6>(coefficients, rows, colE, colF);
        break;
    case 7:
        horizontalStep<7>(coefficients, rows, colE, colF);
        break;
    default:
        horizontalStep<8>(coefficients, rows, colE, colF);
        break;
    }
    // Only entries 0-3 of each row of 8 are read by idct4x4.
    std::int16_t corners[4][32];
    switch (rows) {
    case 1:
        verticalStep<1>(colE, colF, corners);
        break;
    case 2:
        verticalStep<2>(colE, colF, corners);
        break;
    case 3:
        verticalStep<3>(colE, colF, corners);
        break;
    case 4:
        verticalStep<4>(colE, colF, corners);
        break;
    case 5:
        verticalStep<5>(colE, colF, corners);
        break;
    case 6:
        verticalStep<6>(colE, colF, corners);
        break;
    case 7:
        verticalStep<7>(colE, colF, corners);
        break;
    default:
        verticalStep<8>(colE, colF, corners);
        break;
    }
    for (int i = 0; i < 4; ++i) idct4x4(corners[i], samples[i]);
}

}  // namespace JpegIdct

}  // namespace graphics
