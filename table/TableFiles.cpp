// Saving and loading .tab files.
//
// The save writes the new file beside the old one and puts it in the old one's place only
// once it is complete, so a failed save never costs the user the table already on disk.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <exception>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "table/core/TabFile.h"

namespace {

const char* const kCantReplace = "Can't delete file before saving";
const char* const kCantCreate =
    "Error: You don't have permissions to write files in this directory.";

void Show(const char* text) { plat::Dialogs::ShowMessage(QString::fromUtf8(text)); }

QString ErrorText(const std::exception& e) {
    if (auto* fe = dynamic_cast<const plat::Exception*>(&e))
        return QString::fromStdString(fe->Message());
    return QString::fromUtf8(e.what());
}

}  // namespace

void Table::SaveTabFile(const QString& path, int32_t table) {
    const QString name =
        QString::fromStdString(tab::TabFileName(path.toStdString()));
    const QFileInfo target(name);
    const bool existed = target.exists();

    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        Show(kCantCreate);
        return;
    }
    try {
        CollectSettings(table);
        const tab::TabBytes bytes = tab::EncodeTabFile(FTabImage);
        if (temp.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
                static_cast<qint64>(bytes.size()) ||
            !temp.flush())
            throw plat::Exception(temp.errorString().toStdString(), "EWriteError");
        temp.close();
        if (temp.error() != QFileDevice::NoError)
            throw plat::Exception(temp.errorString().toStdString(), "EWriteError");
    } catch (const std::exception& e) {
        plat::Dialogs::ShowMessage(ErrorText(e));
        return;  // the temporary file goes with `temp`; the old file is untouched
    }
    temp.setPermissions(existed ? target.permissions()
                                : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::ReadOther);
    // rename() replaces the old file in one step, so no moment is without a table file.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        Show(kCantReplace);
        return;
    }
    temp.setAutoRemove(false);
}

void Table::LoadTabFile(const QString& path, int32_t table) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        plat::Dialogs::ShowMessage(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
        return;
    }
    try {
        char buffer[tab::kTabReadLimit];
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) throw plat::Exception(file.errorString().toStdString(), "EReadError");
        const tab::TabImage image =
            tab::DecodeTabFile(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n));
        std::copy(image.begin(), image.end(), FTabImage.begin());
        file.close();
        ShowSettings(table);
        DrawTableChart();
        RestartHistory();
    } catch (const std::exception& e) {
        plat::Dialogs::ShowMessage(ErrorText(e));
    }
}
