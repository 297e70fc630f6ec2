// The demo's picture mode: drives the main form as a user would (taps on controls found by
// their object names), over the rig's simulated drive, and saves pictures of the window at
// its designed size. The dashboard (gauges live, connected) and the table page (the table
// read from the simulator) go to `readmeDir`; every page and panel, the file browser
// (empty and with files) and two message boxes, in English and in Russian, go to `allDir`
// for checking. Message boxes go to `dialogs` (made before the form, so the first start's
// report is recorded too), not on the screen; their pictures are of boxes made for them.
#pragma once

#include <QString>

class TTabbedForm;
namespace plat {
class DialogRecorder;
}

namespace demo {

class Rig;

// 0 when every picture was taken and no message box came but the first start's one.
int TakeScreenshots(TTabbedForm& form, Rig& rig, plat::DialogRecorder& dialogs,
                    const QString& firmwarePath, const QString& readmeDir, const QString& allDir);

}  // namespace demo
