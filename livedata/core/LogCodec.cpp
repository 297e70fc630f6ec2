#include "livedata/core/LogCodec.h"

#include <cstdlib>
#include <cstring>

namespace live {
namespace {

constexpr char kMarkerText[5] = {'Z', 'e', 'L', 'v', 'O'};

int32_t ValueAt(const Channels& c, int channel, size_t i) {
    const auto& v = c[channel];
    return i < v.size() ? v[i] : 0;
}

// Magnitude byte and sign byte of a signed channel value.
void PutSigned(uint8_t* out, int32_t v) {
    int64_t m = v < 0 ? -int64_t(v) : int64_t(v);
    out[0] = static_cast<uint8_t>(m & 0xFF);
    out[1] = v < 0 ? 0x80 : 0;
}

}  // namespace

std::vector<uint8_t> EncodeLog(const Channels& c, int32_t tpsMin, int32_t tpsMax) {
    size_t n = c.Size();
    std::vector<uint8_t> out(kLogHeaderSize + n * kLogRecordSize, 0);
    out[0] = static_cast<uint8_t>(tpsMin & 0xFF);
    out[1] = static_cast<uint8_t>(tpsMax & 0xFF);
    std::memcpy(&out[2], kMarkerText, sizeof kMarkerText);
    out[10] = kLogVersion;
    uint8_t* r = out.data() + kLogHeaderSize;
    for (size_t i = 0; i < n; ++i, r += kLogRecordSize) {
        int32_t rpm = ValueAt(c, kRpm, i);
        r[0] = static_cast<uint8_t>(ValueAt(c, kConverter, i));
        r[1] = static_cast<uint8_t>(ValueAt(c, kMarker, i));
        r[2] = static_cast<uint8_t>(ValueAt(c, kEnrichment, i));
        r[3] = static_cast<uint8_t>(ValueAt(c, kMaf, i));
        r[4] = static_cast<uint8_t>(ValueAt(c, kTps, i));
        r[5] = static_cast<uint8_t>((rpm >> 8) & 0xFF);
        r[6] = static_cast<uint8_t>(rpm & 0xFF);
        r[7] = static_cast<uint8_t>(ValueAt(c, kO2, i));
        PutSigned(r + 8, ValueAt(c, kCorr, i));
        r[10] = static_cast<uint8_t>(ValueAt(c, kIat, i));
        r[11] = static_cast<uint8_t>(ValueAt(c, kEct, i));
        r[12] = static_cast<uint8_t>(ValueAt(c, kO2Sm, i));
        PutSigned(r + 13, ValueAt(c, kLogCorr, i));
    }
    return out;
}

LogDecodeResult DecodeLog(const uint8_t* data, size_t size, size_t maxSamples) {
    LogDecodeResult res;
    if (size < kLogHeaderSize) return res;
    res.tpsMin = data[0];
    res.tpsMax = data[1];
    bool marked = std::memcmp(data + 2, kMarkerText, sizeof kMarkerText) == 0;
    size_t offset = kLogHeaderSize;
    size_t recordSize = kLogOldRecordSize;
    if (marked && data[10] == kLogVersion) {
        res.form = LogForm::Current;
        recordSize = kLogRecordSize;
    } else if (marked) {
        res.form = LogForm::OldMarked;
        offset += kLogOldExtraHeader;
    } else {
        res.form = LogForm::OldPlain;
    }
    size_t n = size > offset ? (size - offset) / recordSize : 0;
    if (n > maxSamples) {
        res.status = LogDecodeResult::Status::TooLarge;
        return res;
    }
    Channels& c = res.channels;
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (ch != kIatCorr && ch != kEctCorr) c[ch].resize(n);
    const uint8_t* r = data + offset;
    bool current = recordSize == kLogRecordSize;
    for (size_t i = 0; i < n; ++i, r += recordSize) {
        c[kConverter][i] = r[0];
        c[kMarker][i] = r[1];
        c[kEnrichment][i] = r[2];
        c[kMaf][i] = r[3];
        c[kTps][i] = r[4];
        c[kRpm][i] = r[5] * 256 + r[6];
        c[kO2][i] = r[7];
        if (current) {
            c[kCorr][i] = r[9] ? -int32_t(r[8]) : r[8];
            c[kIat][i] = r[10];
            c[kEct][i] = r[11];
            c[kO2Sm][i] = r[12];
            c[kLogCorr][i] = r[14] ? -int32_t(r[13]) : r[13];
        }
    }
    res.status = LogDecodeResult::Status::Ok;
    return res;
}

}  // namespace live
