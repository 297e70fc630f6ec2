// Saving a user's file without ever losing the old one.
//
// The new content goes to a temporary file beside the target, is synced, and is renamed
// over the target only when it is complete; on any failure the old file stays as it was and
// no temporary file is left behind. An existing file keeps its permissions, except one that
// we may not write: it is replaced as a new file, as deleting it and writing anew would
// (that takes only a writable folder). No dialogs here: the caller turns the result into
// its own message. One thread at a time per object.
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
        CantReplace,  // the old file is in the way: a folder, or it cannot be removed or
                      // replaced (its folder is not writable)
    };
    Kind kind = Ok;
    QString error;  // the system's text for what went wrong
    bool ok() const { return kind == Ok; }
};

class ReplacingFile {
public:
    explicit ReplacingFile(const QString& path) : path_(path), file_(path) {}
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Creates the temporary file; the target is untouched until WriteAndCommit succeeds.
    SaveResult Open();
    // Writes every byte, syncs and puts the new file in the target's place.
    SaveResult WriteAndCommit(const uint8_t* data, int64_t size);

private:
    SaveResult OpenAsNew();
    SaveResult CommitAsNew(const uint8_t* data, int64_t size);
    void DiscardAsNew();

    QString path_;
    QSaveFile file_;  // discards an uncommitted temporary file when destroyed
    // A target we may not write: QSaveFile refuses it, so the new file is made here.
    int newFd_ = -1;
    QByteArray newPath_;
};

inline SaveResult SaveReplacing(const QString& path, const uint8_t* data, int64_t size) {
    ReplacingFile f(path);
    SaveResult r = f.Open();
    return r.ok() ? f.WriteAndCommit(data, size) : r;
}

}  // namespace plat
