// ConverterSim: the converter's command parser and its answers.
#include <algorithm>

#include "tools/converter-sim/ConverterSimImpl.h"

namespace sim {

namespace {
// Take() compares its buffer with an equally long start of this prefix, so an unfinished "f" or
// "fi" is kept until more bytes come.
constexpr std::string_view kPrefix = "fiu";
// Sent after the right echo for kWithExtraBytes: a cell byte 0x07 is answered with 07 AA 55.
constexpr uint8_t kExtraEcho[2] = {0xAA, 0x55};
}  // namespace

// For commands that are noted without data bytes; the time is cut to whole milliseconds.
void ConverterSim::Impl::Record(const std::string& name, double now, bool complete) {
    Command c;
    c.name = name;
    c.atMs = static_cast<int64_t>(now);
    c.complete = complete;
    Keep(std::move(c));
}

void ConverterSim::Impl::Keep(Command c) {
    // Counted even when nothing is recorded, so waiting for a command works in both cases. Data
    // commands that timed out count as well.
    ++commandCounts[c.name];
    if (recording) commands.push_back(std::move(c));
}

// Feeds the bytes that are due to Take() one by one, since a byte can change the mode and with it
// the meaning of the next. The loop runs over a copy and removes from the line only what was used:
// if the 392nd table byte comes with a following command, that command stays queued until the
// EEPROM phase is over.
void ConverterSim::Impl::ProcessInput(double now) {
    if (in.Empty() || mode == Mode::kEeprom) return;
    std::vector<uint8_t> due;
    in.CopyDue(now, due, in.Size());
    size_t used = 0;
    for (uint8_t b : due) {
        // While it writes its EEPROM the converter reads nothing; the bytes wait.
        if (mode == Mode::kEeprom) break;
        Take(b, now);
        ++used;
    }
    in.Drop(used);
}

void ConverterSim::Impl::Take(uint8_t byte, double now) {
    // Recorded before parsing, so bytes that the resynchronising below throws away are in the
    // record too.
    if (recording) received.push_back(byte);
    switch (mode) {
    case Mode::kData:
        data.push_back(byte);
        lastInMs = now;
        if (data.size() >= dataNeed) FinishData(now);
        return;
    case Mode::kTableWrite: TakeTableByte(byte, now); return;
    case Mode::kFirmware: TakeFirmwareByte(byte, now); return;
    case Mode::kEeprom:
    case Mode::kCommand: break;
    }
    // For "fifiuv" the buffer grows to "fif", which cannot begin a command; it shrinks to "f", and
    // the rest completes "fiuv".
    cmd.push_back(static_cast<char>(byte));
    // Resynchronise on the prefix: drop leading bytes until what is left can begin a command.
    while (!cmd.empty() &&
           kPrefix.substr(0, std::min(cmd.size(), kPrefix.size())) !=
               std::string_view(cmd).substr(0, std::min(cmd.size(), kPrefix.size())))
        cmd.erase(cmd.begin());
    if (cmd.size() == 4) {
        std::string name = cmd;
        // Emptied before the command runs, so that parsing starts afresh when a data, table or
        // firmware phase returns to command mode.
        cmd.clear();
        Dispatch(name, now);
    }
}

void ConverterSim::Impl::Dispatch(const std::string& name, double now) {
    char letter = name[3];
    // A stop in progress is over once the converter turns to another command.
    if (stopping && letter != 's') FinishStop();

    // Switches to data mode without recording; FinishData() or the timeout does that. The timeout
    // starts at the command letter, so a command followed by no data at all expires too.
    auto collect = [&](size_t need) {
        mode = Mode::kData;
        dataFor = name;
        dataNeed = need;
        data.clear();
        lastInMs = now;
    };
    switch (letter) {
    case 's':
        Record(name, now);
        RequestStop(now);
        return;
    case 'v':
        Record(name, now);
        Emit(version, now);
        return;
    case 'l':
        Record(name, now);
        StartStream(now);
        return;
    case 'r':
        Record(name, now);
        ReplyTable(now);
        return;
    case 'w':
        // Ends the stream at once, without the tail that "fius" allows.
        if (!neverStops) streaming = false;
        mode = Mode::kTableWrite;
        dataFor = name;
        writeCell = 0;
        data.clear();
        lastInMs = now;
        // Recorded at once and filled as the bytes come, so that a test sees how far a
        // write got without waiting for its stall time.
        Record(name, now, false);
        // Without recording nothing was appended, so size() - 1 would not be this write's entry.
        writeRecord = recording ? commands.size() - 1 : kNoRecord;
        return;
    case 't': collect(proto::kTableSize); return;
    case 'c':
    case 'g': collect(2); return;
    case 'b': collect(1); return;
    case 'k':
        Record(name, now);
        // Undoes whatever "fiut" and "fiub" changed since the last stored table.
        working = stored;
        correction = 0;
        if (!neverStops) streaming = false;
        return;
    case 'z':
        Record(name, now);
        tpsCalibrated = lastTps;
        return;
    case 'd':
        Record(name, now);
        if (!neverStops) streaming = false;
        mode = Mode::kFirmware;
        block.clear();
        blockNeed = 0;
        lastInMs = now;
        return;
    default:
        // The four bytes are used up, and a stop in progress has already been finished above.
        Record(name, now);  // not a command of this converter; ignored
        return;
    }
}

// Take() calls this as soon as the needed count is reached, so `data` has exactly that length: 392
// bytes fit the working table, and the indexes below exist.
void ConverterSim::Impl::FinishData(double now) {
    Command c;
    c.name = dataFor;
    c.data = data;
    c.atMs = static_cast<int64_t>(now);
    Keep(std::move(c));
    mode = Mode::kCommand;
    switch (dataFor[3]) {
    case 't': std::copy(data.begin(), data.end(), working.begin()); break;
    // Any second byte other than 0 means negative: {5, 1} gives -5, {5, 0} gives 5.
    case 'c': correction = data[1] ? -static_cast<int>(data[0]) : static_cast<int>(data[0]); break;
    case 'g': mafWindowData = data; break;
    case 'b': working[261] = data[0]; break;
    default: break;
    }
}

// Collects the table in writeBuf, leaving the stored and working tables untouched until the EEPROM
// phase ends, so an abandoned write changes neither. The mode changes with the 392nd byte, which
// keeps the cell index within 0..391.
void ConverterSim::Impl::TakeTableByte(uint8_t byte, double now) {
    int cell = writeCell++;
    writeBuf[static_cast<size_t>(cell)] = byte;
    data.push_back(byte);
    // The index fails this check when recording is off or the records were cleared during the
    // write.
    if (writeRecord < commands.size()) commands[writeRecord].data.push_back(byte);
    lastInMs = now;
    // kMissing matches neither case inside, so nothing is sent; the byte itself has still been
    // taken.
    if (cell == echoCell && echoKind != EchoFault::kNone) {
        if (echoKind == EchoFault::kWrong) Emit(echoValue, now);
        if (echoKind == EchoFault::kWithExtraBytes) {
            uint8_t burst[3] = {byte, kExtraEcho[0], kExtraEcho[1]};
            Emit(burst, sizeof burst, now);
        }
    } else {
        Emit(byte, now);
    }
    if (writeCell < proto::kTableSize) return;
    mode = Mode::kEeprom;
    eepromLeft = eepromCount;
    eepromSent = 0;
    // With the defaults the 392 progress bytes leave from 500 ms to 500 + 391 * 3 = 1673 ms after
    // the last table byte.
    eepromNextMs = now + eepromFirstMs;
}

void ConverterSim::Impl::TakeFirmwareByte(uint8_t byte, double now) {
    lastInMs = now;
    block.push_back(byte);
    // The total includes the two length bytes: 01 04 gives 2 + 256 + 4 = 262. A length of 00 00
    // gives 2, so that block is complete at once.
    if (block.size() == 2) blockNeed = 2 + (static_cast<size_t>(block[0]) << 8) + block[1];
    if (block.size() < 2 || block.size() < blockNeed) return;
    ++firmwareBlockCount;
    if (recording) blocks.push_back(block);
    block.clear();
    blockNeed = 0;
    int answer = proto::kFirmwareAck;
    if (firmwareAnswerPos < firmwareAnswers.size()) answer = firmwareAnswers[firmwareAnswerPos++];
    // A scripted -1 uses up its place in the script and sends nothing, though the block is
    // counted.
    if (answer >= 0) Emit(static_cast<uint8_t>(answer), now);
}

void ConverterSim::Impl::ReplyTable(double now) {
    // A copy, so a corrupted cell appears in the reply only and not in the working table.
    Table reply = working;
    size_t count = reply.size();
    // Replies are counted only while a fault is set. With skip 2 the counter reads 0 and 1 for two
    // good replies, and the third is faulty.
    if (replyKind != TableReplyFault::kNone && repliesServed++ >= replySkip) {
        switch (replyKind) {
        case TableReplyFault::kMissing: return;
        case TableReplyFault::kShort: count = static_cast<size_t>(replyCount); break;
        case TableReplyFault::kCorruptCell:
            reply[static_cast<size_t>(replyCell)] = replyValue;
            break;
        case TableReplyFault::kNone: break;
        }
    }
    Emit(reply.data(), count, now);
}

void ConverterSim::Impl::RunTimers(double now) {
    switch (mode) {
    case Mode::kData:
        if (now - lastInMs >= dataTimeoutMs) {
            // Kept with the bytes that did come and marked incomplete; none of them is applied.
            Keep(Command{dataFor, data, static_cast<int64_t>(now), false});
            mode = Mode::kCommand;
        }
        break;
    case Mode::kTableWrite:
        // A write that stalls is abandoned; nothing is stored, its record stays incomplete.
        if (now - lastInMs >= writeStallMs) {
            writeRecord = kNoRecord;
            mode = Mode::kCommand;
        }
        break;
    case Mode::kEeprom:
        // Sends every burst that is due, so a late call catches up in one go.
        while (eepromLeft > 0 && now >= eepromNextMs) {
            int n = std::min(eepromBurst, eepromLeft);
            std::vector<uint8_t> burst;
            // The bytes count up from 1 and wrap at 256: the 256th is 0 and the 392nd is 136.
            for (int i = 0; i < n; ++i) burst.push_back(static_cast<uint8_t>(++eepromSent));
            Emit(burst.data(), burst.size(), now);
            eepromLeft -= n;
            // Added to the planned time and not to `now`, so late calls do not stretch the
            // schedule.
            eepromNextMs += eepromIntervalMs;
        }
        if (eepromLeft <= 0) {
            // Reached in the same pass that sends the last burst; both tables change together.
            stored = writeBuf;
            working = writeBuf;
            if (writeRecord < commands.size()) commands[writeRecord].complete = true;
            writeRecord = kNoRecord;
            mode = Mode::kCommand;
        }
        break;
    case Mode::kFirmware:
        if (now - lastInMs >= firmwareIdleMs) {
            // A partly received block is discarded without being counted or answered.
            block.clear();
            mode = Mode::kCommand;
        }
        break;
    case Mode::kCommand: break;
    }
}

}  // namespace sim
