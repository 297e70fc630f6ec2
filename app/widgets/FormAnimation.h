// An animation of the main form: after an optional delay, one property of a target runs
// from a start to a stop value over a duration, then Finished fires. Delay and duration
// are program milliseconds: they follow plat::Clock's speed factor when the animation
// starts, so tests run them fast. Without a target the animation only times its finish
// (the button flashes whose picture the style draws).
//
// UI thread only. Stop() ends a running animation where it is, without Finished.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QVariantAnimation>

class FormAnimation : public QObject {
    Q_OBJECT
public:
    FormAnimation(QObject* parent, const QString& name, int durationMs, int delayMs = 0);

    void SetTarget(QObject* target, const QByteArray& property, const QVariant& from,
                   const QVariant& to);
    QVariant StartValue() const { return anim_.startValue(); }
    QVariant StopValue() const { return anim_.endValue(); }
    void SetStartValue(const QVariant& v) { anim_.setStartValue(v); }
    void SetStopValue(const QVariant& v) { anim_.setEndValue(v); }
    // Loops until stopped; with autoReverse each loop runs there and back within the
    // duration, half of it each way, and the easing shapes each way on its own.
    void SetLoop(bool loop, bool autoReverse);
    void SetEasing(QEasingCurve::Type type);
    // The value a run gives its target `ms` program milliseconds after the delay.
    QVariant ValueAt(int ms) const;

    int DelayMs() const { return delayMs_; }
    void SetDelayMs(int ms) { delayMs_ = ms; }
    int DurationMs() const { return durationMs_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // Starts from the beginning (a running animation starts again).
    void Start();
    void Stop();
    // Running or waiting out its delay.
    bool Running() const;
    // Start() when on, Stop() when off.
    void SetEnabled(bool on) { on ? Start() : Stop(); }

signals:
    void Finished();

private:
    void Run();
    void Apply(const QVariant& value);
    // The value at a fraction 0..1 of one loop.
    QVariant ValueAtFraction(double f) const;
    static int RealMs(int programMs);

    QVariantAnimation anim_;
    // One way of the run from start to stop value with the easing, read at any progress
    // (never started).
    mutable QVariantAnimation way_;
    QTimer delay_;
    QPointer<QObject> target_;
    QByteArray property_;
    bool loop_ = false, reverse_ = false;
    int durationMs_, delayMs_;
    int tag_ = 0;
};
