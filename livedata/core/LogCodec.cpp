/*
 * Writes the channels as one .log image in memory and reads such an image back, whole or in
 * pieces. Encoding fixes the sample count by `Size()`, fills the header and lays down one record
 * per sample, block by block when the stored channels are long enough and cell by cell otherwise.
 * Decoding is a small state machine: `Feed` collects the header, picks the record size from it,
 * passes any extra header bytes, joins split records and hands whole ones to `Records`, which
 * appends them to the channels. `Finish` comes last, since it moves the result out of the decoder.
 */
#include "livedata/core/LogCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace live {
namespace {

// Five characters without a closing zero, so `sizeof` is the exact length both to write and to
// compare.
constexpr char kMarkerText[5] = {'Z', 'e', 'L', 'v', 'O'};

// A channel shorter than the sample count reads as 0 past its end.
int32_t ValueAt(const Channels& c, int channel, size_t i) {
    const auto& v = c[channel];
    return i < v.size() ? v[i] : 0;
}

// Magnitude byte and sign byte of a signed channel value.
void PutSigned(uint8_t* out, int32_t v) {
    // Widened to 64 bits because negating the lowest 32-bit value would overflow. Only the low
    // byte of the magnitude is kept: -5 becomes 5 and 0x80, while -300 becomes 44 and 0x80 and
    // reads back as -44.
    int64_t m = v < 0 ? -int64_t(v) : int64_t(v);
    out[0] = static_cast<uint8_t>(m & 0xFF);
    out[1] = v < 0 ? 0x80 : 0;
}

// memcpy for pieces that may be empty (an empty piece may have no address).
void CopyBytes(uint8_t* to, const uint8_t* from, size_t n) {
    if (n > 0) std::memcpy(to, from, n);
}

}  // namespace

std::vector<uint8_t> EncodeLog(const Channels& c, int32_t tpsMin, int32_t tpsMax) {
    size_t n = c.Size();
    // Zero-filled, so the header bytes not set below are written as 0.
    std::vector<uint8_t> out(kLogHeaderSize + n * kLogRecordSize, 0);
    out[0] = static_cast<uint8_t>(tpsMin & 0xFF);
    out[1] = static_cast<uint8_t>(tpsMax & 0xFF);
    std::memcpy(&out[2], kMarkerText, sizeof kMarkerText);
    out[10] = kLogVersion;
    uint8_t* r = out.data() + kLogHeaderSize;
    // The layout of one record, shared by both paths below so they cannot drift apart; `Records`
    // reads the same offsets. Single-byte fields keep the low 8 bits. RPM goes high byte first:
    // 3000 is stored as 0x0B, 0xB8.
    auto put = [](uint8_t* r, int32_t converter, int32_t marker, int32_t enrichment, int32_t maf,
                  int32_t tps, int32_t rpm, int32_t o2, int32_t corr, int32_t iat, int32_t ect,
                  int32_t o2sm, int32_t logCorr) {
        r[0] = static_cast<uint8_t>(converter);
        r[1] = static_cast<uint8_t>(marker);
        r[2] = static_cast<uint8_t>(enrichment);
        r[3] = static_cast<uint8_t>(maf);
        r[4] = static_cast<uint8_t>(tps);
        r[5] = static_cast<uint8_t>((rpm >> 8) & 0xFF);
        r[6] = static_cast<uint8_t>(rpm & 0xFF);
        r[7] = static_cast<uint8_t>(o2);
        PutSigned(r + 8, corr);
        r[10] = static_cast<uint8_t>(iat);
        r[11] = static_cast<uint8_t>(ect);
        r[12] = static_cast<uint8_t>(o2sm);
        PutSigned(r + 13, logCorr);
    };
    // The block path reads cells with no length check, so it may run only when each of these
    // channels holds at least n samples.
    bool whole = true;
    for (int ch : {kMarker, kEnrichment, kMaf, kTps, kRpm, kO2, kCorr, kIat, kEct, kO2Sm, kLogCorr})
        whole = whole && c[ch].size() >= n;
    if (!whole) {
        for (size_t i = 0; i < n; ++i, r += kLogRecordSize)
            put(r, ValueAt(c, kConverter, i), ValueAt(c, kMarker, i), ValueAt(c, kEnrichment, i),
                ValueAt(c, kMaf, i), ValueAt(c, kTps, i), ValueAt(c, kRpm, i), ValueAt(c, kO2, i),
                ValueAt(c, kCorr, i), ValueAt(c, kIat, i), ValueAt(c, kEct, i), ValueAt(c, kO2Sm, i),
                ValueAt(c, kLogCorr, i));
        return out;
    }
    // Block by block, each channel read in its own cell type (this runs under the channel
    // lock).
    for (size_t k = 0, first = 0; first < n; ++k, first += Column::kBlockSamples) {
        // The last block may be only partly filled, so it stops at the samples that remain.
        const size_t m = std::min(Column::kBlockSamples, n - first);
        // The channel number travels as a type, which lets the compiler choose the cell type for
        // each call.
        auto block = [&]<int C>(std::integral_constant<int, C>) {
            return c[C].BlockData<ChannelValue<C>>(k);
        };
        const auto* conv = block(std::integral_constant<int, kConverter>());
        const auto* marker = block(std::integral_constant<int, kMarker>());
        const auto* enrich = block(std::integral_constant<int, kEnrichment>());
        const auto* maf = block(std::integral_constant<int, kMaf>());
        const auto* tps = block(std::integral_constant<int, kTps>());
        const auto* rpm = block(std::integral_constant<int, kRpm>());
        const auto* o2 = block(std::integral_constant<int, kO2>());
        const auto* corr = block(std::integral_constant<int, kCorr>());
        const auto* iat = block(std::integral_constant<int, kIat>());
        const auto* ect = block(std::integral_constant<int, kEct>());
        const auto* o2sm = block(std::integral_constant<int, kO2Sm>());
        const auto* logCorr = block(std::integral_constant<int, kLogCorr>());
        for (size_t j = 0; j < m; ++j, r += kLogRecordSize)
            put(r, conv[j], marker[j], enrich[j], maf[j], tps[j], rpm[j], o2[j], corr[j], iat[j],
                ect[j], o2sm[j], logCorr[j]);
    }
    return out;
}

LogDecodeResult DecodeLog(const uint8_t* data, size_t size, size_t maxSamples) {
    LogDecoder d(maxSamples);
    d.Feed(data, size);
    return d.Finish();
}

bool LogDecoder::Feed(const uint8_t* data, size_t size) {
    if (tooLarge_) return false;
    if (!headerDone_) {
        // The header may arrive split: after pieces of 10 and 20 bytes, the second gives 5 to the
        // header and its other 15 go on as record data.
        const size_t take = std::min(size, kLogHeaderSize - headLen_);
        CopyBytes(head_.data() + headLen_, data, take);
        headLen_ += take;
        data += take;
        size -= take;
        if (headLen_ < kLogHeaderSize) return true;
        headerDone_ = true;
        res_.tpsMin = head_[0];
        res_.tpsMax = head_[1];
        // The form must be settled before any record is cut, because the record size follows from
        // it.
        const bool marked = std::memcmp(head_.data() + 2, kMarkerText, sizeof kMarkerText) == 0;
        if (marked && head_[10] == kLogVersion) {
            res_.form = LogForm::Current;
            recordSize_ = kLogRecordSize;
        } else if (marked) {
            res_.form = LogForm::OldMarked;
            recordSize_ = kLogOldRecordSize;
            skip_ = kLogOldExtraHeader;
        } else {
            res_.form = LogForm::OldPlain;
            recordSize_ = kLogOldRecordSize;
        }
    }
    // These bytes may also span several pieces; `skip_` carries what is left to the next call.
    if (skip_ > 0) {
        const size_t s = std::min(size, skip_);
        data += s;
        size -= s;
        skip_ -= s;
    }
    // Completes the record begun in an earlier piece before any new one is cut, which keeps the
    // samples in file order.
    if (partLen_ > 0 && size > 0) {
        const size_t take = std::min(size, recordSize_ - partLen_);
        CopyBytes(part_.data() + partLen_, data, take);
        partLen_ += take;
        data += take;
        size -= take;
        if (partLen_ < recordSize_) return true;
        partLen_ = 0;
        Records(part_.data(), 1);
        if (tooLarge_) return false;
    }
    // Whole records are decoded straight from the caller's memory; only the tail is copied. With
    // 8-byte records, 35 bytes give 4 records and 3 bytes held for the next call.
    Records(data, size / recordSize_);
    if (tooLarge_) return false;
    partLen_ = size % recordSize_;
    CopyBytes(part_.data(), data + (size - partLen_), partLen_);
    return true;
}

void LogDecoder::Records(const uint8_t* r, size_t n) {
    Channels& c = res_.channels;
    // Testing n first keeps `max_ - n` from wrapping below zero. With a limit of 100 and 90
    // samples held, 10 more fit and 11 do not. One record too many drops everything decoded so
    // far.
    if (n > max_ || c.Size() > max_ - n) {
        tooLarge_ = true;
        c = Channels();
        return;
    }
    const bool current = recordSize_ == kLogRecordSize;
    while (n > 0) {
        // One run of every channel's current block; all of them have the same length.
        size_t room = n, k = 0;
        // `room` shrinks to the shortest run offered, so all the channels must be opened before
        // the first cell is written.
        auto open = [&]<int C>(std::integral_constant<int, C>) {
            auto* p = c[C].OpenRun<ChannelValue<C>>(k);
            room = std::min(room, k);
            return p;
        };
        auto* conv = open(std::integral_constant<int, kConverter>());
        auto* marker = open(std::integral_constant<int, kMarker>());
        auto* enrich = open(std::integral_constant<int, kEnrichment>());
        auto* maf = open(std::integral_constant<int, kMaf>());
        auto* tps = open(std::integral_constant<int, kTps>());
        auto* rpm = open(std::integral_constant<int, kRpm>());
        auto* o2 = open(std::integral_constant<int, kO2>());
        auto* corr = open(std::integral_constant<int, kCorr>());
        auto* iat = open(std::integral_constant<int, kIat>());
        auto* ect = open(std::integral_constant<int, kEct>());
        auto* o2sm = open(std::integral_constant<int, kO2Sm>());
        auto* logCorr = open(std::integral_constant<int, kLogCorr>());
        for (size_t i = 0; i < room; ++i, r += recordSize_) {
            conv[i] = r[0];
            marker[i] = r[1];
            enrich[i] = r[2];
            maf[i] = r[3];
            tps[i] = r[4];
            rpm[i] = static_cast<uint16_t>(r[5] << 8 | r[6]);
            o2[i] = r[7];
            if (current) {
                // A non-zero sign byte makes the value negative: 5 and 0x80 give -5.
                corr[i] = static_cast<int16_t>(r[9] ? -int32_t(r[8]) : r[8]);
                iat[i] = r[10];
                ect[i] = r[11];
                o2sm[i] = r[12];
                logCorr[i] = static_cast<int16_t>(r[14] ? -int32_t(r[13]) : r[13]);
            } else {
                // The older record lacks these fields; zeros keep these channels as long as the
                // others.
                corr[i] = 0;
                iat[i] = 0;
                ect[i] = 0;
                o2sm[i] = 0;
                logCorr[i] = 0;
            }
        }
        // The two correction channels were not opened above, so they take no part in the commit.
        for (int ch = 0; ch < kChannelCount; ++ch)
            if (ch != kIatCorr && ch != kEctCorr) c[ch].Commit(room);
        n -= room;
    }
}

LogDecodeResult LogDecoder::Finish() {
    if (!headerDone_) return LogDecodeResult{};
    // A header without a record is no recording: loading it would only empty the channels.
    if (!tooLarge_ && res_.channels.Size() == 0) {
        LogDecodeResult r;
        r.form = res_.form;
        return r;
    }
    // A refused file also has empty channels, so the check above excludes it by its flag;
    // otherwise it would be reported as too short.
    res_.status = tooLarge_ ? LogDecodeResult::Status::TooLarge : LogDecodeResult::Status::Ok;
    return std::move(res_);
}

}  // namespace live
