// ConverterSim's state, shared by its .cpp files (lifecycle and I/O, commands, stream).
//
// Everything below `mu` is guarded by it. The worker holds it except while it waits in
// ppoll(); public functions take it for each call.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/EngineModel.h"
#include "tools/converter-sim/LineModel.h"

namespace sim {

struct ConverterSim::Impl {
    enum class Mode { kCommand, kData, kTableWrite, kEeprom, kFirmware };

    Impl();
    ~Impl();

    // --- worker (ConverterSim.cpp) ---
    void Run();
    void Wake() const;
    double Now() const;
    void HandleRequests();
    void ReadInput(double now);
    bool Flush(double now);  // true when the socket took less than was due
    double NextEventMs(double now, bool blocked) const;
    void Disconnect();       // our end closed; the converter itself goes on
    void Adopt(int simFd);   // a new connection
    void Emit(const uint8_t* data, size_t count, double now);
    void Emit(uint8_t byte, double now) { Emit(&byte, 1, now); }

    // --- commands (ConverterSimCommands.cpp) ---
    void ProcessInput(double now);
    void Take(uint8_t byte, double now);
    void Dispatch(const std::string& name, double now);
    void FinishData(double now);
    void TakeTableByte(uint8_t byte, double now);
    void TakeFirmwareByte(uint8_t byte, double now);
    void ReplyTable(double now);
    void RunTimers(double now);
    void Record(const std::string& name, double now, bool complete = true);
    void Keep(Command c);  // counts it, and records it when recording

    // --- stream (ConverterSimStream.cpp) ---
    void StartStream(double now);
    void RequestStop(double now);
    void FinishStop();
    bool Unpaced() const;
    void GenerateFrames(double now);
    void EmitFrame(double now);
    FrameData ModelFrame();

    mutable std::mutex mu;
    mutable std::condition_variable cv;
    std::thread worker;
    bool running = false;
    bool stopRequested = false;
    int wakeFd = -1;

    // Connection.
    bool isSocket = true;
    bool overFd = false;
    int simFd = -1;
    int programFd = -1;
    std::vector<int> handedOut;  // every program fd, closed at the end
    int pendingSimFd = -1;       // Reconnect() hands this to the worker
    bool dropRequested = false;
    uint64_t connPushed = 0;     // bytes put on the line on this connection
    uint64_t connWritten = 0;    // bytes written on this connection
    int64_t dropAtByte = -1;     // close once connWritten reaches this

    // Line.
    LineModel in;
    LineModel out;
    double latencyMs = 1.0;
    double bytesPerMs = 11.52;
    static constexpr size_t kPacketBytes = 64;

    // Converter.
    uint8_t version = 23;
    Table stored;
    Table working;
    int correction = 0;
    std::vector<uint8_t> mafWindowData;
    int tpsCalibrated = -1;
    int lastTps = 0;

    // Parser.
    Mode mode = Mode::kCommand;
    std::string cmd;             // the command being assembled, up to 4 bytes
    std::string dataFor;         // command whose data is being collected
    size_t dataNeed = 0;
    std::vector<uint8_t> data;
    double lastInMs = 0;         // when the last byte of a data phase came
    double dataTimeoutMs = 1500;
    double writeStallMs = 5000;
    static constexpr size_t kNoRecord = static_cast<size_t>(-1);
    size_t writeRecord = kNoRecord;  // the "fiuw" record being filled
    int writeCell = 0;
    Table writeBuf{};
    int eepromCount = proto::kTableSize;
    int eepromBurst = 1;
    double eepromIntervalMs = 3;
    double eepromFirstMs = 500;  // the first burst, after the last table byte
    int eepromLeft = 0;
    int eepromSent = 0;
    double eepromNextMs = 0;
    double firmwareIdleMs = 10000;
    size_t blockNeed = 0;        // bytes of the current block, length bytes included
    std::vector<uint8_t> block;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<int> firmwareAnswers;
    size_t firmwareAnswerPos = 0;

    // Stream.
    bool streaming = false;
    bool stopping = false;
    double stopAtMs = 0;
    double stopTailMs = 5;
    double framePeriodMs = 10;
    double nextFrameMs = 0;
    uint64_t streamFrames = 0;
    uint64_t framesSent = 0;
    uint8_t selector = 0;
    EngineModel engine;
    std::function<FrameData(uint64_t)> frameSource;

    // Faults.
    int echoCell = -1;
    EchoFault echoKind = EchoFault::kNone;
    uint8_t echoValue = 0;
    TableReplyFault replyKind = TableReplyFault::kNone;
    int replyCount = 0;
    int replyCell = 0;
    uint8_t replyValue = 0;
    int replySkip = 0;
    int repliesServed = 0;
    std::vector<std::pair<uint64_t, uint64_t>> corruptRanges;  // first, count
    std::vector<std::pair<uint64_t, int>> droppedBytes;        // frame, byte index
    int64_t dropAfterFrames = -1;
    bool silent = false;
    bool neverStops = false;

    // Records.
    bool recording = true;
    std::vector<uint8_t> received;
    std::vector<Command> commands;
    std::map<std::string, size_t> commandCounts;  // by name, recording or not
    size_t firmwareBlockCount = 0;
    uint64_t bytesSent = 0;
};

}  // namespace sim
