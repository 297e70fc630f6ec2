// The .log file format (Qt-free): a 15-byte header, then one record per sample.
//
// Header: TPS raw minimum and maximum (low bytes), the marker "ZeLvO", then 0, two
// reserved bytes, the version 1 and four reserved bytes. The current record is 15 bytes;
// the older one 8 (converter, marker, enrichment, MAF, TPS, RPM high, RPM low, O2).
// The reader takes three forms, told apart by the first 15 bytes:
//   marker and version 1        -> 15-byte records
//   marker and another version  -> 9 more header bytes, then 8-byte records
//   no marker                   -> 8-byte records
// The two correction channels are not stored; a decoded log leaves them empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "livedata/core/Channels.h"

namespace live {

inline constexpr size_t kLogHeaderSize = 15;
inline constexpr size_t kLogRecordSize = 15;
inline constexpr size_t kLogOldRecordSize = 8;
inline constexpr size_t kLogOldExtraHeader = 9;
inline constexpr uint8_t kLogVersion = 1;
// Loading stops short of this many samples (about 24 hours of stream); beyond it a file
// is refused rather than exhausting memory.
inline constexpr size_t kLogMaxSamples = 24u * 3600u * 100u;

enum class LogForm { Current, OldMarked, OldPlain };

// The whole file image for the channels (channels beyond the converter channel's length
// are read as 0).
std::vector<uint8_t> EncodeLog(const Channels& channels, int32_t tpsMin, int32_t tpsMax);

struct LogDecodeResult {
    enum class Status {
        Ok,        // channels hold the samples (a partial last record is ignored)
        TooShort,  // no whole record (a header alone, or not even that): nothing read
        TooLarge,  // more than kLogMaxSamples records: nothing read
    };
    Status status = Status::TooShort;
    LogForm form = LogForm::Current;
    int32_t tpsMin = 0;  // header bytes 0 and 1, set whenever the header was complete
    int32_t tpsMax = 0;
    Channels channels;
};

LogDecodeResult DecodeLog(const uint8_t* data, size_t size, size_t maxSamples = kLogMaxSamples);

// The same decoding for a file read in pieces: the records go straight into the channels as
// they come, with no copy of the file.
class LogDecoder {
public:
    explicit LogDecoder(size_t maxSamples = kLogMaxSamples) : max_(maxSamples) {}
    // The next bytes of the file. False once it holds more than maxSamples records: the
    // rest need not be read.
    bool Feed(const uint8_t* data, size_t size);
    // The outcome of the bytes fed so far (a TooLarge result holds no samples).
    LogDecodeResult Finish();

private:
    void Records(const uint8_t* r, size_t n);

    size_t max_;
    bool headerDone_ = false;
    bool tooLarge_ = false;
    size_t skip_ = 0;  // header bytes of the older marked form still to pass
    size_t recordSize_ = kLogRecordSize;
    std::array<uint8_t, kLogHeaderSize> head_{};
    size_t headLen_ = 0;
    std::array<uint8_t, kLogRecordSize> part_{};  // a record split between two pieces
    size_t partLen_ = 0;
    LogDecodeResult res_;
};

}  // namespace live
