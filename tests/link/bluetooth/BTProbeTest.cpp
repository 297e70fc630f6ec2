// The device probe against simulated devices: the status texts as the user reads them,
// the result and what is left open.
#include <gtest/gtest.h>

#include "link/Protocol.h"
#include "tests/link/bluetooth/BtSimFixture.h"

namespace {

using bt::sim::DeviceKind;
using bttest::kAdvice;
using bttest::kSppUuid;
using bttest::ServiceLine;

// The log line of the Serial Port service, which follows the device name in many of the expected
// logs.
const QString kSpp = ServiceLine("SerialPort", kSppUuid);

class BTProbeTest : public bttest::BtSimTest {
  protected:
    // Real time: the drain's 500 ms of silence and the 1000 ms version receive then
    // outlast any pause of a loaded machine, so a pause is never taken for the silence.
    static void RealTime() { plat::Clock::SetSpeed(1); }
    bool Probe(int index) {
        // The index refers to the paired list, so the list is fetched again first. That way a
        // device added or cleared since the last probe is taken into account.
        link->GetPairedDevices();
        return link->TryConnectServices(index);
    }
    // Joins the commands the converter has seen into one line for failure messages.
    std::string Commands() const {
        std::string out;
        for (const auto& c : converter.CommandNames()) out += c + " ";
        return out;
    }
};

TEST_F(BTProbeTest, AcceptedConverterReportsEachStepAndStaysOpen) {
    RealTime();
    Add("Converter", "00:1A:7D:DA:71:13", DeviceKind::kConverter);
    ASSERT_TRUE(Probe(0));
    // Each status update carries the whole log so far, not just the new line, so every expected
    // text begins with the one before it. The last one equals FStatusLog.
    const QString steps[] = {
        "\nConverter",
        "\nConverter" + kSpp,
        "\nConverter" + kSpp + "\nBNTR: 1\nBR: 1\nOK!\nReaded[0]=23",
        "\nConverter" + kSpp + "\nBNTR: 1\nBR: 1\nOK!\nReaded[0]=23" +
            QString::fromUtf8("\nПрошивка/Firmvare V:2.3"),
    };
    ASSERT_EQ(status.texts.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) EXPECT_EQ(status.texts[i], steps[i]) << i;
    EXPECT_EQ(link->FStatusLog, steps[3]);
    // One byte was received, and its value 23 is what the log shows as version 2.3.
    EXPECT_EQ(link->FProbe.BR, 1);
    EXPECT_EQ(link->FProbe.Reply[0], 23);
    EXPECT_EQ(link->FDeviceIndex, 0);

    // The socket stays connected: the converter answers again.
    link->SendCommand(proto::kStopVersion);
    uint8_t v = 0;
    EXPECT_EQ(link->ReceiveBuffer(&v, 1, 1000), 1);
    EXPECT_EQ(v, 23);
}

TEST_F(BTProbeTest, VersionIsShownAsTensPointUnits) {
    RealTime();
    struct Case {
        uint8_t version;
        const char* shown;
    };
    // The last decimal digit goes behind the point. 5 needs a zero put before it, 100 has two
    // digits before the point, and 0 and 255 are the ends of the byte's range.
    for (const Case& c : {Case{5, "0.5"}, Case{100, "10.0"}, Case{0, "0.0"}, Case{255, "25.5"}}) {
        SCOPED_TRACE(c.shown);
        converter.SetVersion(c.version);
        // Each case starts with a single device at index 0 and empty logs, so the text compared
        // belongs to this case alone.
        world->ClearDevices();
        Add("Converter", "00:1A:7D:DA:71:13", DeviceKind::kConverter);
        status.texts.clear();
        link->FStatusLog.clear();
        ASSERT_TRUE(Probe(0));
        EXPECT_TRUE(link->FStatusLog.endsWith("]=" + QString::number(c.version) +
                                              QString::fromUtf8("\nПрошивка/Firmvare V:") +
                                              c.shown));
    }
}

TEST_F(BTProbeTest, SilentDeviceFailsAndIsClosed) {
    auto dev = Add("Silent", "11:22:33:44:55:66", DeviceKind::kSilent);
    EXPECT_FALSE(Probe(0));
    // One byte was wanted and none came, which makes the probe fail. With nothing received there
    // is no Readed line.
    EXPECT_EQ(link->FStatusLog,
              "\nSilent" + kSpp + QString::fromUtf8("\nBNTR: 1\nBR: 0\nОШИБКА/FALSE!"));
    EXPECT_EQ(link->FProbe.BR, 0);
    // One drain write, nothing came, then the version query.
    const std::string sent(reinterpret_cast<const char*>(dev->Received().data()),
                           dev->Received().size());
    // The whole traffic is compared, so another drain round or a repeated version query would fail
    // here.
    EXPECT_EQ(sent, "fiusfiusfiuv");
    uint8_t b = 0;
    EXPECT_THROW(link->SendBuffer(&b, 1), plat::Exception);  // closed
}

TEST_F(BTProbeTest, DeviceWithoutTheProfileListsEveryServiceAndIsNotOpened) {
    auto dev = Add("Headset", "11:22:33:44:55:66", DeviceKind::kNoSerialPort);
    EXPECT_FALSE(Probe(0));
    // The log ends with the service lines. No BNTR line follows, because the byte exchange is not
    // started without the profile.
    EXPECT_EQ(link->FStatusLog,
              "\nHeadset" + ServiceLine("Audio Sink", "0000110B 0000 1000 8000 00805F9B34FB") +
                  ServiceLine("Handsfree", "0000111E 0000 1000 8000 00805F9B34FB"));
    EXPECT_EQ(dev->Connects(), 0);
    EXPECT_FALSE(link->HasSocket());
}

TEST_F(BTProbeTest, SecondServiceIsTheProfile) {
    RealTime();
    Add("Converter", "00:1A:7D:DA:71:13", DeviceKind::kConverter,
        {{"Audio Sink", bt::Uuid::FromShort(0x110B)}, {"SPP Dev", bt::kSerialPortUuid}});
    ASSERT_TRUE(Probe(0));
    const QString services = "\nConverter" +
                             ServiceLine("Audio Sink", "0000110B 0000 1000 8000 00805F9B34FB") +
                             ServiceLine("SPP Dev", kSppUuid);
    // Index 0 is the device name, 1 adds the first service and 2 the second. A fourth text proves
    // that the probe went on from there.
    ASSERT_GE(status.texts.size(), 4u);
    EXPECT_EQ(status.texts[2], services);  // both lines reported before the socket opens
    EXPECT_EQ(link->FStatusLog, services + "\nBNTR: 1\nBR: 1\nOK!\nReaded[0]=23" +
                                    QString::fromUtf8("\nПрошивка/Firmvare V:2.3"));
}

// Not even the device name is logged: with no service to list, the user sees no status text at
// all.
TEST_F(BTProbeTest, DeviceWithoutServicesFailsSilently) {
    Add("Empty", "11:22:33:44:55:66", DeviceKind::kNoServices);
    EXPECT_FALSE(Probe(0));
    EXPECT_TRUE(link->FStatusLog.isEmpty());
    EXPECT_TRUE(status.texts.empty());
}

TEST_F(BTProbeTest, FailuresAreReportedThenPaused) {
    struct Case {
        const char* what;
        DeviceKind kind;
        QString log;
        int64_t atLeastMs;
    };
    // The limits are in program time. Each failure is followed by a pause of 5000 ms, and the
    // device that never falls silent first uses up the drain's bound. When the services raise, the
    // log has no device name, since the failure comes before that line is written.
    const Case cases[] = {
        {"services raise", DeviceKind::kServicesRaise,
         "\n\n  GetServices_exception: \nSimulated failure" + kAdvice, 5000},
        {"connect raises", DeviceKind::kConnectRaises,
         "\nOdd" + kSpp + "\n ConnectionToAddress_exception:\n Simulated failure" + kAdvice, 5000},
        // The drain ends after its bound and counts as a failed probe.
        {"never silent", DeviceKind::kNeverSilent,
         "\nOdd" + kSpp +
             "\n ConnectionToAddress_exception:\n The device keeps sending after the stop command" +
             kAdvice,
         TBTMethod::kDrainBoundMs + 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->ClearDevices();
        auto dev = Add("Odd", "11:22:33:44:55:66", c.kind);
        link->FStatusLog.clear();
        int64_t t0 = plat::Clock::NowMs();
        EXPECT_FALSE(Probe(0));
        EXPECT_GE(plat::Clock::NowMs() - t0, c.atLeastMs);
        EXPECT_EQ(link->FStatusLog, c.log);
        uint8_t b = 0;
        // A failure before the socket is created leaves none to test. Where one is left, it must
        // be closed already, so a send raises.
        if (link->HasSocket()) {
            EXPECT_THROW(link->SendBuffer(&b, 1), plat::Exception);
        }
        if (c.kind == DeviceKind::kNeverSilent) {
            // No version query went out to a device that never fell silent.
            const auto got = dev->Received();
            EXPECT_EQ(std::string(got.begin(), got.end()).find("fiuv"), std::string::npos);
        }
    }
    // Probe failures go to the status log alone and never open a dialog.
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(BTProbeTest, LongerAnswerThanTheAreaIsNotReadPastIt) {
    RealTime();
    Add("Converter", "00:1A:7D:DA:71:13", DeviceKind::kConverter);
    // The probe keeps the BNTR set here and compares it with what arrived: 12 wanted, 1 received,
    // so it fails. The byte that did come is still listed, unlike with the silent device, where BR
    // is 0.
    link->FProbe.BNTR = 12;
    EXPECT_FALSE(Probe(0));
    EXPECT_EQ(
        link->FStatusLog,
        "\nConverter" + kSpp + QString::fromUtf8("\nBNTR: 12\nBR: 1\nОШИБКА/FALSE!\nReaded[0]=23"));
}

TEST_F(BTProbeTest, FramesInFlightAreDrainedBeforeTheVersion) {
    RealTime();
    Add("Converter", "00:1A:7D:DA:71:13", DeviceKind::kConverter);
    ASSERT_TRUE(Probe(0));
    // The stream runs and keeps running across a new connection.
    link->SendCommand(proto::kStopStream);
    // Waiting for more than 20 frames makes sure the stream is really running when the second
    // probe starts. Were one of its bytes taken for the version, Readed[0] would not be 23.
    ASSERT_TRUE(converter.WaitFor([&] { return converter.StreamFrames() > 20; }));
    // The frame in progress still comes after "fius".
    link->FStatusLog.clear();
    ASSERT_TRUE(Probe(0)) << link->FStatusLog.toStdString();
    EXPECT_TRUE(
        link->FStatusLog.endsWith(QString::fromUtf8("\nReaded[0]=23\nПрошивка/Firmvare V:2.3")))
        << link->FStatusLog.toStdString();
}

TEST_F(BTProbeTest, ReconnectionRestartsARunningStream) {
    RealTime();
    struct Case {
        bool streamActive;
        bool restarted;
    };
    // Both cases ask for a reconnection, and the probe clears that request either way. Only
    // FStreamActive decides whether the stream command follows the version query.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.streamActive);
        world->ClearDevices();
        Add("Converter", "00:1A:7D:DA:71:13", DeviceKind::kConverter);
        // Earlier commands are dropped, or a fiul from the first case would be counted in the
        // second.
        converter.ClearRecords();
        link->FReconnectRequest = true;
        link->FStreamActive = c.streamActive;
        ASSERT_TRUE(Probe(0));
        EXPECT_FALSE(link->FReconnectRequest.load());
        if (c.restarted) {
            // The converter may record the command after Probe has returned, so the test waits for
            // it before looking at the order.
            ASSERT_TRUE(converter.WaitForCommand("fiul"));
            EXPECT_EQ(converter.CommandNames().back(), "fiul") << Commands();
            // The last three commands are fiuv, one more, and fiul: the stream starts again only
            // after the version has been asked for.
            EXPECT_EQ(converter.CommandNames()[converter.CommandNames().size() - 3], "fiuv");
        } else {
            // Proving that nothing was sent needs a wait, so that a late command would be on
            // record before the count is read.
            plat::Clock::SleepMs(300);
            EXPECT_EQ(converter.CommandCount("fiul"), 0u) << Commands();
        }
        // Ends the stream restarted by the first case, so the next one begins with a quiet
        // converter.
        link->SendCommand(proto::kStop);
    }
}

}  // namespace
