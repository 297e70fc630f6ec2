// The file commands: the open and save buttons of the table and log pages, save-all, and
// the file browser's answer (message 10), which loads or saves a .tab or .log file or
// starts the firmware update.
#include <QDateTime>
#include <QLocale>

#include "app/FileForm.h"
#include "app/TabbedForm.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

QString DefaultNameNow() { return DefaultFileName(QLocale::system(), QDateTime::currentDateTime()); }

}  // namespace

void TTabbedForm::ConnectFileForm(TFile_frm* fileForm) {
    fileForm->SetBroadcaster(FBroadcaster);
    fileForm->BindDataDir(&FDataDir);
    fileForm->SetLanguage(FLanguage);
}

void TTabbedForm::ConnectFiles() {
    for (TapRect* b : {TabOpen_rect, TabSave_rect, LogOpen_rct, LogSave_rct})
        connect(b, &TapRect::Clicked, this, [this, b] { TabOpen_rectClick(b); });
    for (FormAnimation* a : {TabOpen_ani, TabSave_ani, LogOpen_ani, LogSave_ani})
        connect(a, &FormAnimation::Finished, this, [this, a] { TabOpen_aniFinish(a); });
    for (TapRect* b : {SaveAll_rect, RoundRect5})
        connect(b, &TapRect::Clicked, this, [this] { SaveAll_rectClick(); });
    for (FormAnimation* a : {SaveAll_ani, BitmapAnimation2})
        connect(a, &FormAnimation::Finished, this, [this] { SaveAll_aniFinish(); });
    connect(FwUpd_rect, &TapRect::Clicked, this, [this] { FwUpd_rectClick(); });
}

void TTabbedForm::TabOpen_rectClick(TapRect* sender) {
    switch (sender->Tag()) {
    case 0: TabOpen_ani->Start(); break;
    case 1: TabSave_ani->Start(); break;
    case 2: LogOpen_ani->Start(); break;
    case 3: LogSave_ani->Start(); break;
    default: break;
    }
}

void TTabbedForm::TabOpen_aniFinish(FormAnimation* sender) {
    const int tag = sender->Tag();
    if (tag < 0 || tag > 3) return;
    sender->Stop();
    const bool save = tag == 1 || tag == 3;
    ShowFileForm(tag < 2 ? QStringLiteral("tab") : QStringLiteral("log"), save);
}

void TTabbedForm::ShowFileForm(const QString& ext, bool save) {
    if (!File_frm) return;
    File_frm->SetLanguage(FLanguage);  // the captions follow the language at every showing
    if (save) {
        File_frm->SetFileName(DefaultNameNow());
        File_frm->ShowSaveDialog(ext);
    } else {
        File_frm->ShowOpenDialog(ext);
    }
}

void TTabbedForm::SaveAll_rectClick() { SaveAll_ani->Start(); }

void TTabbedForm::SaveAll_aniFinish() {
    SaveAll_ani->Stop();
    QString base = FDataDir;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    base += DefaultNameNow();
    // Each reports its own failure; the log is saved whatever became of the table.
    FTable->SaveTabFile(base + QStringLiteral(".tab"), 1);
    FLog->SaveLog(base + QStringLiteral(".log"));
}

// Message 10. The extension is compared as it is: "TAB" is no table file.
void TTabbedForm::FileChosen(const TFileChosenMsg& msg) {
    if (msg.Ext == QLatin1String("tab")) {
        if (msg.Save)
            FTable->SaveTabFile(msg.FileName, 1);
        else
            FTable->LoadTabFile(msg.FileName, 1);
    } else if (msg.Ext == QLatin1String("log")) {
        if (msg.Save)
            FLog->SaveLog(msg.FileName);
        else
            FLog->LoadLog(msg.FileName);
    } else if (msg.Ext == QLatin1String("enc")) {
        if (!msg.Save) UpdateFirmware(msg.FileName);
    }
}
