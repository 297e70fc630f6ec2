/*
 * Brings up the whole program for one run, drives it and takes it down again. Start builds the
 * form over the simulated devices, Connect puts the transport in place, and Close and Destroy end
 * the run. Start has to come first, because Connect, StartSearch, Close and the accessors
 * dereference the form. Dialogs, toasts and message ids gather in members along the way, and
 * Journal turns the first two into text.
 */
#include "tools/reliability/Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <cstdio>

#include "app/core/ProgramState.h"
#include "platform/Clock.h"
#include "platform/Thread.h"

namespace rel {

// The first call starts the timer and later calls read it, so compare two readings, as Close does.
int64_t RealMs() {
    static QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

bool Checks::Check(bool ok, const QString& what) {
    if (!ok) {
        ++failures_;
        std::printf("fail: %s\n", what.toUtf8().constData());
        std::fflush(stdout);
    }
    return ok;
}

ToastLog::ToastLog(QLabel* text) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this, text] {
        const QString t = text->text();
        // Compares with the previous text alone: A, B, A gives three entries, while an unchanged
        // text gives one. last_ starts empty, so an empty label at the start adds nothing.
        if (t == last_) return;
        last_ = t;
        seen << t;
    });
    timer_.start();
}

int IdRecorder::Count(int id) const {
    int n = 0;
    for (int i : ids) n += i == id;
    return n;
}

Harness::Harness(HarnessOptions options) : options_(options) {}

Harness::~Harness() {
    Destroy();
}

bool Harness::Start() {
    plat::Clock::SetSpeed(options_.speed);
    converter.Start();
    if (options_.converterDevice) world->AddConverter("Converter", kConverterAddress, &converter);
    form = std::make_unique<TTabbedForm>(world->Factory());
    // As the program main: the file browser after the main form, linked to it.
    File_frm = new TFile_frm(form.get());
    form->ConnectFileForm(File_frm);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get(), 60000)) return false;
    FormTestAccess::Broadcaster(*form)->Subscribe(&messages);
    toasts = std::make_unique<ToastLog>(form->MsgText);
    return true;
}

bool Harness::Connect() {
    TBTMethod* link = &Link();
    link->ConnectToBtThroughTask();
    // Pumps events while waiting, up to the default 60 s; on a timeout the table is not given the
    // transport.
    if (!PumpUntil([link] { return link->FConnected.load(); })) return false;
    RxTx().FConnected = 1;
    TableObj().SetRxTx(&RxTx());
    return true;
}

void Harness::StartSearch() {
    form->MTabControl->setCurrentIndex(0);
    form->BTTabSel_rectClick(form->BTTabSel_rect);
}

int64_t Harness::Close() {
    const int64_t t0 = RealMs();
    form->close();
    closed_ = true;
    return RealMs() - t0;
}

// The toast log goes before the form because its timer callback reads a label of the form. A null
// form means there is nothing left to tear down, so the destructor may follow an explicit Destroy.
void Harness::Destroy() {
    if (!form) return;
    toasts.reset();
    form.reset();
    File_frm = nullptr;
    converter.Stop();
    PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 30000);
}

tab::TabBytes Harness::Image() {
    return tab::ImageBytes(TableObj().FTabImage);
}

QString Harness::Journal() const {
    QString out = QStringLiteral("dialogs: ") + dialogs.Texts().join(QStringLiteral(" | "));
    if (toasts) out += QStringLiteral("\ntoasts: ") + toasts->seen.join(QStringLiteral(" | "));
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable file and an empty one both give an empty array.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool StateFileComplete(const QString& path, QString* why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why) *why = QStringLiteral("no state file");
        return false;
    }
    const QByteArray data = f.readAll();
    if (data.isEmpty()) {
        if (why) *why = QStringLiteral("empty state file");
        return false;
    }
    // The grid size the form's O2 grid gives; a complete file is followed to its end.
    const appcore::DecodeResult r =
        appcore::DecodeProgramState(reinterpret_cast<const uint8_t*>(data.constData()),
                                    static_cast<size_t>(data.size()), appcore::kGridBlockSize);
    if (r.failure) {
        if (why) *why = QString::fromStdString(r.failure->error);
        return false;
    }
    return true;
}

}  // namespace rel
