// A label that fades by painting its text with an opacity of its own. A fade step repaints
// the text's own rectangle and nothing else (an opacity effect renders the label again
// through the whole window for every step), and draws the text from a picture made once for
// the text, so that a fade over a chart costs little more than the chart under the text.
//
// Plain text only (the glyphs and short texts of the form). UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>

class FadeLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(double opacity READ Opacity WRITE SetOpacity)
public:
    using QLabel::QLabel;

    double Opacity() const { return opacity_; }
    void SetOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int TextFlags() const;
    // Where the text's ink lies, with a margin for its antialiased edges.
    QRect InkRect() const;
    // The text as QLabel paints it, at full opacity.
    const QPixmap& Picture();

    double opacity_ = 1.0;
    QPixmap picture_;
    QString pictureText_;
    QFont pictureFont_;
    QColor pictureColour_;
};
