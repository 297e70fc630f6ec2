// The simulator's faults injected during each operation: every one must end in the
// program's own message (a toast, a box, the connection text), leave the user's table and
// files as they were, and never report success.
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

#include "livedata/core/Channels.h"
#include "platform/Clock.h"
#include "platform/CommonTexts.h"
#include "platform/Thread.h"
#include "tools/reliability/Harness.h"
#include "tools/reliability/Runs.h"

namespace rel {

namespace {

const QString kStateFile = QString::fromLatin1(texts::kStateFileName);
const QString kUserTab = QStringLiteral("user.tab");
const QString kUpdated =
    QString::fromUtf8("Firmware updated successfully.\n\nПрошивка успешно обновлена");

// A table the converter holds that differs from the default in every output cell.
sim::Table Modified() {
    sim::Table t = sim::DefaultTable();
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i / 2);
    return t;
}

// Frame i carries i in its converter byte, so a torn frame taken as data shows.
sim::FrameData Counting(uint64_t i) {
    const uint8_t slow[4] = {70, 90, 0xFE, 3};
    return {static_cast<uint8_t>(i),
            static_cast<uint8_t>(i & 3),
            128,
            80,
            40,
            0x12,
            0x34,
            60,
            slow[i & 3]};
}

struct Run {
    Harness& h;
    Checks& c;
    TTabbedForm& f() { return h.Form(); }
    // Bytes the converter has written on this connection (the only one so far).
    int64_t ConnectionBytes() { return static_cast<int64_t>(h.converter.BytesSent()); }
    void Outcome(const QString& what) {
        std::printf("outcome: %s\n", what.simplified().left(160).toUtf8().constData());
    }
    QString Shown() { return h.Journal(); }
};

// ---- search ------------------------------------------------------------------------------

// The search shows the failed probe in its connection text and does not connect.
void SearchFails(Run& r, const QString& line) {
    r.h.StartSearch();
    const bool shown = PumpUntil([&] { return r.f().TextConnection->text().contains(line); });
    r.c.Check(shown, QStringLiteral("the connection text never showed \"%1\": %2")
                         .arg(line, r.f().TextConnection->text().right(300)));
    r.c.Check(!r.h.Link().FConnected.load(), QStringLiteral("connected to a failing device"));
    r.c.Check(r.f().TimerBT->isActive(),
              QStringLiteral("the watchdog stopped without a connection"));
    if (shown) r.Outcome(QStringLiteral("connection text: ") + line);
}

void SearchSilence(Run& r) {
    r.h.converter.SetSilent(true);
    SearchFails(r, QString::fromUtf8("ОШИБКА/FALSE!"));
}

void SearchGarbage(Run& r) {
    // A paired device with the serial profile that sends without end.
    bt::sim::SimDeviceSetup s;
    s.name = "Converter";
    s.address = kConverterAddress;
    s.kind = bt::sim::DeviceKind::kNeverSilent;
    r.h.world->AddDevice(s);
    SearchFails(r, QStringLiteral("keeps sending"));
}

void SearchDrop(Run& r) {
    // The link drops while the probe drains it, once: the attempt fails, the next one
    // connects.
    std::thread dropper([&] {
        if (r.h.converter.WaitForCommand("fius")) r.h.converter.DropConnection();
    });
    r.h.StartSearch();
    const QString failed = QString::fromUtf8("ОШИБКА/FALSE!");
    bool sawFailure = false;
    const bool connected = PumpUntil([&] {
        sawFailure = sawFailure || r.f().TextConnection->text().contains(failed) ||
                     r.f().TextConnection->text().contains(QStringLiteral("exception"));
        return r.f().MTabControl->currentIndex() == 3 && !r.f().TimerBT->isActive() &&
               r.h.toasts->Has(QStringLiteral("OK"));
    });
    dropper.join();
    r.c.Check(sawFailure, QStringLiteral("the dropped attempt was not shown: ") +
                              r.f().TextConnection->text().right(300));
    r.c.Check(connected, QStringLiteral("the search did not recover with the next attempt"));
    r.c.Check(r.h.Image() == r.h.converter.WorkingTable(),
              QStringLiteral("the table read after the recovery differs from the converter's"));
    if (sawFailure && connected)
        r.Outcome(QStringLiteral("failed attempt shown, next attempt connected"));
}

// ---- table read --------------------------------------------------------------------------

// The read fails: an "Error" toast, never "OK", the form's table as it was.
void ReadFails(Run& r, const std::function<void()>& inject) {
    r.h.converter.SetWorkingTable(Modified());
    const tab::TabBytes before = r.h.Image();
    r.h.toasts->Clear();
    inject();
    r.h.TableObj().ReadFromConverter();
    const bool ended = PumpUntil([&] {
        return r.h.toasts->Has(QStringLiteral("Error")) || r.h.toasts->Has(QStringLiteral("OK"));
    });
    r.c.Check(ended, QStringLiteral("the read never ended: ") + r.Shown());
    r.c.Check(!r.h.toasts->Has(QStringLiteral("OK")), QStringLiteral("a failed read said OK"));
    r.c.Check(r.h.Image() == before, QStringLiteral("the form's table changed"));
    r.c.Check(!r.h.dialogs.Texts().isEmpty(), QStringLiteral("no message box: ") + r.Shown());
    r.Outcome(r.Shown());
}

// ---- table write -------------------------------------------------------------------------

// What a write under a fault may end in.
enum class WriteEnd {
    Fails,              // "Error", nothing stored
    FailsAfterStoring,  // "Error": the converter stored it but answers otherwise
    FailsOrVerified,    // "Error" and nothing stored, or "OK" with the stored table verified
};

// The form holds the modified table (read from the converter's working table), the
// converter's stored table is the default. The write fails: "Error", never "OK"; the
// converter stores nothing; the form's table as it was.
void WriteFails(Run& r, const std::function<void()>& inject, WriteEnd end = WriteEnd::Fails) {
    r.h.converter.SetWorkingTable(Modified());
    r.h.TableObj().ReadFromConverter();
    if (!r.c.Check(PumpUntil([&] { return r.h.toasts->Has(QStringLiteral("OK")); }) &&
                       r.h.Image() == Modified(),
                   QStringLiteral("the modified table was not read: ") + r.Shown()))
        return;
    PumpUntil([&] { return r.h.RxTx().ExclusiveHolder() == TExchange::None; });
    // Longer than the purge after "fiuw", shorter than the waits here.
    r.h.converter.SetWriteStallMs(1500);
    const sim::Table stored = r.h.converter.StoredTable();
    const tab::TabBytes before = r.h.Image();
    r.h.toasts->Clear();
    r.h.dialogs.Clear();
    inject();
    r.h.TableObj().WriteToConverter();
    const bool ended = PumpUntil([&] {
        return r.h.toasts->Has(QStringLiteral("Error")) || r.h.toasts->Has(QStringLiteral("OK"));
    });
    r.c.Check(ended, QStringLiteral("the write never ended: ") + r.Shown());
    // The converter abandons a write that stalls; until then it might still store it.
    r.c.Check(r.h.converter.WaitFor([&] { return !r.h.converter.WritingTable(); }),
              QStringLiteral("the converter never left the write"));
    r.c.Check(r.h.Image() == before, QStringLiteral("the form's table changed"));
    const bool ok = r.h.toasts->Has(QStringLiteral("OK"));
    if (ok && end == WriteEnd::FailsOrVerified) {
        // The stray bytes were dropped and the read-back proved the table.
        r.c.Check(r.h.dialogs.Texts().isEmpty(), QStringLiteral("a box after OK: ") + r.Shown());
        r.c.Check(r.h.converter.StoredTable() == Modified(),
                  QStringLiteral("OK, but the converter stored another table"));
        r.Outcome(QStringLiteral("OK, the stored table verified"));
        return;
    }
    r.c.Check(!ok, QStringLiteral("a failed write said OK"));
    r.c.Check(!r.h.dialogs.Texts().isEmpty(), QStringLiteral("no message box: ") + r.Shown());
    if (end != WriteEnd::FailsAfterStoring)
        r.c.Check(r.h.converter.StoredTable() == stored,
                  QStringLiteral("the converter stored a table from a failed write"));
    r.Outcome(r.Shown());
}

// ---- firmware update ---------------------------------------------------------------------

void FirmwareFails(Run& r, const std::function<void()>& inject) {
    QFile fw(QStringLiteral("fw.enc"));
    fw.open(QIODevice::WriteOnly);
    fw.write("00 04 A1 A2 A3 A4\n00 08 B1 B2 B3 B4 B5 B6 B7 B8\n00 02 C1 C2\n");
    fw.close();
    r.h.toasts->Clear();
    inject();
    // On the UI thread inside an event, as after the file browser's OK: an exception that
    // escapes the update goes to the program's exception box.
    bool done = false;
    QTimer::singleShot(0, &r.f(), [&] {
        struct Done {
            bool& d;
            ~Done() { d = true; }
        } mark{done};
        r.f().UpdateFirmware(QStringLiteral("fw.enc"));
    });
    r.c.Check(PumpUntil([&] { return done; }), QStringLiteral("the update never ended"));
    const QStringList shown = r.h.dialogs.Texts();
    r.c.Check(shown.size() == 1 && !shown[0].isEmpty(),
              QStringLiteral("not one message: ") + r.Shown());
    r.c.Check(!shown.contains(kUpdated), QStringLiteral("a failed update said it succeeded"));
    r.c.Check(!r.h.toasts->Has(QStringLiteral("100%")),
              QStringLiteral("a failed update showed 100%"));
    r.c.Check(r.h.RxTx().ExclusiveHolder() == TExchange::None && r.h.RxTx().FLinkFree.load(),
              QStringLiteral("the update kept the converter"));
    r.Outcome(r.Shown());
}

// ---- live stream -------------------------------------------------------------------------

bool StartStream(Run& r) {
    r.h.converter.SetFrameSource(Counting);
    r.f().StartStop_rectClick();
    return r.c.Check(PumpUntil([&] { return r.h.Log().SampleCount() > 50; }),
                     QStringLiteral("the stream did not start: ") + r.Shown());
}

void StreamSilence(Run& r) {
    if (!StartStream(r)) return;
    r.h.converter.SetSilent(true);
    // The reader's liveness check: the link is reported lost and a new search starts.
    const bool lost = PumpUntil([&] { return r.h.messages.Count(msgConnectionLost) > 0; });
    r.c.Check(lost, QStringLiteral("the silent converter was never reported: ") + r.Shown());
    r.c.Check(PumpUntil([&] {
                  return r.f().MTabControl->currentIndex() == 0 && r.f().TimerBT->isActive();
              }),
              QStringLiteral("no new search on the Bluetooth page"));
    if (lost) r.Outcome(QStringLiteral("connection lost, new search; ") + r.Shown());
}

void StreamDrop(Run& r) {
    if (!StartStream(r)) return;
    r.h.converter.DropConnection();
    const bool stopped = PumpUntil([&] { return r.h.messages.Count(msgLogStop) > 0; });
    r.c.Check(stopped, QStringLiteral("the stream did not stop: ") + r.Shown());
    r.c.Check(PumpUntil([&] { return !r.f().DashboardRunning(); }),
              QStringLiteral("the dashboard shows running"));
    r.c.Check(!r.h.dialogs.Texts().isEmpty() && !r.h.dialogs.Texts()[0].isEmpty(),
              QStringLiteral("no message box: ") + r.Shown());
    r.Outcome(r.Shown());
}

void StreamGarbage(Run& r) {
    if (!StartStream(r)) return;
    // A frame short of a byte (the reader must find the frames again) and frames whose
    // check byte is wrong.
    const uint64_t at = r.h.converter.StreamFrames() + 30;
    r.h.converter.DropFrameByte(at, 4);
    r.h.converter.CorruptFrames(at + 40, 5);
    r.c.Check(r.h.converter.WaitFor([&] { return r.h.converter.StreamFrames() > at + 300; }),
              QStringLiteral("the converter did not stream on"));
    const size_t target = r.h.Log().SampleCount() + 100;
    r.c.Check(PumpUntil([&] { return r.h.Log().SampleCount() > target; }),
              QStringLiteral("the stream did not go on after the bad bytes"));
    // Every sample is a whole frame: the converter byte counts up, with gaps only.
    int torn = 0, gaps = 0;
    r.h.Log().WithChannels([&](const live::Channels& ch) {
        int prev = -1;
        for (size_t i = 0; i < ch.Size(); ++i) {
            if (ch[live::kMarker][i] == live::kFillerMarker) continue;
            const int v = ch[live::kConverter][i];
            if (prev >= 0) {
                const int step = (v - prev) & 0xFF;
                if (step == 0 || step > 20) ++torn;
                if (step > 1) ++gaps;
            }
            prev = v;
        }
    });
    r.c.Check(torn == 0,
              QStringLiteral("%1 samples out of step: a torn frame was taken").arg(torn));
    r.c.Check(r.f().DashboardRunning() && r.h.Log().ReaderRunning(),
              QStringLiteral("the stream stopped"));
    r.c.Check(r.h.dialogs.Texts().isEmpty(), QStringLiteral("dialogs: ") + r.Shown());
    r.Outcome(QStringLiteral("bad frames dropped (%1 gaps), stream goes on").arg(gaps));
}

struct FaultCase {
    bool connect;  // connected before the fault
    std::function<void(Run&)> run;
};

const std::map<QString, FaultCase>& Cases() {
    using sim::EchoFault;
    using sim::TableReplyFault;
    static const std::map<QString, FaultCase> cases = {
        {"search-silence", {false, SearchSilence}},
        {"search-garbage", {false, SearchGarbage}},
        {"search-drop", {false, SearchDrop}},
        {"read-silence",
         {true, [](Run& r) { ReadFails(r, [&] { r.h.converter.SetSilent(true); }); }}},
        {"read-no-reply",
         {true,
          [](Run& r) {
              ReadFails(r, [&] { r.h.converter.SetTableReplyFault(TableReplyFault::kMissing); });
          }}},
        {"read-short-reply",
         {true,
          [](Run& r) {
              ReadFails(r, [&] { r.h.converter.SetTableReplyFault(TableReplyFault::kShort, 200); });
          }}},
        {"read-drop",
         {true,
          [](Run& r) {
              ReadFails(r, [&] { r.h.converter.DropAfterBytes(r.ConnectionBytes() + 100); });
          }}},
        {"read-garbage",
         {true, [](Run& r) { ReadFails(r, [&] { r.h.converter.SetNeverStops(true); }); }}},
        {"write-silence",
         {true, [](Run& r) { WriteFails(r, [&] { r.h.converter.SetSilent(true); }); }}},
        {"write-no-echo",
         {true,
          [](Run& r) {
              WriteFails(r, [&] { r.h.converter.SetEchoFault(100, EchoFault::kMissing); });
          }}},
        {"write-wrong-echo",
         {true,
          [](Run& r) {
              WriteFails(r, [&] {
                  r.h.converter.SetEchoFault(200, EchoFault::kWrong, Modified()[200] ^ 0xFF);
              });
          }}},
        {"write-extra-bytes",
         {true,
          [](Run& r) {
              WriteFails(
                  r, [&] { r.h.converter.SetEchoFault(50, EchoFault::kWithExtraBytes); },
                  WriteEnd::FailsOrVerified);
          }}},
        {"write-drop",
         {true,
          [](Run& r) {
              WriteFails(r, [&] { r.h.converter.DropAfterBytes(r.ConnectionBytes() + 150); });
          }}},
        {"write-garbage",
         {true, [](Run& r) { WriteFails(r, [&] { r.h.converter.SetNeverStops(true); }); }}},
        // The table is stored, but what the converter answers is not what was sent.
        {"write-wrong-readback",
         {true,
          [](Run& r) {
              WriteFails(
                  r,
                  [&] {
                      r.h.converter.SetTableReplyFault(TableReplyFault::kCorruptCell, 0, 77, 0x55);
                  },
                  WriteEnd::FailsAfterStoring);
          }}},
        {"firmware-silence",
         {true, [](Run& r) { FirmwareFails(r, [&] { r.h.converter.SetSilent(true); }); }}},
        {"firmware-wrong-ack",
         {true,
          [](Run& r) {
              FirmwareFails(r, [&] { r.h.converter.SetFirmwareAnswers({0x22, 0x00, 0xFF, 0x10}); });
          }}},
        {"firmware-no-ack",
         {true,
          [](Run& r) { FirmwareFails(r, [&] {
                           r.h.converter.SetFirmwareAnswers({0x11, -1});
                       }); }}},
        {"firmware-drop",
         {true,
          [](Run& r) {
              FirmwareFails(r, [&] { r.h.converter.DropAfterBytes(r.ConnectionBytes() + 1); });
          }}},
        {"firmware-garbage",
         {true, [](Run& r) { FirmwareFails(r, [&] { r.h.converter.SetNeverStops(true); }); }}},
        {"stream-silence", {true, StreamSilence}},
        {"stream-drop", {true, StreamDrop}},
        {"stream-garbage", {true, StreamGarbage}},
    };
    return cases;
}

}  // namespace

QStringList FaultCases() {
    QStringList names;
    for (const auto& [name, c] : Cases()) names << name;
    return names;
}

int RunFault(const QString& name) {
    Checks c;
    const auto it = Cases().find(name);
    if (!c.Check(it != Cases().end(), QStringLiteral("unknown fault case ") + name)) return 1;
    // Twice real time: a program time-out that fires here is the fault's, not a pause of
    // a busy machine.
    HarnessOptions options;
    options.speed = 2;
    options.converterDevice = name != QLatin1String("search-garbage");
    Harness h(options);
    if (!c.Check(h.Start(), QStringLiteral("the form was not shown"))) return 1;
    QFile::remove(kStateFile);
    Run r{h, c};
    if (it->second.connect) {
        if (!c.Check(h.Connect(), QStringLiteral("no connection"))) return 1;
        c.Check(h.world->Devices().front()->Connects() == 1,
                QStringLiteral("more than one connection: the byte counts are off"));
    }
    // A file of the user's that nothing here may touch.
    h.TableObj().SaveTabFile(kUserTab, 1);
    const QByteArray userTab = ReadAll(kUserTab);
    c.Check(!userTab.isEmpty(), QStringLiteral("the user's .tab file was not saved"));
    h.dialogs.Clear();

    it->second.run(r);

    const int64_t closeMs = h.Close();
    std::printf("close-ms: %lld\n", static_cast<long long>(closeMs));
    QString why;
    c.Check(StateFileComplete(kStateFile, &why),
            QStringLiteral("config.cfg after the close: ") + why);
    c.Check(ReadAll(kUserTab) == userTab, QStringLiteral("the user's .tab file changed"));
    c.Check(plat::Registry::LiveCount() == 0, QStringLiteral("a worker outlived the close"));
    h.Destroy();
    return c.Failures() ? 1 : 0;
}

}  // namespace rel
