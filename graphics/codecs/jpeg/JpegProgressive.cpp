// Progressive frames: at startDecoding every scan of the file is decoded
// into coefficient buffers that hold the whole image; rows are then taken
// out of them one MCU row at a time, dequantized and handed to the same
// transforms and colour conversion as sequential images.
#include <cstring>

#include "graphics/codecs/jpeg/JpegDecoder.h"
#include "graphics/codecs/jpeg/JpegEntropy.inl"
#include "graphics/codecs/jpeg/JpegIdct.h"

namespace graphics {

namespace {

// No component of a frame within the dimension limits has more blocks
// across or down than this (16384 pixels over MCUs of 16 with two blocks
// each, or of 8 with one).
constexpr std::int64_t kMaxBlocksAcross = 2048;

// A block's DC value and its 64 AC entries.
constexpr std::int64_t kCoefficientBytesPerBlock = 2 + 64 * 2;

}  // namespace

// --- Coefficient buffers ---------------------------------------------------------

JpegCoeffBuffer* JpegDecoder::openCoeffBuffer(std::int32_t blocksAcross, std::int32_t blocksDown,
                                              std::int32_t blockWidth, std::int32_t blockHeight) {
    if (blocksAcross < 1 || blocksDown < 1 || blocksAcross > kMaxBlocksAcross ||
        blocksDown > kMaxBlocksAcross || blockWidth < 1 || blockWidth > 8 || blockHeight < 1 ||
        blockHeight > 8)
        fail(kNotEnoughMemory);
    const std::int64_t bytesPerBlock = std::int64_t{blockWidth} * blockHeight * 2;
    const std::int64_t bytes = std::int64_t{blocksAcross} * blocksDown * bytesPerBlock;
    auto* buffer = static_cast<JpegCoeffBuffer*>(allocate(sizeof(JpegCoeffBuffer), false));
    buffer->data = static_cast<std::uint8_t*>(allocate(static_cast<std::size_t>(bytes), true));
    buffer->blocksAcross = blocksAcross;
    buffer->blocksDown = blocksDown;
    buffer->blockWidth = blockWidth;
    buffer->blockHeight = blockHeight;
    buffer->bytesPerBlock = static_cast<std::int32_t>(bytesPerBlock);
    return buffer;
}

inline std::int16_t* JpegDecoder::coeffBlock(const JpegCoeffBuffer* buffer, std::int32_t x, std::int32_t y) {
    // The scan geometry keeps every block inside; this guards the buffer
    // should a frame ever get past the sampling checks.
    if (static_cast<std::uint32_t>(x) >= static_cast<std::uint32_t>(buffer->blocksAcross) ||
        static_cast<std::uint32_t>(y) >= static_cast<std::uint32_t>(buffer->blocksDown))
        fail(kDecodeError);
    const std::size_t index =
        static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * buffer->blocksAcross;
    return reinterpret_cast<std::int16_t*>(buffer->data + index * buffer->bytesPerBlock);
}

// --- Scans -------------------------------------------------------------------------

void JpegDecoder::initProgressive() {
    std::int64_t coefficientBytes = 0;
    for (std::int32_t c = 0; c < compsInFrame_; ++c)
        coefficientBytes += std::int64_t{frameMcusPerRow_} * compH_[c] * frameMcusPerColumn_ * compV_[c] *
                            kCoefficientBytesPerBlock;
    if (coefficientBytes > kMaxCoefficientBytes) fail(kNotEnoughMemory);
    for (std::int32_t c = 0; c < compsInFrame_; ++c) {
        const std::int32_t across = frameMcusPerRow_ * compH_[c];
        const std::int32_t down = frameMcusPerColumn_ * compV_[c];
        dcCoeffs_[c] = openCoeffBuffer(across, down, 1, 1);
        acCoeffs_[c] = openCoeffBuffer(across, down, 8, 8);
    }
    std::int32_t scans = 0;
    std::int64_t scanBlocks = 0;
    while (initScan()) {
        // Past the last scan allowed only the end of the image may follow.
        scanBlocks += std::int64_t{mcusPerRow_} * mcusPerColumn_ * blocksPerMcu_;
        if (++scans > kMaxProgressiveScans || scanBlocks > kMaxProgressiveScanBlocks) fail(kUnexpectedMarker);
        paddingBits_ = 0;
        checkProgressiveScan();
        BlockProcedure block;
        if (spectralStart_ == 0) {
            block =
                successiveHigh_ == 0 ? &JpegDecoder::decodeBlockDcFirst : &JpegDecoder::decodeBlockDcRefine;
        } else {
            block =
                successiveHigh_ == 0 ? &JpegDecoder::decodeBlockAcFirst : &JpegDecoder::decodeBlockAcRefine;
        }
        decodeScan(block);
        // The next marker segment is read from where the scan's data ends.
        primeBits();
    }
    // Row assembly walks the frame's interleaved MCUs.
    compsInScan_ = compsInFrame_;
    for (std::int32_t i = 0; i < compsInFrame_; ++i) scanComp_[i] = i;
    calcMcuBlockOrder();
    for (std::int32_t& row : blockYMcu_) row = 0;
}

void JpegDecoder::checkProgressiveScan() {
    if (spectralStart_ > spectralEnd_ || spectralEnd_ > 63) fail(kBadSpectralSelection);
    if (spectralStart_ == 0 && spectralEnd_ != 0) fail(kBadSpectralSelection);
    if (spectralStart_ > 0 && compsInScan_ > 1) fail(kBadSpectralSelection);
    if (successiveHigh_ != 0 && successiveLow_ != successiveHigh_ - 1) fail(kBadSuccessiveApproximation);
}

void JpegDecoder::decodeScan(BlockProcedure block) {
    std::int32_t column[4] = {};
    std::int32_t row[4] = {};
    const bool single = compsInScan_ == 1;
    JpegCoeffBuffer* const* buffers = spectralStart_ == 0 ? dcCoeffs_ : acCoeffs_;
    std::int32_t blockX[kMaxBlocksPerMcu], blockY[kMaxBlocksPerMcu];
    std::int16_t* target[kMaxBlocksPerMcu];
    std::int32_t savedDc[4];
    for (std::int32_t my = 0; my < mcusPerColumn_; ++my) {
        for (std::int32_t& x : column) x = 0;
        for (std::int32_t mx = 0; mx < mcusPerRow_; ++mx) {
            if (restartInterval_ != 0 && restartsLeft_ == 0) {
                processRestart();
                paddingBits_ = 0;
            }
            // Blocks the data no longer reaches keep what earlier scans
            // gave them; without restarts nothing more can come.
            const bool live = !progressiveDataEnded();
            if (!live && restartInterval_ == 0) return;
            std::int32_t xOffset = 0, yOffset = 0;
            for (std::int32_t b = 0; b < blocksPerMcu_; ++b) {
                const std::int32_t c = mcuOrder_[b];
                blockX[b] = column[c] + xOffset;
                blockY[b] = row[c] + yOffset;
                if (single) {
                    ++column[c];
                } else if (++xOffset == compH_[c]) {
                    xOffset = 0;
                    if (++yOffset == compV_[c]) {
                        yOffset = 0;
                        column[c] += compH_[c];
                    }
                }
            }
            if (live) {
                // The MCU's blocks as they were, kept in the row assembly's
                // MCU (unused until every scan is read) in case the data
                // ends inside this MCU.
                for (std::int32_t b = 0; b < blocksPerMcu_; ++b) {
                    target[b] = coeffBlock(buffers[mcuOrder_[b]], blockX[b], blockY[b]);
                    std::memcpy(mcuCoefficients_ + b * 64, target[b],
                                static_cast<std::size_t>(buffers[mcuOrder_[b]]->bytesPerBlock));
                }
                std::memcpy(savedDc, lastDc_, sizeof(savedDc));
                const std::int32_t savedRun = eobRun_;
                for (std::int32_t b = 0; b < blocksPerMcu_; ++b)
                    (this->*block)(mcuOrder_[b], blockX[b], blockY[b]);
                // What was decoded from made-up bits is taken back.
                if (progressiveDataEnded()) {
                    for (std::int32_t b = 0; b < blocksPerMcu_; ++b)
                        std::memcpy(target[b], mcuCoefficients_ + b * 64,
                                    static_cast<std::size_t>(buffers[mcuOrder_[b]]->bytesPerBlock));
                    std::memcpy(lastDc_, savedDc, sizeof(savedDc));
                    eobRun_ = savedRun;
                }
            }
            --restartsLeft_;
        }
        if (single) {
            ++row[scanComp_[0]];
        } else {
            for (std::int32_t i = 0; i < compsInScan_; ++i) row[scanComp_[i]] += compV_[scanComp_[i]];
        }
    }
}

void JpegDecoder::decodeBlockDcFirst(std::int32_t c, std::int32_t x, std::int32_t y) {
    std::int16_t* dc = coeffBlock(dcCoeffs_[c], x, y);
    const std::int32_t s = huffDecode(huffTables_[compDcTable_[c]]) & 15;
    const std::int32_t r = static_cast<std::int32_t>(getBitsNoMarkers(s));
    // Hostile data can push the prediction anywhere: it wraps as 32-bit
    // arithmetic does, without overflow.
    const std::uint32_t value =
        static_cast<std::uint32_t>(extend(r, s)) + static_cast<std::uint32_t>(lastDc_[c]);
    lastDc_[c] = static_cast<std::int32_t>(value);
    *dc = static_cast<std::int16_t>(value << successiveLow_);
}

void JpegDecoder::decodeBlockDcRefine(std::int32_t c, std::int32_t x, std::int32_t y) {
    std::int16_t* dc = coeffBlock(dcCoeffs_[c], x, y);
    if (getBitsNoMarkers(1) != 0) *dc = static_cast<std::int16_t>(*dc | (1 << successiveLow_));
}

void JpegDecoder::decodeBlockAcFirst(std::int32_t c, std::int32_t x, std::int32_t y) {
    using JpegIdct::kZag;
    std::int16_t* block = coeffBlock(acCoeffs_[c], x, y);
    if (eobRun_ > 0) {
        --eobRun_;
        return;
    }
    const JpegHuffTable* table = huffTables_[compAcTable_[c]];
    for (std::int32_t k = spectralStart_; k <= spectralEnd_; ++k) {
        const std::int32_t symbol = huffDecode(table);
        const std::int32_t run = symbol >> 4;
        const std::int32_t size = symbol & 15;
        if (size != 0) {
            k += run;
            if (k > 63) fail(kDecodeError);
            const std::int32_t v = extend(static_cast<std::int32_t>(getBitsNoMarkers(size)), size);
            block[kZag[k]] = static_cast<std::int16_t>(static_cast<std::uint32_t>(v) << successiveLow_);
        } else if (run == 15) {
            k += 15;
            if (k > 63) fail(kDecodeError);
        } else {
            // This block is the first of the run.
            eobRun_ = (1 << run) + static_cast<std::int32_t>(getBitsNoMarkers(run)) - 1;
            return;
        }
    }
}

void JpegDecoder::decodeBlockAcRefine(std::int32_t c, std::int32_t x, std::int32_t y) {
    using JpegIdct::kZag;
    std::int16_t* block = coeffBlock(acCoeffs_[c], x, y);
    const std::int32_t p1 = static_cast<std::int16_t>(1 << successiveLow_);
    const std::int32_t m1 = static_cast<std::int16_t>(-(1 << successiveLow_));
    // A coefficient already known to be non-zero gets its correction bit.
    const auto refine = [&](std::int16_t& coef) {
        if (getBitsNoMarkers(1) != 0 && (coef & p1) == 0)
            coef = static_cast<std::int16_t>(coef + (coef >= 0 ? p1 : m1));
    };
    const std::int32_t se = spectralEnd_;
    std::int32_t k = spectralStart_;
    if (eobRun_ == 0) {
        const JpegHuffTable* table = huffTables_[compAcTable_[c]];
        for (; k <= se; ++k) {
            const std::int32_t symbol = huffDecode(table);
            std::int32_t run = symbol >> 4;
            const std::int32_t size = symbol & 15;
            std::int32_t value = 0;
            if (size != 0) {
                // A newly non-zero coefficient is always +-1 at this bit.
                if (size != 1) fail(kDecodeError);
                value = getBitsNoMarkers(1) != 0 ? p1 : m1;
            } else if (run != 15) {
                // The rest of this band and the next blocks only refine.
                eobRun_ = (1 << run) + static_cast<std::int32_t>(getBitsNoMarkers(run));
                break;
            }
            // Skip `run` zero coefficients, refining the non-zero ones on
            // the way; the new value goes to the zero after them.
            for (; k <= se; ++k) {
                std::int16_t& coef = block[kZag[k & 63]];
                if (coef != 0) {
                    refine(coef);
                } else {
                    if (run == 0) break;
                    --run;
                }
            }
            if (value != 0 && k < 64) block[kZag[k]] = static_cast<std::int16_t>(value);
        }
    }
    if (eobRun_ > 0) {
        for (; k <= se; ++k) {
            std::int16_t& coef = block[kZag[k & 63]];
            if (coef != 0) refine(coef);
        }
        --eobRun_;
    }
}

// --- Rows ------------------------------------------------------------------------------

void JpegDecoder::loadNextRow() {
    using JpegIdct::kZag;
    std::int32_t column[4] = {};
    const bool single = compsInScan_ == 1;
    for (std::int32_t mcu = 0; mcu < mcusPerRow_; ++mcu) {
        std::int32_t xOffset = 0, yOffset = 0;
        std::int16_t* out = mcuCoefficients_;
        for (std::int32_t b = 0; b < blocksPerMcu_; ++b, out += 64) {
            const std::int32_t c = mcuOrder_[b];
            const std::int32_t x = column[c] + xOffset, y = blockYMcu_[c] + yOffset;
            std::memcpy(out, coeffBlock(acCoeffs_[c], x, y), 64 * sizeof(std::int16_t));
            out[0] = *coeffBlock(dcCoeffs_[c], x, y);

            std::int32_t count = 1;
            for (std::int32_t k = 63; k > 0; --k)
                if (out[kZag[k]] != 0) {
                    count = k + 1;
                    break;
                }
            // A scan checks its components' tables, so a component without
            // one was in no scan and has nothing but zeros.
            const std::int16_t* q = compQuant_[c] <= 3 ? quant_[compQuant_[c]] : nullptr;
            if (q != nullptr) {
                for (std::int32_t k = 0; k < count; ++k) {
                    std::int16_t& coef = out[kZag[k]];
                    if (coef != 0) coef = static_cast<std::int16_t>(coef * q[k]);
                }
            }
            blockCount_[b] = count;

            if (single) {
                ++column[c];
            } else if (++xOffset == compH_[c]) {
                xOffset = 0;
                if (++yOffset == compV_[c]) {
                    yOffset = 0;
                    column[c] += compH_[c];
                }
            }
        }
        if (frequencyUpsampling_) {
            transformMcuExpanded(mcu);
        } else {
            transformMcu(mcu);
        }
    }
    if (single) {
        ++blockYMcu_[mcuOrder_[0]];
    } else {
        for (std::int32_t i = 0; i < compsInScan_; ++i) blockYMcu_[scanComp_[i]] += compV_[scanComp_[i]];
    }
}

}  // namespace graphics
