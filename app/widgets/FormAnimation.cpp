/*
 * Times one animation run and feeds its values to a target. Start() first stops whatever is
 * running, then Run() begins at once or when the single-shot delay timer fires. Values computed by
 * Qt go through Apply() to the target's property, and Qt's own finish is passed on as Finished. A
 * reversing run rewrites the animation's key values, and Stop() puts them back.
 */
#include "app/widgets/FormAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"

FormAnimation::FormAnimation(QObject* parent, const QString& name, int durationMs, int delayMs)
    : QObject(parent), durationMs_(durationMs), delayMs_(delayMs) {
    setObjectName(name);
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, [this] { Run(); });
    connect(&anim_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { Apply(v); });
    connect(&anim_, &QAbstractAnimation::finished, this, [this] { emit Finished(); });
    // A targetless animation still needs values to run.
    anim_.setStartValue(0.0);
    anim_.setEndValue(1.0);
}

void FormAnimation::SetTarget(QObject* target, const QByteArray& property, const QVariant& from,
                              const QVariant& to) {
    target_ = target;
    property_ = property;
    from_ = from;
    to_ = to;
    anim_.setStartValue(from);
    anim_.setEndValue(to);
}

void FormAnimation::SetLoop(bool loop, bool autoReverse) {
    loop_ = loop;
    reverse_ = autoReverse;
}

// At a speed of 20, 500 program ms become 25 real ms. A speed below 1 counts as 1, and the result
// is at least 1 ms.
int FormAnimation::RealMs(int programMs) {
    const double speed = std::max(1.0, plat::Clock::Speed());
    return std::max(1, static_cast<int>(std::lround(programMs / speed)));
}

void FormAnimation::Start() {
    Stop();
    if (delayMs_ > 0)
        delay_.start(RealMs(delayMs_));
    else
        Run();
}

void FormAnimation::Run() {
    anim_.setDuration(RealMs(durationMs_));
    anim_.setLoopCount(loop_ ? -1 : 1);
    if (reverse_ && anim_.startValue().isValid()) {
        // The order matters: the second call replaces the end value that this one reads. A run
        // from 0 to 1 becomes 0, then 1 at half time, then 0.
        anim_.setKeyValueAt(0.5, anim_.endValue());
        anim_.setKeyValueAt(1.0, anim_.startValue());
    }
    anim_.start();
}

void FormAnimation::Stop() {
    delay_.stop();
    // Qt emits finished when an endlessly looping animation is stopped, which would otherwise come
    // out as Finished.
    if (anim_.state() != QAbstractAnimation::Stopped) {
        const QSignalBlocker block(&anim_);  // a stop is not a finish
        anim_.stop();
    }
    if (reverse_) {  // the key values of a reversing run go back to a plain from -> to
        anim_.setKeyValues({});
        anim_.setStartValue(from_.isValid() ? from_ : QVariant(0.0));
        anim_.setEndValue(to_.isValid() ? to_ : QVariant(1.0));
    }
}

bool FormAnimation::Running() const {
    return delay_.isActive() || anim_.state() == QAbstractAnimation::Running;
}

void FormAnimation::Apply(const QVariant& value) {
    // (Setting the values of a stopped animation reports a value too; only a run applies.)
    if (anim_.state() != QAbstractAnimation::Running) return;
    if (target_ && !property_.isEmpty()) target_->setProperty(property_.constData(), value);
}
