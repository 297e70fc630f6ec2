// The child runs of the reliability driver: each runs in its own process, in the current
// folder, prints its figures and "fail: ..." lines, and returns 0 when every check held.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace rel {

// One start-close cycle; `index` counts from 0 (a first start without config.cfg).
int RunCycle(int index);

// The operations a close or a fault is tried during.
QStringList CloseOperations();
// Starts `operation`, closes the form `delayMs` real ms later.
int RunClose(const QString& operation, int delayMs);
// The longest delay worth trying for `operation`, real ms.
int CloseWindowMs(const QString& operation);

// The fault cases, "operation-fault".
QStringList FaultCases();
int RunFault(const QString& name);

}  // namespace rel
