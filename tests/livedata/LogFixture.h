// A logger wired as the main form wires it, over a scripted link, with a recording first
// listener in the main form's place.
#pragma once

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "link/LinkState.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/TabGrid.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "tests/common/QtTestUtil.h"
#include "tests/livedata/ScriptLink.h"

namespace testlive {

// Tests send start and stop messages through a broadcaster, and the recorder keeps the id of each
// message dispatched to it, plus a full copy of three kinds whose contents matter. The fixture
// builds the broadcaster, table, transport and logger in dependency order and takes the logger
// down first. Stopping is asynchronous, so a test calls StopStream and then WaitReaderEnded before
// relying on a quiet reader.
struct Recorder : TListener {
    std::vector<int32_t> ids;
    std::vector<TLiveDataMsg> live;
    std::vector<TAutoCorrMsg> status;
    std::vector<int32_t> smoothing;
    void Dispatch(TBroadcastMsg& m) override {
        ids.push_back(m.MsgID);
        // The id alone selects the cast, so a message must carry the id that belongs to its type.
        if (m.MsgID == msgLiveData) live.push_back(static_cast<TLiveDataMsg&>(m));
        if (m.MsgID == msgAutoCorrStatus) status.push_back(static_cast<TAutoCorrMsg&>(m));
        if (m.MsgID == msgMafSmoothing) smoothing.push_back(static_cast<TMafSmoothingMsg&>(m).Value);
    }
    size_t Count(int32_t id) const { return static_cast<size_t>(std::count(ids.begin(), ids.end(), id)); }
    void Clear() { *this = Recorder(); }
};

class LogFixture : public ::testing::Test {
protected:
    // A null byteLink selects the scripted link. A derived fixture's own link must already exist
    // here, so its holder has to be an earlier base class, not a member.
    explicit LogFixture(TByteLink* byteLink = nullptr) : gridWidget(100, 15) {
        bc.Subscribe(&rec);
        grid = std::make_unique<TTabGrid>(&gridWidget);
        grid->FillDefaults(25, 6500, 100);
        rxtx = std::make_unique<TRXTX>(nullptr, byteLink ? byteLink : &script, &bc, &link.FConnected);
        log = std::make_unique<TZelvoLog>(nullptr, grid.get(), rxtx.get(), &bc, &link);
    }
    ~LogFixture() override {
        // The reader ends while the test's clock speed still applies; the speed is global and
        // would otherwise leak into the next test.
        log.reset();
        plat::Clock::SetSpeed(1);
    }

    // As the main form's start button: stream flag on, then message 3.
    void StartStream(int o2Type = 0) {
        // Set before the broadcast because a failed start must leave it false when this call
        // returns.
        link.FStreamActive = true;
        link.FReconnectRequest = false;
        TLogControlMsg m(msgLogStart, o2Type);
        bc.Broadcast(&m);
    }
    void StopStream() {
        link.FStreamActive = false;
        TLogControlMsg m(msgLogStop);
        bc.Broadcast(&m);
    }
    bool WaitReaderEnded(int64_t realMs = 10000) {
        // Pumping lets the reader's hand-overs to this thread run while it finishes.
        return testutil::PumpUntil([this] { return !log->ReaderRunning(); }, realMs);
    }

    plat::DialogRecorder dialogs;
    TZelvoBroadcaster bc;
    Recorder rec;
    QTableWidget gridWidget;
    std::unique_ptr<TTabGrid> grid;
    // Declared before rxtx, which holds a pointer to FConnected, so it is destroyed after it.
    TLinkState link;
    ScriptLink script;
    std::unique_ptr<TRXTX> rxtx;
    std::unique_ptr<TZelvoLog> log;
};

// n samples with every channel at a base value, sample i's MAF and converter varied.
inline live::Channels MakeChannels(int n, int32_t maf = 100, int32_t tps = 50, int32_t rpm = 3000,
                                   int32_t o2 = 30) {
    live::Channels c;
    for (int i = 0; i < n; ++i) {
        // Zeroed first, so channels not set below, such as the marker, hold 0.
        live::Sample s{};
        s[live::kConverter] = 120;
        s[live::kMaf] = maf;
        s[live::kTps] = tps;
        s[live::kRpm] = rpm;
        s[live::kO2] = o2;
        s[live::kEnrichment] = 128;
        c.Append(s);
    }
    return c;
}

}  // namespace testlive
