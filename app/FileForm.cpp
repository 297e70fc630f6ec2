#include "app/FileForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <unistd.h>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <string>

#include "app/core/FileNames.h"
#include "link/Broadcaster.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NativeName.h"

TFile_frm* File_frm = nullptr;

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }
// Paths and names go to appcore's rules as the file system's bytes and come back from
// them, so that a name that is not UTF-8 still names its file.
std::string N(const QString& path) { return plat::NativeFileName(path).toStdString(); }
QString FromN(std::string_view native) {
    return plat::FileNameFromNative(
        QByteArray(native.data(), static_cast<qsizetype>(native.size())));
}

// The path bar: the whole path is its text, and what does not fit is elided in the
// middle when painted, so that a deep folder never widens the window.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
        style()->drawItemText(&painter, r, QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), shown, foregroundRole());
    }
};

// The browser's look, dark as the main window's. Each rule names the browser's own
// controls, so it reaches no message box shown over the browser.
const char* const kFileFormStyle = R"(
QWidget#File_frm { background: #101216; }
QListWidget#FilesListBox { background: #202020; color: #e8e8e8; border: 0;
  font-family: "Roboto", "DejaVu Sans"; font-size: 16px; outline: 0; }
QListWidget#FilesListBox::item { color: #e8e8e8; border-bottom: 1px solid #30343e;
  padding-left: 6px; }
QListWidget#FilesListBox::item:selected { background: #484F6E; color: #ffffff; }
QLineEdit#FileNameEdit { background: #1d2129; color: #f2f2f2; border: 1px solid #4a5168;
  border-radius: 4px; padding: 2px 4px; selection-background-color: #484F6E;
  selection-color: #ffffff; }
QLabel#Path_txt, QLabel#Text1 { background: transparent; font-size: 14px; }
QPushButton#Cancel_btn, QPushButton#Ok_btn, QPushButton#DeleteFile_btn,
QPushButton#FileShare_btn, QToolButton#Back_btn { color: #e8e8e8;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #041C51, stop:1 #484F6E);
  border: 1px solid #5a6488; border-radius: 6px; padding: 2px 6px;
  font-family: "Roboto", "DejaVu Sans"; font-size: 15px; }
QPushButton#Cancel_btn:pressed, QPushButton#Ok_btn:pressed,
QPushButton#DeleteFile_btn:pressed, QToolButton#Back_btn:pressed { background: #2a3350; }
QToolButton#Back_btn:disabled, QPushButton#DeleteFile_btn:disabled { color: #777777;
  background: #22262e; border-color: #3a3f4c; }
QMenu#DirPopup { background: #1a1e27; color: #e8e8e8; border: 1px solid #484F6E; }
QMenu#DirPopup::item:selected { background: #484F6E; }
)";

// The style is tied to the object name, giving for example QFrame#PathRect { background: black; }.
// Without that selector the background would also spread to the labels and buttons inside the bar.
QFrame* Bar(QWidget* parent, const char* name, const char* style) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(QString("QFrame#%1 { %2 }").arg(name, style));
    return f;
}

// A handler run by a control: what it raises goes to the application's exception box
// instead of through the event loop.
template <class F>
auto Guarded(F f) {
    // f is captured by copy because the connection keeps calling it long after BuildControls has
    // returned. Just std::exception and its descendants are caught here; anything else travels on
    // to the caller.
    return [f] {
        try {
            f();
        } catch (const std::exception& e) {
            plat::Dialogs::ShowException(e);
        }
    };
}

// A hidden label that serves as a picture store: FillList takes its item icons from such labels,
// and the parent frees them.
QLabel* Picture(QWidget* parent, const char* name, QStyle::StandardPixmap which) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(parent->style()->standardIcon(which).pixmap(32, 32));
    l->hide();
    return l;
}

}  // namespace

TFile_frm::TFile_frm(QWidget* mainForm)
    : QWidget(mainForm, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("File_frm");
    setStyleSheet(kFileFormStyle);
    setWindowTitle(Q(appcore::kFileFormCaption));
    resize(430, 689);
    BuildControls();
}

TFile_frm::~TFile_frm() {
    // The pointer is cleared only when it still names this form, so destroying another instance
    // leaves it intact.
    if (File_frm == this) File_frm = nullptr;
}

void TFile_frm::BuildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    BackButton_rect = Bar(this, "BackButton_rect",
                          "background: qradialgradient(cx:0.5, cy:0.5, radius:0.8, fx:0.5, "
                          "fy:0.5, stop:0 #030303, stop:1 #2F2C2C);");
    auto* top = new QHBoxLayout(BackButton_rect);
    Back_btn = new QToolButton(BackButton_rect);
    Back_btn->setObjectName("Back_btn");
    Back_btn->setArrowType(Qt::LeftArrow);
    FileShare_btn = new QPushButton(BackButton_rect);
    FileShare_btn->setObjectName("FileShare_btn");
    FileShare_btn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    DeleteFile_btn = new QPushButton(BackButton_rect);
    DeleteFile_btn->setObjectName("DeleteFile_btn");
    DeleteFile_btn->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    top->addWidget(Back_btn);
    top->addStretch();
    top->addWidget(FileShare_btn);
    top->addStretch();
    top->addWidget(DeleteFile_btn);
    root->addWidget(BackButton_rect);

    PathRect = Bar(this, "PathRect", "background: black;");
    auto* pathLayout = new QHBoxLayout(PathRect);
    Path_txt = new PathLabel(PathRect);
    Path_txt->setObjectName("Path_txt");
    Path_txt->setStyleSheet("color: silver; font-family: 'Roboto Lt';");
    Path_txt->setTextFormat(Qt::PlainText);
    pathLayout->addWidget(Path_txt);
    root->addWidget(PathRect);

    FileName_rect = Bar(this, "FileName_rect", "background: black;");
    auto* nameOuter = new QHBoxLayout(FileName_rect);
    Layout1 = new QWidget(FileName_rect);
    Layout1->setObjectName("Layout1");
    auto* nameLayout = new QHBoxLayout(Layout1);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    Rectangle2 = Bar(Layout1, "Rectangle2", "background: transparent;");
    auto* labelLayout = new QHBoxLayout(Rectangle2);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    Text1 = new QLabel(Q("Имя файла/File name:"), Rectangle2);
    Text1->setObjectName("Text1");
    Text1->setStyleSheet("color: silver; font-size: 16px;");
    labelLayout->addWidget(Text1);
    FileNameEdit = new QLineEdit(Layout1);
    FileNameEdit->setObjectName("FileNameEdit");
    FileNameEdit->setAlignment(Qt::AlignCenter);
    FileNameEdit->setStyleSheet("font-family: 'Roboto Cn'; font-size: 16px;");
    nameLayout->addWidget(Rectangle2);
    nameLayout->addWidget(FileNameEdit, 1);
    nameOuter->addWidget(Layout1);
    root->addWidget(FileName_rect);

    Files_Rect = Bar(this, "Files_Rect", "background: #202020;");
    auto* filesLayout = new QVBoxLayout(Files_Rect);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    FilesListBox = new QListWidget(Files_Rect);
    FilesListBox->setObjectName("FilesListBox");
    FilesListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    FilesListBox->addItem("ListBoxItem1");  // the design-time item; gone at the first fill
    filesLayout->addWidget(FilesListBox);
    root->addWidget(Files_Rect, 1);

    Buttons_rect = Bar(this, "Buttons_rect", "background: black;");
    GridLayout2 = new QGridLayout(Buttons_rect);
    GridLayout2->setObjectName("GridLayout2");
    Cancel_btn = new QPushButton(Q("Отмена/Cancel"), Buttons_rect);
    Cancel_btn->setObjectName("Cancel_btn");
    Ok_btn = new QPushButton("OK", Buttons_rect);
    Ok_btn->setObjectName("Ok_btn");
    for (QPushButton* b : {Cancel_btn, Ok_btn}) {
        b->setFixedSize(190, 44);
        b->setStyleSheet("font-size: 16px;");
    }
    GridLayout2->addWidget(Cancel_btn, 0, 0, Qt::AlignCenter);
    GridLayout2->addWidget(Ok_btn, 0, 1, Qt::AlignCenter);
    GridLayout2->setRowMinimumHeight(0, 64);
    root->addWidget(Buttons_rect);

    DirPopup = new QMenu(this);
    DirPopup->setObjectName("DirPopup");
    SD_btn = DirPopup->addAction("SD");
    SD_btn->setObjectName("SD_btn");
    Internal_btn = DirPopup->addAction("Internal");
    Internal_btn->setObjectName("Internal_btn");

    LogImg = Picture(this, "LogImg", QStyle::SP_FileDialogContentsView);
    TabImg = Picture(this, "TabImg", QStyle::SP_FileDialogDetailedView);
    FolderImage = Picture(this, "FolderImage", QStyle::SP_DirIcon);
    FolderImg = Picture(this, "FolderImg", QStyle::SP_DirIcon);

    connect(Back_btn, &QToolButton::clicked, this, Guarded([this] { Back_btnClick(); }));
    connect(FileShare_btn, &QPushButton::clicked, this,
            Guarded([this] { FileShare_btnClick(); }));
    connect(DeleteFile_btn, &QPushButton::clicked, this,
            Guarded([this] { DeleteFile_btnClick(); }));
    connect(Cancel_btn, &QPushButton::clicked, this, Guarded([this] { Cancel_btnClick(); }));
    connect(Ok_btn, &QPushButton::clicked, this, Guarded([this] { Ok_btnClick(); }));
    connect(SD_btn, &QAction::triggered, this, Guarded([this] { SD_btnClick(); }));
    connect(Internal_btn, &QAction::triggered, this, Guarded([this] { SD_btnClick(); }));
    // Queued: a folder tap refills the list, which must not happen inside the view's own
    // mouse handling of the item being replaced.
    connect(FilesListBox, &QListWidget::itemClicked, this, Guarded([this] { ItemMouseUp(); }),
            Qt::QueuedConnection);
    connect(
        FilesListBox, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem* item) {
            if (FilesListBox->row(item) < 0 || item->data(kItemAccessoryRole).toBool()) return;
            Guarded([this] { Ok_btnClick(); })();
        },
        Qt::QueuedConnection);

    // The Back key and the mouse's back button reach the form from whichever control has
    // the focus or the pointer.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void TFile_frm::SetFileFormTexts(uint8_t language) {
    appcore::FileFormTexts t = appcore::FileFormTextsFor(language);
    FSaveCaption = Q(t.saveCaption);
    FOpenCaption = Q(t.openCaption);
    FCancelCaption = Q(t.cancelCaption);
}

void TFile_frm::ShowSaveDialog(const QString& ext) {
    SetFileFormTexts(FLanguage);
    Text1->setText(FSaveCaption);
    // FFileName has to be a bare name here: D1 with the extension tab gives D1.tab. OK and Delete
    // leave a full path in it, so the name is set anew before each save.
    FileNameEdit->setText(FFileName + "." + ext);
    FExt = ext;
    FSaveMode = true;
    ShowForm();
}

// Unlike the save dialog, this leaves the name box as it was.
void TFile_frm::ShowOpenDialog(const QString& ext) {
    SetFileFormTexts(FLanguage);
    Text1->setText(FOpenCaption);
    FExt = ext;
    FSaveMode = false;
    ShowForm();
}

void TFile_frm::ShowForm() {
    // FormShow is not run again, as it would throw away the folder the user has walked to and
    // start over from the data folder.
    if (isVisible()) {  // already shown: only brought to the front
        raise();
        activateWindow();
        return;
    }
    if (QWidget* main = parentWidget()) {
        QRect g = main->frameGeometry();
        // With a main window frame of 394 by 689 at (100, 50) the centre is (296, 394); less half
        // of 430 by 689 this form lands at (81, 50).
        move(g.center() - QPoint(width() / 2, height() / 2));
    }
    // Filled before show(), so the form does not appear with the list of its last showing.
    FormShow();
    show();
    raise();
    activateWindow();
}

void TFile_frm::FormShow() {
    FileShare_btn->hide();
    SetFileFormTexts(FLanguage);
    Cancel_btn->setText(FCancelCaption);
    QString start = FDataDir ? *FDataDir : QString();
    if (start.isEmpty()) start = plat::CurrentFolder();
    FCurrentDir = QDir::cleanPath(QDir(start).absolutePath());
    FRootDir = FromN(appcore::RootOf(N(FCurrentDir)));
    Back_btn->setEnabled(FCurrentDir != FRootDir);
    FListedDir.clear();
    FillListReported();
    FolderImage->hide();
    LogImg->hide();
    TabImg->hide();
}

void TFile_frm::FillList() {
    FilesListBox->setUpdatesEnabled(false);
    Path_txt->setText(FCurrentDir);
    FPathDelim = appcore::kPathDelim;
    FilesListBox->clear();
    FSubDirs.clear();
    FFiles.clear();
    appcore::FolderListing listing;
    try {
        listing = appcore::ListFolder(N(FCurrentDir));
    } catch (...) {
        FilesListBox->setUpdatesEnabled(true);
        throw;
    }
    FListedDir = FCurrentDir;
    for (const std::string& d : listing.subDirs) FSubDirs << FromN(d);
    for (const std::string& f : listing.files) FFiles << FromN(f);

    QPixmap filePicture;
    if (FExt == "log") filePicture = LogImg->pixmap();
    if (FExt == "tab") filePicture = TabImg->pixmap();
    QFont font = FilesListBox->font();
    font.setPixelSize(16);
    for (const appcore::ListItem& i : appcore::ListItemsFor(listing, N(FExt))) {
        auto* item = new QListWidgetItem(FromN(i.text));
        item->setFont(font);
        item->setSizeHint(QSize(0, 50));
        item->setData(kItemAccessoryRole, i.folder);
        if (i.folder) {
            item->setIcon(QIcon(FolderImage->pixmap()));
        } else if (!filePicture.isNull()) {
            item->setIcon(QIcon(filePicture));
        }
        FilesListBox->addItem(item);
    }
    FilesListBox->setUpdatesEnabled(true);
    FilesListBox->update();
}

// Showing, Back and Delete have no guard of their own: what they raise goes to the
// application's exception box.
void TFile_frm::FillListReported() {
    // The failure stops here, so the callers carry on and FormShow's form still opens.
    try {
        FillList();
    } catch (const std::exception& e) {
        plat::Dialogs::ShowException(e);
    }
}

void TFile_frm::ItemMouseUp() {
    try {
        QListWidgetItem* item = FilesListBox->currentItem();
        if (!item || !item->isSelected()) return;
        if (!item->data(kItemAccessoryRole).toBool()) {
            FileNameEdit->setText(item->text());
            return;
        }
        FileNameEdit->setText(QString());
        FCurrentDir = FromN(appcore::ChildDir(N(FCurrentDir), N(FRootDir), N(item->text())));
        // Before the list: a folder that cannot be listed is still left by Back.
        if (FCurrentDir != FRootDir) Back_btn->setEnabled(true);
        FillList();
    } catch (const std::exception& e) {
        plat::Dialogs::ShowMessage(QString::fromStdString(plat::ErrorText(e)));
    }
}

void TFile_frm::Back_btnClick() {
    if (FCurrentDir == FRootDir) {
        Back_btn->setEnabled(false);
        return;
    }
    QString parent = FromN(appcore::ParentDir(N(FCurrentDir), N(FRootDir)));
    if (parent == FRootDir) Back_btn->setEnabled(false);
    FCurrentDir = parent;
    FillListReported();
}

// Back is consumed even at the root, where it moves nowhere, so it goes no further than this form.
bool TFile_frm::FormKeyDown(int key) {
    if (key != Qt::Key_Back) return false;
    if (Back_btn->isEnabled()) Back_btnClick();
    return true;
}

void TFile_frm::ComposeChosenPath() {
    FFileName = FromN(appcore::ComposeChosenPath(N(Path_txt->text()), N(FRootDir),
                                                 N(FileNameEdit->text()), N(FExt)));
}

void TFile_frm::Ok_btnClick() {
    if (FileNameEdit->text().isEmpty()) return;
    ComposeChosenPath();
    // Hidden first, so that a listener which opens the browser again does not have it closed by
    // this call.
    hide();
    TFileChosenMsg msg;
    msg.Save = FSaveMode;
    msg.Ext = FExt;
    msg.FileName = FFileName;
    if (FBroadcaster) FBroadcaster->Broadcast(&msg);
}

void TFile_frm::Cancel_btnClick() {
    // The last folder listed: one that could not be read would only fail again.
    if (FDataDir && !FListedDir.isEmpty()) *FDataDir = FListedDir;
    hide();
}

void TFile_frm::DeleteFile_btnClick() {
    if (FileNameEdit->text().isEmpty()) return;
    ComposeChosenPath();
    if (!plat::Dialogs::Confirm(Q(appcore::kDeleteConfirmText), plat::Dialogs::Buttons::OkCancel))
        return;
    try {
        if (::unlink(plat::NativeFileName(FFileName).constData()) != 0)
            plat::Dialogs::ShowMessage(Q(appcore::kDeleteFailedText));
    } catch (const std::exception& e) {
        plat::Dialogs::ShowMessage(QString::fromStdString(plat::ErrorText(e)));
    }
    FillListReported();
}

void TFile_frm::SD_btnClick() { DirPopup->hide(); }

bool TFile_frm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event. Otherwise an unhandled key could climb to the form's own
    // keyPressEvent and go up a second folder.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Back) {
        FormKeyDown(Qt::Key_Back);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
        FormKeyDown(Qt::Key_Back);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The filter watches only the child widgets; keys sent to the form itself arrive here.
void TFile_frm::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFile_frm::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        FormKeyDown(Qt::Key_Back);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

namespace {

// The format without its time zone ("t", "tttt"), the blanks before it and the brackets
// around it ("H:mm:ss (t)", "Bh:mm:ss [t]"); quoted text is left as it is.
QString WithoutTimeZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == '\'') quoted = !quoted;
        if (quoted || c == '\'' || c != 't') {
            out += c;
            continue;
        }
        qsizetype end = i;
        while (end < format.size() && format[end] == 't') ++end;
        const bool bracketed = !out.isEmpty() && end < format.size() &&
                               ((out.back() == '(' && format[end] == ')') ||
                                (out.back() == '[' && format[end] == ']'));
        if (bracketed) {
            out.chop(1);
            ++end;
        }
        while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
        i = end - 1;
    }
    return out.trimmed();
}

}  // namespace

QString DefaultFileName(const QLocale& locale, const QDateTime& when) {
    // The long time without its time zone, as the desktop's long time reads.
    const QString timeFormat = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    QString text = locale.toString(when.date(), QLocale::ShortFormat) + " " +
                   locale.toString(when.time(), timeFormat);
    return Q(appcore::DefaultFileNameFrom(S(text)));
}
