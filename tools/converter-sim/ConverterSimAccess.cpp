// ConverterSim: settings, faults and records, as the tests see them.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "tools/converter-sim/ConverterSimImpl.h"

namespace sim {

namespace {
// Runs f with the simulator's lock held, so a setter that changes several fields shows the worker
// all of them or none, then calls Wake() once the lock is free again, so that the worker is not
// woken just to block on it. The setters and fault methods below go through here. Because the lock
// is held, f works on Impl's fields directly and leaves alone the public methods, which take the
// same lock.
template <typename F>
void Change(ConverterSim::Impl& d, F&& f) {
    {
        std::lock_guard lock(d.mu);
        f();
    }
    d.Wake();
}
}  // namespace

// --- settings ----------------------------------------------------------------------------

void ConverterSim::SetVersion(uint8_t version) {
    Change(*impl_, [&] { impl_->version = version; });
}

void ConverterSim::SetFrameRate(double framesPerSecond) {
    Change(*impl_, [&] {
        // 100 frames per second become a period of 10 ms; zero and negative rates become period 0,
        // which stands for no pacing and avoids the division by zero.
        impl_->framePeriodMs = framesPerSecond > 0 ? 1000.0 / framesPerSecond : 0.0;
    });
}

void ConverterSim::SetLinkTiming(double latencyMs, double bytesPerMs) {
    Change(*impl_, [&] {
        impl_->latencyMs = latencyMs;
        impl_->bytesPerMs = bytesPerMs;
        // Both directions get the same latency and rate; the packet size stays fixed.
        impl_->in.Configure(latencyMs, bytesPerMs, Impl::kPacketBytes);
        impl_->out.Configure(latencyMs, bytesPerMs, Impl::kPacketBytes);
    });
}

void ConverterSim::SetStopTailMs(double ms) {
    Change(*impl_, [&] { impl_->stopTailMs = std::max(0.0, ms); });
}

void ConverterSim::SetEepromProgress(int count, int burst, double intervalMs, double firstAfterMs) {
    Change(*impl_, [&] {
        // A count of 0 is valid: the write then stores its table at the next timer run, without
        // waiting for firstAfterMs.
        impl_->eepromCount = std::max(0, count);
        // At least 1, because RunTimers() lowers the bytes left by the burst size: with 0 its loop
        // would make no progress.
        impl_->eepromBurst = std::max(1, burst);
        impl_->eepromIntervalMs = std::max(0.0, intervalMs);
        impl_->eepromFirstMs = std::max(0.0, firstAfterMs);
    });
}

void ConverterSim::SetDataTimeoutMs(double ms) {
    // Not below 1 ms: the timer compares with >=, so 0 would drop the data command at the first
    // timer run after its letter.
    Change(*impl_, [&] { impl_->dataTimeoutMs = std::max(1.0, ms); });
}

void ConverterSim::SetWriteStallMs(double ms) {
    Change(*impl_, [&] { impl_->writeStallMs = std::max(1.0, ms); });
}

void ConverterSim::SetFirmwareIdleMs(double ms) {
    Change(*impl_, [&] { impl_->firmwareIdleMs = std::max(1.0, ms); });
}

void ConverterSim::SetStoredTable(const Table& t) {
    // The working table stays as it is; "fiuk" copies the stored one over it.
    Change(*impl_, [&] { impl_->stored = t; });
}

void ConverterSim::SetWorkingTable(const Table& t) {
    // Changes what "fiur" answers, and lasts only until "fiuk" or a completed "fiut" or "fiuw"
    // replaces it.
    Change(*impl_, [&] { impl_->working = t; });
}

void ConverterSim::SetLiveCorrection(int c) {
    Change(*impl_, [&] { impl_->correction = c; });
}

void ConverterSim::SetO2SensorType(int type) {
    Change(*impl_, [&] { impl_->engine.SetSensorType(type); });
}

void ConverterSim::SetIdealCurve(const std::array<uint8_t, 256>& ideal) {
    Change(*impl_, [&] { impl_->engine.SetIdealCurve(ideal); });
}

void ConverterSim::SetDriveCycle(std::vector<DrivePoint> cycle) {
    // The lambda captures by reference, so the move empties this function's own parameter and the
    // points are not copied again.
    Change(*impl_, [&] { impl_->engine.SetDriveCycle(std::move(cycle)); });
}

void ConverterSim::SetO2Noise(double sigmaAfr) {
    Change(*impl_, [&] { impl_->engine.SetNoise(sigmaAfr); });
}

void ConverterSim::SetO2DelayMs(int ms) {
    Change(*impl_, [&] { impl_->engine.SetDelayMs(ms); });
}

void ConverterSim::SetSeed(uint32_t seed) {
    Change(*impl_, [&] { impl_->engine.SetSeed(seed); });
}

void ConverterSim::SetFrameSource(std::function<FrameData(uint64_t)> source) {
    Change(*impl_, [&] { impl_->frameSource = std::move(source); });
}

// --- faults ------------------------------------------------------------------------------

void ConverterSim::ClearFaults() {
    // Returns each fault to its neutral value in one locked step. repliesServed needs no reset
    // here: it is not read while the kind is kNone, and SetTableReplyFault() restarts it.
    Change(*impl_, [&] {
        Impl& d = *impl_;
        d.echoCell = -1;
        d.echoKind = EchoFault::kNone;
        d.replyKind = TableReplyFault::kNone;
        d.corruptRanges.clear();
        d.droppedBytes.clear();
        d.dropAfterFrames = -1;
        d.dropAtByte = -1;
        d.silent = false;
        d.neverStops = false;
        d.firmwareAnswers.clear();
        d.firmwareAnswerPos = 0;
    });
}

void ConverterSim::SetEchoFault(int cell, EchoFault kind, uint8_t value) {
    // There is one echo fault at a time; a second call replaces the first.
    Change(*impl_, [&] {
        impl_->echoCell = cell;
        impl_->echoKind = kind;
        impl_->echoValue = value;
    });
}

void ConverterSim::SetTableReplyFault(TableReplyFault kind, int count, int cell,
                                      uint8_t value, int skip) {
    Change(*impl_, [&] {
        Impl& d = *impl_;
        d.replyKind = kind;
        // The count may be the whole table, 0..392, but the cell is an index and ends at 391, so
        // ReplyTable() can use both without checking them.
        d.replyCount = std::clamp(count, 0, proto::kTableSize);
        d.replyCell = std::clamp(cell, 0, proto::kTableSize - 1);
        d.replyValue = value;
        d.replySkip = std::max(0, skip);
        // Restarted so that `skip` counts good replies from this call, not from an earlier fault.
        d.repliesServed = 0;
    });
}

void ConverterSim::CorruptFrames(uint64_t first, uint64_t count) {
    // Ranges add up: each call appends one, and they stay until ClearFaults().
    Change(*impl_, [&] { impl_->corruptRanges.emplace_back(first, count); });
}

void ConverterSim::DropFrameByte(uint64_t frame, int byteIndex) {
    Change(*impl_, [&] {
        // Clamped to 0..9, the bytes of a frame with its CRC. Like the corrupt ranges, these
        // entries add up.
        impl_->droppedBytes.emplace_back(frame, std::clamp(byteIndex, 0, proto::kFrameSize - 1));
    });
}

void ConverterSim::DropAfterFrames(int64_t frames) {
    Change(*impl_, [&] { impl_->dropAfterFrames = frames; });
}

void ConverterSim::DropAfterBytes(int64_t bytes) {
    Change(*impl_, [&] { impl_->dropAtByte = bytes; });
}

void ConverterSim::SetSilent(bool silent) {
    Change(*impl_, [&] { impl_->silent = silent; });
}

void ConverterSim::SetNeverStops(bool on) {
    Change(*impl_, [&] {
        impl_->neverStops = on;
        // A stream that is already running is not started again, so its frame index is not reset.
        if (on && !impl_->streaming) impl_->StartStream(impl_->Now());
        // Cancels a stop whose tail is still running, which would otherwise end the stream after
        // all. Switching the setting off does not stop the stream; the next "fius" does.
        if (on) impl_->stopping = false;
    });
}

void ConverterSim::SetFirmwareAnswers(std::vector<int> answers) {
    Change(*impl_, [&] {
        impl_->firmwareAnswers = std::move(answers);
        // A new script starts at its first answer, however far the old one had got.
        impl_->firmwareAnswerPos = 0;
    });
}

void ConverterSim::LeaveFirmwareMode() {
    Change(*impl_, [&] {
        // Only firmware mode is left, so a call at another moment cannot cut off a table write or
        // a command's data. A partly taken block needs no clearing, as the next "fiud" does that.
        if (impl_->mode == Impl::Mode::kFirmware) impl_->mode = Impl::Mode::kCommand;
    });
}

// --- records -----------------------------------------------------------------------------

void ConverterSim::SetRecording(bool on) {
    std::lock_guard lock(impl_->mu);
    Impl& d = *impl_;
    d.recording = on;
    // Switching on keeps what is there and records from now on.
    if (on) return;
    // Freed, not only emptied: the owner turns records off to keep its memory flat.
    std::vector<uint8_t>().swap(d.received);
    std::vector<Command>().swap(d.commands);
    std::vector<std::vector<uint8_t>>().swap(d.blocks);
    // The index pointed into the list just freed. Left in place, it could later match an unrelated
    // command once recording is on again, and a write still in progress would add its bytes to
    // that one.
    d.writeRecord = Impl::kNoRecord;
}

std::vector<uint8_t> ConverterSim::ReceivedBytes() const {
    std::lock_guard lock(impl_->mu);
    return impl_->received;
}

std::vector<Command> ConverterSim::Commands() const {
    std::lock_guard lock(impl_->mu);
    return impl_->commands;
}

std::vector<std::string> ConverterSim::CommandNames() const {
    std::lock_guard lock(impl_->mu);
    std::vector<std::string> names;
    for (const Command& c : impl_->commands) names.push_back(c.name);
    return names;
}

size_t ConverterSim::CommandCount(const std::string& name) const {
    std::lock_guard lock(impl_->mu);
    // Reads the counters and not the command list, so it also works with recording off. A name
    // that was never taken gives 0 and is not inserted.
    const auto it = impl_->commandCounts.find(name);
    return it == impl_->commandCounts.end() ? 0 : it->second;
}

bool ConverterSim::WaitForCommand(const std::string& name, size_t n, int64_t realMs) const {
    // CommandCount() takes the lock for each check and releases it, so the worker can go on
    // between checks. With n = 0 this returns true at once.
    return WaitFor([&] { return CommandCount(name) >= n; }, realMs);
}

bool ConverterSim::WaitFor(const std::function<bool()>& pred, int64_t realMs) const {
    // Real time, whatever the clock's speed: a waiting test must not fail because a busy
    // machine held the simulator back.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    // pred is checked before the time limit, so a condition that already holds succeeds even with
    // realMs 0.
    while (!pred()) {
        // One last check at the deadline or at shutdown, since the condition may have come true
        // after the check above.
        if (std::chrono::steady_clock::now() >= end || plat::Clock::ShuttingDown()) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ConverterSim::ClearRecords() {
    std::lock_guard lock(impl_->mu);
    impl_->received.clear();
    impl_->commands.clear();
    // A "fiuw" in progress carries on and still stores its table, but its remaining bytes and its
    // completion are no longer entered in any record.
    impl_->writeRecord = Impl::kNoRecord;
    impl_->blocks.clear();
    // Counts restart too, so a later WaitForCommand() counts only commands taken after this call.
    impl_->commandCounts.clear();
    impl_->firmwareBlockCount = 0;
}

std::vector<std::vector<uint8_t>> ConverterSim::FirmwareBlocks() const {
    std::lock_guard lock(impl_->mu);
    return impl_->blocks;
}

size_t ConverterSim::FirmwareBlockCount() const {
    std::lock_guard lock(impl_->mu);
    return impl_->firmwareBlockCount;
}

bool ConverterSim::InFirmwareMode() const {
    std::lock_guard lock(impl_->mu);
    return impl_->mode == Impl::Mode::kFirmware;
}

bool ConverterSim::WritingTable() const {
    std::lock_guard lock(impl_->mu);
    // Both phases count as writing: taking the 392 bytes, and the progress bytes after them. The
    // new table is in place only when the second phase ends.
    return impl_->mode == Impl::Mode::kTableWrite || impl_->mode == Impl::Mode::kEeprom;
}

int ConverterSim::LiveCorrection() const {
    std::lock_guard lock(impl_->mu);
    return impl_->correction;
}

Table ConverterSim::StoredTable() const {
    std::lock_guard lock(impl_->mu);
    return impl_->stored;
}

Table ConverterSim::WorkingTable() const {
    std::lock_guard lock(impl_->mu);
    return impl_->working;
}

bool ConverterSim::Streaming() const {
    std::lock_guard lock(impl_->mu);
    return impl_->streaming;
}

uint64_t ConverterSim::StreamFrames() const {
    std::lock_guard lock(impl_->mu);
    return impl_->streamFrames;
}

uint64_t ConverterSim::FramesSent() const {
    std::lock_guard lock(impl_->mu);
    return impl_->framesSent;
}

uint64_t ConverterSim::BytesSent() const {
    std::lock_guard lock(impl_->mu);
    return impl_->bytesSent;
}

int ConverterSim::TpsCalibratedCode() const {
    std::lock_guard lock(impl_->mu);
    return impl_->tpsCalibrated;
}

std::vector<uint8_t> ConverterSim::LastMafWindowData() const {
    std::lock_guard lock(impl_->mu);
    // The two bytes of the last complete "fiug". A "fiug" that timed out does not change them, and
    // neither does ClearRecords().
    return impl_->mafWindowData;
}

}  // namespace sim
