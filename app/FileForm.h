// TFile_frm: the program's own file browser window.
//
// Created once after the main form and shown on demand, not modal: a tool window of the
// main form, so it stays on top of it while the main form stays usable. It lists the
// sub-folders of its current folder and the files whose extension equals the filter
// ("tab", "log" or "enc"), walks up and down the folders, takes a typed or tapped name,
// deletes a file, and answers OK with message 10 (TFileChosenMsg). The rules over paths
// are appcore's FileNames; this class holds the controls.
//
// The main form links it to three of its own fields: the language (SetLanguage, read at
// every showing), its data folder (BindDataDir: read as the start folder at every
// showing, written by Cancel) and its broadcaster.
//
// A start folder that no longer exists is reported in the exception box; the form is
// still shown, with an empty list and Back enabled, so the user can walk up from there.
// Back is enabled in every folder but the root, also one that could not be listed, and
// Cancel stores the last folder that was listed (nothing when none was). The path bar
// elides the middle of a long path; the window keeps its size.
// OK and Delete with an empty name box do nothing.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;
class TZelvoBroadcaster;

class TFile_frm : public QWidget {
    Q_OBJECT
public:
    explicit TFile_frm(QWidget* mainForm = nullptr);
    ~TFile_frm() override;

    // Links to the main form's fields.
    void SetLanguage(uint8_t language) { FLanguage = language; }
    void BindDataDir(QString* dataDir) { FDataDir = dataDir; }
    void SetBroadcaster(TZelvoBroadcaster* broadcaster) { FBroadcaster = broadcaster; }

    // The chosen full path; before ShowSaveDialog the main form puts the default name here.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& name) { FFileName = name; }

    // Entry points of the main form.
    void ShowSaveDialog(const QString& ext);
    void ShowOpenDialog(const QString& ext);

    // Handlers, public so that the main form and tests reach them as a tap would.
    void Back_btnClick();
    void ItemMouseUp();
    void Ok_btnClick();
    void Cancel_btnClick();
    void DeleteFile_btnClick();
    void FileShare_btnClick() {}
    void SD_btnClick();
    // Returns true when the key was the Back key (consumed).
    bool FormKeyDown(int key);

    // State, for the main form's tests and this form's.
    QString CurrentDir() const { return FCurrentDir; }
    QString RootDir() const { return FRootDir; }
    QString Ext() const { return FExt; }
    bool SaveMode() const { return FSaveMode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void BuildControls();
    void ShowForm();
    void FormShow();
    // Throws std::runtime_error when the current folder cannot be listed; the list is
    // then empty.
    void FillList();
    void FillListReported();
    void ComposeChosenPath();
    void SetFileFormTexts(uint8_t language);

    bool FSaveMode = false;
    QString FSaveCaption, FOpenCaption, FCancelCaption;
    QString FExt;
    QString FRootDir;
    QString FCurrentDir;
    QString FListedDir;  // the last folder whose listing succeeded in this showing
    QStringList FSubDirs;
    QStringList FFiles;
    QString FFileName;
    QChar FPathDelim = '/';
    TZelvoBroadcaster* FBroadcaster = nullptr;
    uint8_t FLanguage = 0;
    QString* FDataDir = nullptr;

public:
    // The form's controls, named as the form names them.
    QFrame* BackButton_rect = nullptr;
    QToolButton* Back_btn = nullptr;
    QPushButton* FileShare_btn = nullptr;
    QPushButton* DeleteFile_btn = nullptr;
    QFrame* PathRect = nullptr;
    QLabel* Path_txt = nullptr;
    QFrame* FileName_rect = nullptr;
    QWidget* Layout1 = nullptr;
    QFrame* Rectangle2 = nullptr;
    QLabel* Text1 = nullptr;
    QLineEdit* FileNameEdit = nullptr;
    QFrame* Files_Rect = nullptr;
    QListWidget* FilesListBox = nullptr;
    QFrame* Buttons_rect = nullptr;
    QGridLayout* GridLayout2 = nullptr;
    QPushButton* Cancel_btn = nullptr;
    QPushButton* Ok_btn = nullptr;
    QMenu* DirPopup = nullptr;
    QAction* SD_btn = nullptr;
    QAction* Internal_btn = nullptr;
    QLabel* LogImg = nullptr;
    QLabel* TabImg = nullptr;
    QLabel* FolderImage = nullptr;
    QLabel* FolderImg = nullptr;
};

// The item data that marks a folder item: the "more" accessory (the chevron).
inline constexpr int kItemAccessoryRole = Qt::UserRole + 1;

// The default file name: "D" + the locale's short date, a blank and its long time
// (without the time zone, the blanks before it and brackets around it: "H:mm:ss (t)"
// reads as "H:mm:ss"), with ':', '/' and '\' made '_', points removed and blanks made 'T'.
QString DefaultFileName(const QLocale& locale, const QDateTime& when);

// The program's one file browser, created by the program main after the main form.
extern TFile_frm* File_frm;
