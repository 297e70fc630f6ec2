// A rectangle used as a button or a bar: filled with a plain colour or a top-to-bottom
// gradient, optionally holding a centred text, and tapped like a button. Its fill colour is
// a property, so a colour animation can make it blink. A disabled one is drawn dimmed,
// text and pictures included, so that a tap that would do nothing looks it.
//
// UI thread only.
#pragma once

#include <QColor>
#include <QFrame>
#include <QRgb>

class QLabel;

class TapRect : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ FillColor WRITE SetFillColor)
public:
    explicit TapRect(QWidget* parent, const QString& name, const QString& text = {});

    // The centred text, made on first use (its object name is given by the caller).
    QLabel* Text(const QString& name = {});

    QColor FillColor() const { return fill_; }
    // A plain fill (ends the gradient).
    void SetFillColor(const QColor& c);
    void SetFill(QRgb argb) { SetFillColor(QColor::fromRgba(argb)); }
    void SetGradient(QRgb from, QRgb to);
    // A gradient from the centre (from) out to the rim of the ellipse the rectangle holds (to).
    void SetRadialGradient(QRgb from, QRgb to);
    bool HasGradient() const { return gradient_; }
    QRgb GradientFrom() const { return from_; }
    QRgb GradientTo() const { return to_; }
    void SetRadius(int r) { radius_ = r; update(); }
    void SetBorder(QRgb argb, int width);
    // A bar or frame that takes no taps.
    void SetTappable(bool on) { tappable_ = on; }

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

signals:
    void Clicked();
    void Pressed();
    void Released();

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void PlaceDimmer();

    QLabel* text_ = nullptr;
    QWidget* dimmer_ = nullptr;  // over the children while disabled
    QColor fill_{0x30, 0x30, 0x30};
    bool gradient_ = false;
    bool radial_ = false;
    QRgb from_ = 0, to_ = 0;
    QRgb border_ = 0;
    int borderWidth_ = 0;
    int radius_ = 6;
    bool tappable_ = true;
    bool down_ = false;
    int tag_ = 0;
};

// Emits LongTap when the left button is held still on the watched widget for the
// platform's press-and-hold time. A movement beyond the drag distance, a release or a
// second button cancels it. A left press and release without movement that was no long
// tap emits Tapped.
class LongTapFilter : public QObject {
    Q_OBJECT
public:
    explicit LongTapFilter(QWidget* watched);

signals:
    void LongTap();
    void Tapped();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QTimer* timer_;
    QPoint pressPos_;
    bool pressed_ = false;  // a left press that may still become a tap
};
