// Saving a user's file without ever losing the old one.
//
// The new content goes to a temporary file beside the target, is synced, and is renamed
// over the target only when it is complete; on any failure the old file stays as it was and
// no temporary file is left behind. An existing file keeps its permissions. No dialogs
// here: the caller turns the result into its own message. One thread at a time per object.
#pragma once

#include <QSaveFile>
#include <QString>
#include <cstdint>

namespace plat {

struct SaveResult {
    enum Kind {
        Ok,
        CantCreate,   // no file can be created beside the target (permissions, no folder)
        WriteFailed,  // writing the content failed (disk full, size limit); see error
        CantReplace,  // the complete new file could not take the old one's place
    };
    Kind kind = Ok;
    QString error;  // the system's text for what went wrong
    bool ok() const { return kind == Ok; }
};

class ReplacingFile {
public:
    explicit ReplacingFile(const QString& path) : path_(path), file_(path) {}
    // Creates the temporary file; the target is untouched until WriteAndCommit succeeds.
    SaveResult Open();
    // Writes every byte, syncs and puts the new file in the target's place.
    SaveResult WriteAndCommit(const uint8_t* data, int64_t size);

private:
    QString path_;
    QSaveFile file_;  // discards an uncommitted temporary file when destroyed
};

inline SaveResult SaveReplacing(const QString& path, const uint8_t* data, int64_t size) {
    ReplacingFile f(path);
    SaveResult r = f.Open();
    return r.ok() ? f.WriteAndCommit(data, size) : r;
}

}  // namespace plat
