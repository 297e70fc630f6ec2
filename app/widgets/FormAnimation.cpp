#include "app/widgets/FormAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"

namespace {
constexpr int kWayMs = 10000;  // the resolution of one way's progress
}  // namespace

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
    way_.setStartValue(0.0);
    way_.setEndValue(1.0);
    way_.setDuration(kWayMs);
}

void FormAnimation::SetTarget(QObject* target, const QByteArray& property, const QVariant& from,
                              const QVariant& to) {
    target_ = target;
    property_ = property;
    anim_.setStartValue(from);
    anim_.setEndValue(to);
    way_.setStartValue(from);
    way_.setEndValue(to);
}

void FormAnimation::SetEasing(QEasingCurve::Type type) {
    anim_.setEasingCurve(type);
    way_.setEasingCurve(type);
}

QVariant FormAnimation::ValueAtFraction(double f) const {
    f = std::clamp(f, 0.0, 1.0);
    // There in the first half and back in the second, each with the whole easing curve.
    const double progress = reverse_ ? (f < 0.5 ? 2 * f : 2 - 2 * f) : f;
    way_.setCurrentTime(static_cast<int>(std::lround(progress * kWayMs)));
    return way_.currentValue();
}

QVariant FormAnimation::ValueAt(int ms) const {
    if (ms <= 0 || durationMs_ <= 0) return ValueAtFraction(ms <= 0 ? 0.0 : 1.0);
    if (!loop_ && ms >= durationMs_) return ValueAtFraction(1.0);
    return ValueAtFraction(double(ms % durationMs_) / durationMs_);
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
    anim_.start();
}

void FormAnimation::Stop() {
    delay_.stop();
    if (anim_.state() != QAbstractAnimation::Stopped) {
        const QSignalBlocker block(&anim_);  // a stop is not a finish
        anim_.stop();
    }
}

bool FormAnimation::Running() const {
    return delay_.isActive() || anim_.state() == QAbstractAnimation::Running;
}

void FormAnimation::Apply(const QVariant& value) {
    // (Setting the values of a stopped animation reports a value too; only a run applies.)
    if (anim_.state() != QAbstractAnimation::Running) return;
    if (!target_ || property_.isEmpty()) return;
    // A reversing run takes its value from the time within the loop, so that each way has
    // the easing on its own.
    const QVariant v =
        reverse_ ? ValueAtFraction(double(anim_.currentLoopTime()) / std::max(1, anim_.duration()))
                 : value;
    target_->setProperty(property_.constData(), v);
}
