// The converter simulator: the converter's side of the protocol, a small engine model
// and fault injection, for tests and manual runs (Qt-free; never linked into the program).
//
// Ownership and threads:
// - A ConverterSim owns a socket pair. Its own end is served by a worker std::thread that
//   Start() begins and Stop() (or the destructor) ends and joins. ProgramFd() is the
//   program's end: hand it to a SimByteLink or the simulated Bluetooth socket. The
//   simulator keeps ownership of every program fd it has handed out and closes them in its
//   destructor, so it must outlive every link over them; a program that wants to close
//   its end shuts it down (SimByteLink::Close) instead of closing the descriptor.
// - Every public function may be called from any thread, also while the worker runs.
//   Setters take effect for what the simulator does next; getters return copies.
//
// Timing: latency, byte rate, frame period and every wait of the simulator are program
// time (plat::Clock), so a test that speeds the clock up speeds the simulated link too.
// Defaults: a 115,200-baud serial module (11.52 bytes per ms each way, 1 ms latency) and
// 100 frames per second. Like a Bluetooth module the line passes bytes on in packets of
// up to 64 bytes, so each short write of the converter (a frame, an echo, a burst of
// EEPROM progress bytes) arrives whole; longer ones (the table) arrive in 64-byte pieces.
//
// The simulated converter: version byte 23; a stored (EEPROM) table and a working (RAM)
// table, both starting as the default table (output curve equal to the input code,
// default settings, switch cells 20/40/0/200/230/0, no temperature corrections).
// Commands are recognised as 4-byte groups "fiu" + letter, so an 8-byte write such as
// "fiusfiuv" is two commands, "fius" and "fiuv", and is recorded as such.
// - "fius": stops the stream. Frames in flight still arrive: the converter finishes the
//   frame in progress and goes on for StopTailMs (default 5 ms) unless another command
//   follows first.
// - "fiuv": answers the version byte.
// - "fiul": starts the stream: 10-byte frames with a correct CRC-8, the selector cycling
//   IAT, ECT, IAT correction, ECT correction. The engine model advances 10 ms per frame
//   whatever the frame rate. The frame index counts from 0 at each "fiul". The IAT code's
//   bits 0 and 1 are the idle and WOT switches: closed while the throttle code lies within
//   the working table's thresholds (cells 264/265 and 267/268), the other way round when
//   the invert cell (266, 269) is not 0.
// - "fiur": answers the 392 working-table bytes.
// - "fiuw": takes 392 bytes, echoing each; then sends the EEPROM progress bytes and
//   stores the table (stored and working). It is recorded when it begins, its data
//   growing with each byte taken; `complete` turns true once the table is stored. A
//   write that stalls for WriteStallMs (default 5000 ms) is abandoned without storing
//   anything; until then every byte that comes is a table byte, so after a write the
//   program gave up on, wait that long (or set it shorter) before the next command. The
//   long default keeps a sped-up clock from abandoning a write whose program side is slow
//   in real time between bytes.
// Other commands with data are recorded once their data is complete (or dropped).
// - "fiut" + 392 bytes: replaces the working table. "fiuc" + 2 bytes: the live correction
//   (magnitude, then 1 for negative). "fiug" + 2 bytes, "fiub" + 1 byte: recorded; the
//   "fiub" byte is the TPS smoothing cell (261) of the working table. Data that does not
//   complete within DataTimeoutMs is dropped.
// - "fiuk": reset: working table := stored table, stream stopped, live correction 0.
// - "fiuz": TPS calibration: the current TPS code becomes the calibrated idle code.
// - "fiud": firmware mode: each block (2 length bytes, high first, then that many bytes)
//   is kept and answered with 0x11, or with the next scripted answer. Firmware mode ends
//   after FirmwareIdleMs (default 10000 ms) without a byte, or with LeaveFirmwareMode().
// Link loss does not reset the converter: a stream that ran keeps running (its frames go
// nowhere) and is still running after Reconnect(), as a real converter behind a
// Bluetooth module does.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/Protocol.h"

namespace sim {

using Table = std::array<uint8_t, proto::kTableSize>;
using FrameData = std::array<uint8_t, proto::kFrameSize - 1>;  // bytes 0..8; CRC added

// The default table described above.
Table DefaultTable();

// A command as the converter parsed it.
struct Command {
    std::string name;           // e.g. "fius", "fiuv", "fiut"
    std::vector<uint8_t> data;  // its data bytes ("fiuw": every byte taken)
    int64_t atMs = 0;           // program time when the command was taken
    bool complete = true;       // false: its data stalled and was dropped ("fiuw": not
                                // stored yet, or abandoned)
};

// One point of the drive cycle; the model moves linearly from one point to the next and
// starts over after the last one.
struct DrivePoint {
    int64_t atMs;     // model time of the point, from the cycle's start
    int rpm;          // engine speed
    double throttle;  // throttle opening, percent 0..100
};

enum class EchoFault { kNone, kMissing, kWrong, kWithExtraBytes };
enum class TableReplyFault { kNone, kMissing, kShort, kCorruptCell };

class ConverterSim {
public:
    ConverterSim();
    ~ConverterSim();
    ConverterSim(const ConverterSim&) = delete;
    ConverterSim& operator=(const ConverterSim&) = delete;

    // The pseudo-terminal server's form: serves `fd` (owned, closed at the end) instead of
    // a socket pair; ProgramFd() is then -1 and Reconnect() is not available.
    static std::unique_ptr<ConverterSim> OverFd(int fd);

    void Start();
    void Stop();

    // The program's end of the current connection (-1 with OverFd).
    int ProgramFd() const;

    // Link loss: closes the simulator's end; the program's end reads end-of-file.
    // Returns once the end is closed.
    void DropConnection();
    // A new connection to the same converter: a new socket pair; returns its program fd.
    // The previous connection is closed if it was still open.
    int Reconnect();
    bool Connected() const;

    // --- settings ---------------------------------------------------------------------
    void SetVersion(uint8_t version);
    // Frames per second; 0 streams as fast as the line and the reader allow.
    void SetFrameRate(double framesPerSecond);
    // Both directions. bytesPerMs 0: no byte-rate limit.
    void SetLinkTiming(double latencyMs, double bytesPerMs);
    void SetStopTailMs(double ms);
    // EEPROM phase of "fiuw": `count` progress bytes in bursts of `burst`, one burst
    // every `intervalMs`, the first `firstAfterMs` after the last table byte. Default 392,
    // 1, 3 ms, the first after 500 ms: well after the last echo, so that a program that a
    // busy machine holds back does not find progress bytes in the last echo's receive.
    void SetEepromProgress(int count, int burst, double intervalMs, double firstAfterMs = 500);
    void SetDataTimeoutMs(double ms);  // data of "fiut", "fiuc", "fiug", "fiub"; default 1500
    void SetWriteStallMs(double ms);   // between table bytes of "fiuw"; default 5000
    void SetFirmwareIdleMs(double ms);
    void SetStoredTable(const Table& t);
    void SetWorkingTable(const Table& t);
    void SetLiveCorrection(int c);

    // Engine model.
    void SetO2SensorType(int type);  // 0..3 as the program's O2 sensor type box
    void SetIdealCurve(const std::array<uint8_t, 256>& ideal);
    void SetDriveCycle(std::vector<DrivePoint> cycle);
    void SetO2Noise(double sigmaAfr);  // standard deviation of the air-fuel ratio
    void SetO2DelayMs(int ms);         // transport delay from output to O2 reading
    void SetSeed(uint32_t seed);
    // Replaces the engine model: frame i (from the stream's start) carries these bytes
    // 0..8; the simulator adds the CRC. An empty function restores the model.
    void SetFrameSource(std::function<FrameData(uint64_t index)> source);

    // --- faults (each stays until changed; ClearFaults() removes all) -----------------
    void ClearFaults();
    // During "fiuw": at cell k, no echo / the echo `value` / the right echo plus 2 extra
    // bytes in the same write.
    void SetEchoFault(int cell, EchoFault kind, uint8_t value = 0);
    // "fiur" replies: after `skip` good replies, every reply is missing, `count` bytes
    // long, or has cell `cell` replaced by `value`.
    void SetTableReplyFault(TableReplyFault kind, int count = 0, int cell = 0,
                            uint8_t value = 0, int skip = 0);
    // Frames first .. first+count-1 of each stream get a wrong CRC.
    void CorruptFrames(uint64_t first, uint64_t count);
    // Frame `frame` of each stream goes out without its byte `byteIndex` (0..9).
    void DropFrameByte(uint64_t frame, int byteIndex);
    // The connection is dropped (as DropConnection) once `frames` frames of the current or
    // next stream, or `bytes` bytes of this connection, have been sent. -1: never. Each
    // triggers once.
    void DropAfterFrames(int64_t frames);
    void DropAfterBytes(int64_t bytes);
    // Takes everything in, answers nothing, sends nothing.
    void SetSilent(bool silent);
    // Streams from now on and ignores "fius" (and "fiuk"'s stop).
    void SetNeverStops(bool on);
    // Answers to firmware blocks, in order: a byte value, or -1 for no answer. Once the
    // script is used up, blocks are answered with 0x11.
    void SetFirmwareAnswers(std::vector<int> answers);
    void LeaveFirmwareMode();

    // --- what happened ----------------------------------------------------------------
    // Records are on by default: every byte, command and firmware block taken is kept
    // until ClearRecords(). Off, for an owner that runs for hours (the demo), none is kept
    // and what was kept goes: ReceivedBytes(), Commands(), CommandNames() and
    // FirmwareBlocks() stay empty, while the counts go on (CommandCount, WaitForCommand,
    // FirmwareBlockCount; one count per command name, so they stay small).
    void SetRecording(bool on);
    std::vector<uint8_t> ReceivedBytes() const;
    std::vector<Command> Commands() const;
    std::vector<std::string> CommandNames() const;
    size_t CommandCount(const std::string& name) const;
    // Waits until `name` has been taken at least `n` times in all, at most realMs real
    // milliseconds (whatever the clock's speed).
    bool WaitForCommand(const std::string& name, size_t n = 1, int64_t realMs = 60000) const;
    // Waits until pred() holds, at most realMs real milliseconds; pred runs without the
    // simulator's lock.
    bool WaitFor(const std::function<bool()>& pred, int64_t realMs = 60000) const;
    void ClearRecords();

    std::vector<std::vector<uint8_t>> FirmwareBlocks() const;  // with their length bytes
    size_t FirmwareBlockCount() const;  // blocks taken since the records were cleared
    bool InFirmwareMode() const;
    // True from "fiuw" until the table is stored or the write is abandoned.
    bool WritingTable() const;
    int LiveCorrection() const;
    Table StoredTable() const;
    Table WorkingTable() const;
    bool Streaming() const;
    uint64_t StreamFrames() const;  // frames of the current (or last) stream
    uint64_t FramesSent() const;    // frames put on the line by every stream so far
    uint64_t BytesSent() const;     // bytes written on every connection
    int TpsCalibratedCode() const;  // -1 before the first "fiuz"
    std::vector<uint8_t> LastMafWindowData() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
