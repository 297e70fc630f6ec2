// The main form's private state, for what drives the window from outside: the tests, the
// reliability runs and the benchmarks (the form befriends this name). The program itself
// never includes it.
#pragma once

#include <QString>
#include <cstdint>

#include "app/TabbedForm.h"

struct FormTestAccess {
    static TRXTX* RxTx(TTabbedForm& f) { return f.FRxTx; }
    static QString SoundDir(TTabbedForm& f) { return f.FSoundDir; }
    static TTabGrid* Grid(TTabbedForm& f) { return f.FTabGrid; }
    static uint8_t Language(TTabbedForm& f) { return f.FLanguage; }
    static TBTMethod* Link(TTabbedForm& f) { return f.FBTMethod; }
    static QString DataDir(TTabbedForm& f) { return f.FDataDir; }
    static void SetDataDir(TTabbedForm& f, const QString& dir) { f.FDataDir = dir; }
    static uint8_t TpsMinPoint(TTabbedForm& f) { return f.FTpsMinPoint; }
    static uint8_t TpsMaxPoint(TTabbedForm& f) { return f.FTpsMaxPoint; }
    static uint8_t KickDownPoint(TTabbedForm& f) { return f.FKickDownPoint; }
    static uint8_t& TpsN(TTabbedForm& f) { return f.FTpsN; }
    static int32_t BtCountdown(TTabbedForm& f) { return f.FBtCountdown; }
    static TZelvoBroadcaster* Broadcaster(TTabbedForm& f) { return f.FBroadcaster; }
    static Table* TableOf(TTabbedForm& f) { return f.FTable; }
    static TZelvoLog* Log(TTabbedForm& f) { return f.FLog; }
    // Language and program state: the fields a state file sets.
    static uint8_t& LanguageField(TTabbedForm& f) { return f.FLanguage; }
    static uint8_t& TpsMinPointField(TTabbedForm& f) { return f.FTpsMinPoint; }
    static uint8_t& TpsMaxPointField(TTabbedForm& f) { return f.FTpsMaxPoint; }
    static uint8_t& KickDownPointField(TTabbedForm& f) { return f.FKickDownPoint; }
};
