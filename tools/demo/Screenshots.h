// The demo's picture mode: drives the main form as a user would (taps on controls found by
// their object names), over the rig's simulated drive, and saves pictures of the window at
// its designed size. The dashboard (gauges live, connected) and the table page (the table
// read from the simulator) go to `readmeDir`; every page (the table page with each of its
// curves), every panel, a message box, the file browser with files listed and Delete's
// confirmation, in English and in Russian, go to `allDir` for checking. Message boxes go to
// `dialogs` (made before the form, so the first start's report is recorded too), not on
// the screen; for the boxes it takes pictures of, the session sets the recorder aside,
// answers the real box itself and makes a new recorder.
#pragma once

#include <QString>
#include <optional>

#include "platform/Dialogs.h"

class TTabbedForm;

namespace demo {

class Rig;

// 0 when every picture was taken and no message box came but the first start's one.
int TakeScreenshots(TTabbedForm& form, Rig& rig, std::optional<plat::DialogRecorder>& dialogs,
                    const QString& firmwarePath, const QString& readmeDir, const QString& allDir);

}  // namespace demo
