/*
 * Adapts live::O2Convert to Qt types; an invalid reading leaves the three outputs as the caller
 * set them.
 */
#include "livedata/O2Sensor.h"

#include <QLocale>

void O2Convert(int32_t v, int32_t type, int32_t& gauge, uint32_t& colour, QString& text) {
    live::O2Reading r = live::O2Convert(v, type, QLocale().decimalPoint().toStdString());
    if (!r.valid) return;
    gauge = r.gauge;
    colour = r.colour;
    text = QString::fromStdString(r.text);
}
