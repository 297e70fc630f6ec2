// Lets a container's layout requests through only when its size hints have changed.
//
// A page's layout that runs again asks its parents to lay themselves out again, whether its
// hints changed or not; a tab widget that hears it lays out its stack and repaints the whole
// of it. On the dashboard every tick's new readings run the page's layout, so the whole
// window was painted once a tick for nothing. The page itself is still laid out; only its
// container's pass is left out while the container's hints stay as they were.
//
// UI thread only.
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

class SteadyHints : public QObject {
public:
    // Watches `container` (and is owned by it).
    explicit SteadyHints(QWidget* container);

    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QSize hint_, minimumHint_;
    bool seen_ = false;
};
