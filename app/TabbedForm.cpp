#include "app/TabbedForm.h"
#include "app/Application.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/TabGrid.h"
#include "link/RXTX.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

TTabbedForm* TabbedForm = nullptr;

TTabbedForm::TTabbedForm(TBTMethod::AdapterFactory factory, QWidget* parent)
    : QWidget(parent), FAdapterFactory(std::move(factory)) {
    setObjectName(QStringLiteral("TabbedForm"));
    TabbedForm = this;  // the free functions of the language switch reach the form here
    BuildControls();
    resize(394, 689);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    FormCreate();
}

TTabbedForm::~TTabbedForm() {
    // No escaped exception may reach a form that is going.
    ProgramApplication::ClearExceptionHandler();
    // A box left with a typed, unfinished value takes it when it loses the focus, which the
    // window's last hide does after the graph has gone: from here on the boxes say nothing.
    for (QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>()) box->blockSignals(true);
    // The connection tasks end first: their hand-overs broadcast to the transport and the
    // logger, which go before the link. (Without a close this is the only cancel.)
    if (FBTMethod) FBTMethod->CancelTasks();
    // The graph goes in the reverse order of its creation, while the controls it was
    // handed still exist.
    delete FLog;
    FLog = nullptr;
    delete FTable;
    FTable = nullptr;
    delete FRxTx;
    FRxTx = nullptr;
    delete FBTMethod;
    FBTMethod = nullptr;
    delete FBroadcaster;
    FBroadcaster = nullptr;
    delete FTabGrid;
    FTabGrid = nullptr;
    if (TabbedForm == this) TabbedForm = nullptr;
}

void TTabbedForm::Dispatch(TBroadcastMsg& msg) {
    if (msg.MsgID == msgFileChosen)
        FileChosen(static_cast<TFileChosenMsg&>(msg));
    else
        SinkDispatch(msg);
}

void TTabbedForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TTabbedForm::closeEvent(QCloseEvent* e) {
    FormClose();
    QWidget::closeEvent(e);
}

void TTabbedForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PlaceOverlays();
}

bool TTabbedForm::eventFilter(QObject* watched, QEvent* e) {
    if (!FBuilt) return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::Resize) PlaceOverlays();
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        (watched == TPSAngle_numbox || watched->parent() == TPSAngle_numbox))
        Throttle_rectClick();
    // The mini gauges stand in for the dashboard chart whenever it is hidden.
    // (A chart hidden while its page is not shown sends no event, so the page's showing
    // checks again.)
    if ((watched == DashChart || watched == TabItem4) &&
        (e->type() == QEvent::Show || e->type() == QEvent::Hide))
        DashMiniGauges->setVisible(DashChart->isHidden());
    return QWidget::eventFilter(watched, e);
}
