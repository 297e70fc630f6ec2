// A label that fades by painting its text with an opacity of its own: a fade step repaints
// the label's rectangle and nothing else, where an opacity effect renders the label again
// through the whole window for every step.
//
// Plain text only (the glyphs and short texts of the form). UI thread only.
#pragma once

#include <QLabel>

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
    double opacity_ = 1.0;
};
