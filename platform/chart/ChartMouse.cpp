// Mouse events of the chart: mouse-down and double-click reports, zoom and scroll.
#include <QMouseEvent>
#include <QRubberBand>
#include <cmath>

#include "platform/chart/Chart.h"

namespace plat {

namespace {
// A smaller drag counts as a click.
constexpr double kMinDrag = 4;
}  // namespace

// Only the first zoom or scroll stores the axes. Later ones leave the stored state alone, so
// UndoZoom returns in one step to the view before them all.
void Chart::SaveAxesOnce() {
    if (saved_) return;
    saved_.reset(new SavedAxes{left_->Automatic(), bottom_->Automatic(), left_->Minimum(),
                               left_->Maximum(), bottom_->Minimum(), bottom_->Maximum()});
}

void Chart::ZoomToRect(const QRectF& r) {
    QRectF rect = r.normalized();
    if (rect.width() <= 0 || rect.height() <= 0) return;
    double bMin = bottom_->PixelToValue(rect.left()), bMax = bottom_->PixelToValue(rect.right());
    // The rectangle's bottom edge has the larger pixel y and so the lower value.
    double lMin = left_->PixelToValue(rect.bottom()), lMax = left_->PixelToValue(rect.top());
    SaveAxesOnce();
    bottom_->automatic_ = false;
    left_->automatic_ = false;
    // SetMinMax throws when the ends are reversed, hence the ordering by min and max.
    bottom_->SetMinMax(std::min(bMin, bMax), std::max(bMin, bMax));
    left_->SetMinMax(std::min(lMin, lMax), std::max(lMin, lMax));
    emit Zoomed();
}

// The content follows the pointer: 50 pixels to the right in a plot 500 wide moves a range of
// 0..100 to -10..90. The vertical shift has the opposite sign because pixel y grows downwards.
void Chart::ScrollByPixels(double dx, double dy) {
    QRectF plot = PlotRect();
    if (plot.width() <= 0 || plot.height() <= 0) return;
    SaveAxesOnce();
    double bShift = dx * (bottom_->Maximum() - bottom_->Minimum()) / plot.width();
    double lShift = dy * (left_->Maximum() - left_->Minimum()) / plot.height();
    bottom_->automatic_ = false;
    left_->automatic_ = false;
    bottom_->SetMinMax(bottom_->Minimum() - bShift, bottom_->Maximum() - bShift);
    left_->SetMinMax(left_->Minimum() + lShift, left_->Maximum() + lShift);
    emit Scrolled();
}

void Chart::UndoZoom() {
    if (saved_) {
        // Moving the saved state out empties saved_, so the next zoom or scroll stores a fresh
        // starting view.
        std::unique_ptr<SavedAxes> s = std::move(saved_);
        left_->automatic_ = s->leftAuto;
        bottom_->automatic_ = s->bottomAuto;
        left_->SetMinMax(s->leftMin, s->leftMax);
        bottom_->SetMinMax(s->bottomMin, s->bottomMax);
        // Runs after the flags and ranges are back, so it works with the restored automatic
        // settings.
        UpdateAutomaticAxes();
    }
    emit ZoomUndone();
}

void Chart::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    // Every press is reported, including one that starts a drag or comes during one.
    emit MouseDown(e->button(), e->modifiers(), p.x(), p.y());
    // A second button pressed during a drag does not take the drag over.
    if (dragButton_ != Qt::NoButton) return;
    if (e->button() == zoomButton_ || e->button() == scrollButton_) {
        dragButton_ = e->button();
        dragStart_ = dragLast_ = p;
        if (dragButton_ == zoomButton_) {
            if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
            band_->setGeometry(QRect(p.toPoint(), QSize()));
            band_->show();
        }
    }
    e->accept();
}

void Chart::mouseMoveEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (dragButton_ == zoomButton_ && band_) {
        band_->setGeometry(QRectF(dragStart_, p).normalized().toRect());
    } else if (dragButton_ == scrollButton_) {
        // ScrollByPixels shifts the current range, so it gets the distance since the last move and
        // not since the press.
        ScrollByPixels(p.x() - dragLast_.x(), p.y() - dragLast_.y());
        dragLast_ = p;
    }
    e->accept();
}

void Chart::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != dragButton_) return;
    const QPointF p = e->position();
    const Qt::MouseButton button = dragButton_;
    // Cleared before any early return, so a drag too short to zoom still ends here.
    dragButton_ = Qt::NoButton;
    if (button == zoomButton_) {
        if (band_) band_->hide();
        QPointF d = p - dragStart_;
        // Both directions must be short to count as a click; a drag of 3 by 10 pixels goes on to
        // zoom.
        if (std::abs(d.x()) < kMinDrag && std::abs(d.y()) < kMinDrag) return;
        if (upLeftUndoes_ && d.x() < 0 && d.y() < 0)
            UndoZoom();
        else
            ZoomToRect(QRectF(dragStart_, p));
    }
    e->accept();
}

void Chart::mouseDoubleClickEvent(QMouseEvent* e) {
    emit DoubleClicked();
    e->accept();
}

}  // namespace plat
