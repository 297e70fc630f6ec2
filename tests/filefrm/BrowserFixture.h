// A main window with its data folder and broadcaster, and the browser linked to them.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QTemporaryDir>
#include <vector>

#include "app/FileForm.h"
#include "link/Broadcaster.h"
#include "platform/Dialogs.h"

struct ChosenSink : TListener {
    std::vector<TFileChosenMsg> got;
    void Dispatch(TBroadcastMsg& msg) override {
        if (msg.MsgID == msgFileChosen) got.push_back(static_cast<TFileChosenMsg&>(msg));
    }
};

class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        data = QDir::cleanPath(tmp.path());
        broadcaster.Subscribe(&sink);
        form.SetBroadcaster(&broadcaster);
        form.BindDataDir(&dataDir);
        dataDir = data;
        main.resize(394, 689);
        main.show();
    }

    int Row(const QString& text) const {
        for (int i = 0; i < form.FilesListBox->count(); ++i)
            if (form.FilesListBox->item(i)->text() == text) return i;
        return -1;
    }
    // A tap on the item with this text, as the list's selection and mouse-up give it.
    void Tap(const QString& text) {
        const int row = Row(text);
        ASSERT_GE(row, 0) << text.toStdString();
        form.FilesListBox->setCurrentRow(row);
        form.ItemMouseUp();
    }

    QTemporaryDir tmp;
    QString data;
    QString dataDir;
    QMainWindow main;
    TFile_frm form{&main};
    TZelvoBroadcaster broadcaster;
    ChosenSink sink;
    plat::DialogRecorder dialogs;
};
