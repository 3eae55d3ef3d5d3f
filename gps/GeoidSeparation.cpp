#include "gps/GeoidSeparation.h"

#include <cmath>
#include <cstdint>

namespace gps {

namespace {

constexpr std::int32_t kGeoidRows = 19;     // latitude -90 to 90
constexpr std::int32_t kGeoidColumns = 37;  // longitude -180 to 180, both ends alike
constexpr std::int32_t kGeoidCells = kGeoidRows * kGeoidColumns;

// Row by row from the south pole, each from longitude -180 eastwards (on two
// lines: 19 values, then 18).
constexpr float kGeoidGrid[kGeoidCells] = {
    // clang-format off
    /* -90 */  -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30,
               -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30, -30,
    /* -80 */  -53, -54, -55, -52, -48, -42, -38, -38, -29, -26, -26, -24, -23, -21, -19, -16, -12,  -8,  -4,
                -1,   1,   4,   4,   6,   5,   4,   2,  -6, -15, -24, -33, -40, -48, -50, -53, -52, -53,
    /* -70 */  -61, -60, -61, -55, -49, -44, -38, -31, -25, -16,  -6,   1,   4,   5,   4,   2,   6,  12,  16,
                16,  17,  21,  20,  26,  26,  22,  16,  10,  -1, -16, -29, -36, -46, -55, -54, -59, -61,
    /* -60 */  -45, -43, -37, -32, -30, -26, -23, -22, -16, -10,  -2,  10,  20,  20,  21,  24,  22,  17,  16,
                19,  25,  30,  35,  35,  33,  30,  27,  10,  -2, -14, -23, -30, -33, -29, -35, -43, -45,
    /* -50 */  -15, -18, -18, -16, -17, -15, -10, -10,  -8,  -2,   6,  14,  13,   3,   3,  10,  20,  27,  25,
                26,  34,  39,  45,  45,  38,  39,  28,  13,  -1, -15, -22, -22, -18, -15, -14, -10, -15,
    /* -40 */   21,   6,   1,  -7, -12, -12, -12, -10,  -7,  -1,   8,  23,  15,  -2,  -6,   6,  21,  24,  18,
                26,  31,  33,  39,  41,  30,  24,  13,  -2, -20, -32, -33, -27, -14,  -2,   5,  20,  21,
    /* -30 */   46,  22,   5,  -2,  -8, -13, -10,  -7,  -4,   1,   9,  32,  16,   4,  -8,   4,  12,  15,  22,
                27,  34,  29,  14,  15,  15,   7,  -9, -25, -37, -39, -23, -14,  15,  33,  34,  45,  46,
    /* -20 */   51,  27,  10,   0,  -9, -11,  -5,  -2,  -3,  -1,   9,  35,  20,  -5,  -6,  -5,   0,  13,  17,
                23,  21,   8,  -9, -10, -11, -20, -40, -47, -45, -25,   5,  23,  45,  58,  57,  63,  51,
    /* -10 */   36,  22,  11,   6,  -1,  -8, -10,  -8, -11,  -9,   1,  32,   4, -18, -13,  -9,   4,  14,  12,
                13,  -2, -14, -25, -32, -38, -60, -75, -63, -26,   0,  35,  52,  68,  76,  64,  52,  36,
    /*   0 */   22,  16,  17,  13,   1, -12, -23, -20, -14,  -3,  14,  10, -15, -27, -18,   3,  12,  20,  18,
                12, -13,  -9, -28, -49, -62, -89,-102, -63,  -9,  33,  58,  73,  74,  63,  50,  32,  22,
    /*  10 */   13,  12,  11,   2, -11, -28, -38, -29, -10,   3,   1, -11, -41, -42, -16,   3,  17,  33,  22,
                23,   2,  -3,  -7, -36, -59, -90, -95, -63, -24,  12,  53,  60,  58,  46,  36,  26,  13,
    /*  20 */    5,  10,   7,  -7, -23, -39, -47, -34,  -9, -10, -20, -45, -48, -32,  -9,  17,  25,  31,  31,
                26,  15,   6,   1, -29, -44, -61, -67, -59, -36, -11,  21,  39,  49,  39,  22,  10,   5,
    /*  30 */   -7,  -5,  -8, -15, -28, -40, -42, -29, -22, -26, -32, -51, -40, -17,  17,  31,  34,  44,  36,
                28,  29,  17,  12, -20, -15, -40, -33, -34, -34, -28,   7,  29,  43,  20,   4,  -6,  -7,
    /*  40 */  -12, -10, -13, -20, -31, -34, -21, -16, -26, -34, -33, -35, -26,   2,  33,  59,  52,  51,  52,
                48,  35,  40,  33,  -9, -28, -39, -48, -59, -50, -28,   3,  23,  37,  18,  -1, -11, -12,
    /*  50 */   -8,   8,   8,   1, -11, -19, -16, -18, -22, -35, -40, -26, -12,  24,  45,  63,  62,  59,  47,
                48,  42,  28,  12, -10, -19, -33, -43, -42, -43, -29,  -2,  17,  23,  22,   6,   2,  -8,
    /*  60 */    2,   9,  17,  10,  13,   1, -14, -30, -39, -46, -42, -21,   6,  29,  49,  65,  60,  57,  47,
                41,  21,  18,  14,   7,  -3, -22, -29, -32, -32, -26, -15,  -2,  13,  17,  19,   6,   2,
    /*  70 */    2,   2,   1,  -1,  -3,  -7, -14, -24, -27, -25, -19,   3,  24,  37,  47,  60,  61,  58,  51,
                43,  29,  20,  12,   5,  -2, -10, -14, -12, -10, -14, -12,  -6,  -2,   3,   6,   4,   2,
    /*  80 */    3,   1,  -2,  -3,  -3,  -3,  -1,   3,   1,   5,   9,  11,  19,  27,  31,  34,  33,  34,  33,
                34,  28,  23,  17,  13,   9,   4,   4,   1,  -2,  -2,   0,   2,   3,   2,   1,   1,   3,
    /*  90 */   13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,
                13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,  13,
    // clang-format on
};

// Below this a cell side counts as none: the point lies on a grid line.
constexpr float kGeoidFlat = 0.000001f;

}  // namespace

float geoidSeparation(float latitude, float longitude) {
    if (std::isnan(latitude) || std::isnan(longitude)) return 0.0f;
    // Negative indexes would read before the grid: the southern and western
    // limits stand for anything beyond them.
    if (latitude < -90.0f) latitude = -90.0f;
    if (longitude < -180.0f) longitude = -180.0f;
    const float row = std::floor((latitude + 90.0f) * 0.1f);
    const float column = std::floor((longitude + 180.0f) * 0.1f);
    // Checked in float first: a huge coordinate has no int index at all, and
    // any index past the grid gives 0 anyway.
    if (row >= static_cast<float>(kGeoidRows) || column >= static_cast<float>(kGeoidCells)) return 0.0f;
    const std::int32_t i = static_cast<std::int32_t>(row);
    const std::int32_t j = static_cast<std::int32_t>(column);
    const std::int32_t i2 = i < kGeoidRows - 1 ? i + 1 : i;
    const std::int32_t j2 = j < kGeoidColumns - 1 ? j + 1 : j;
    // The grid is read as one run of cells, as it always was: a longitude past
    // 180 east of a southern row reads on into the next row, and only a cell
    // past the last one gives 0.
    const std::int32_t c11 = i * kGeoidColumns + j;
    const std::int32_t c21 = i * kGeoidColumns + j2;
    const std::int32_t c12 = i2 * kGeoidColumns + j;
    const std::int32_t c22 = i2 * kGeoidColumns + j2;
    if (c11 >= kGeoidCells || c21 >= kGeoidCells || c12 >= kGeoidCells || c22 >= kGeoidCells) return 0.0f;

    const float x = longitude;
    const float y = latitude;
    const float x1 = -180.0f + 10.0f * static_cast<float>(j);
    const float x2 = -180.0f + 10.0f * static_cast<float>(j2);
    const float y1 = -90.0f + 10.0f * static_cast<float>(i);
    const float y2 = -90.0f + 10.0f * static_cast<float>(i2);
    const float q11 = kGeoidGrid[c11];
    const float q21 = kGeoidGrid[c21];
    const float q12 = kGeoidGrid[c12];
    const float q22 = kGeoidGrid[c22];
    const bool sameRow = std::fabs(y2 - y1) < kGeoidFlat;
    const bool sameColumn = std::fabs(x2 - x1) < kGeoidFlat;
    if (sameRow && sameColumn) return q11;
    if (sameRow) return ((x - x1) * q22 + (x2 - x) * q11) / (x2 - x1);
    if (sameColumn) return ((y - y1) * q22 + (y2 - y) * q11) / (y2 - y1);
    return (q11 * (x2 - x) * (y2 - y) + q21 * (x - x1) * (y2 - y) + q12 * (x2 - x) * (y - y1) +
            q22 * (x - x1) * (y - y1)) /
           ((x2 - x1) * (y2 - y1));
}

}  // namespace gps
