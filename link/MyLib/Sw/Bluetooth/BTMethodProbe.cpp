// The device probe: is this paired device the converter?
#include <algorithm>
#include <cstdio>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "link/Protocol.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"

namespace {

// The answer area of the version query; a larger BNTR is never read past it.
constexpr int32_t kAnswerArea = 9;

const QString kAdvice = QString::fromUtf8(
    "\n\n Проверьте включено ли питание устройства или перезапустите адаптер Bluetooth\n"
    " Please check power supply of the device or  try to restart Bluetooth adater");

}  // namespace

// Writes the 16 bytes as 36 characters, 32 hex digits and four spaces, so the 48-byte buffer has
// room for them and the terminating zero. Bytes 8 to 15 are printed in array order.
QString TBTMethod::UuidText(const bt::Uuid& uuid) {
    const auto& b = uuid.bytes;
    char s[48];
    std::snprintf(s, sizeof s, "%08X %04X %04X %02X%02X %02X%02X%02X%02X%02X%02X",
                  unsigned(uuid.Data1()), unsigned(uuid.Data2()), unsigned(uuid.Data3()), b[8],
                  b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return QString::fromLatin1(s);
}

// Returns true with the socket still open and connected, ready for use by the caller; once a
// service has been probed, each false return closes it first. An index outside the current list,
// or no list at all, gives false before the device is touched.
bool TBTMethod::TryConnectServices(int32_t index) {
    FServices.clear();
    // A local reference keeps this list and its devices alive even if FPairedDevices is replaced
    // during the probe.
    std::shared_ptr<const TBluetoothDeviceList> devices = FPairedDevices;
    if (!devices || index < 0 || size_t(index) >= devices->size()) return false;
    std::shared_ptr<bt::Device> device = (*devices)[size_t(index)];

    try {
        FServices = device->GetServices();
    } catch (const std::exception& e) {
        // A cancelled task leaves without the message and the pause, because the destructor waits
        // for it to end.
        if (Cancelled()) return false;
        FStatusLog += QString::fromUtf8("\n\n  GetServices_exception: \n") +
                      QString::fromStdString(plat::ErrorText(e)) + kAdvice;
        SendStatus();
        // Spaces out the attempts after a failure; a cancel cuts the wait short.
        Pause(5000);
        return false;
    }
    if (FServices.empty()) return false;

    FStatusLog += "\n" + QString::fromStdString(device->DeviceName());
    SendStatus();

    for (const bt::Service& service : FServices) {
        if (Cancelled()) break;
        FStatusLog += "\n" + QString::fromStdString(service.Name) + "\nUUID: '" +
                      UuidText(service.Id) + "'\n";
        SendStatus();
        // Only the first 32 bits of the UUID are compared. Other services are listed in the status
        // text but never connected to.
        if (service.Id.Data1() != bt::kSerialPortUuid.Data1()) continue;
        try {
            // A false answer moves on to the next service, whereas an exception gives up the whole
            // device.
            if (ProbeService(index, device, service)) return true;
        } catch (const std::exception& e) {
            // The drain loop also throws on a cancel, and that is not reported as a connection
            // error.
            if (!Cancelled()) {
                FStatusLog += QString::fromUtf8("\n ConnectionToAddress_exception:\n ") +
                              QString::fromStdString(plat::ErrorText(e)) + kAdvice;
                SendStatus();
                Pause(5000);
            }
            CloseSocket();
            return false;
        }
    }
    CloseSocket();
    return false;
}

// One Serial Port Profile service: connect, drain, ask for the version. Raises on a
// failure of the socket; false when the answer is not the converter's.
bool TBTMethod::ProbeService(int32_t index, const std::shared_ptr<bt::Device>& device,
                             const bt::Service& service) {
    // Closes any socket left from an earlier probe before the new one takes its place.
    CreateClientSocket(device, service.Id, false);
    HoldSocket()->Connect();

    // Frames still in flight are dropped; a device that never falls silent is no
    // converter (the converter stops sending on "fius").
    plat::Stopwatch drain = plat::Stopwatch::StartNew();
    // Each pass repeats the stop command and waits up to 500 ms for a byte; no byte means silence.
    // Without this, a leftover stream byte could be taken for the version answer below.
    uint8_t byte = 0;
    for (;;) {
        SendCommand(proto::kStop);
        if (ReceiveBuffer(&byte, 1, 500) == 0) break;
        if (drain.ElapsedMs() >= kDrainBoundMs)
            throw plat::Exception("The device keeps sending after the stop command");
        if (Cancelled()) throw plat::Exception("Cancelled");
    }

    SendCommand(proto::kStopVersion);
    uint8_t answer[kAnswerArea] = {};
    // With BNTR at 12, at most 9 bytes are read, so BR cannot equal BNTR and the probe fails
    // instead of overrunning the answer array.
    int32_t want = std::clamp(FProbe.BNTR, 0, kAnswerArea);
    FProbe.BR = ReceiveBuffer(answer, want, 1000);

    FStatusLog += "\nBNTR: " + QString::number(FProbe.BNTR) + "\nBR: " + QString::number(FProbe.BR);
    FStatusLog +=
        FProbe.BR == FProbe.BNTR ? QStringLiteral("\nOK!") : QString::fromUtf8("\nОШИБКА/FALSE!");
    for (int32_t j = 0; j < FProbe.BR; ++j) {
        FProbe.Reply[j] = answer[j];
        FStatusLog += "\nReaded[" + QString::number(j) + "]=" + QString::number(answer[j]);
    }
    SendStatus();

    // Success needs exactly one byte requested and one received. Its value is used only for the
    // version text: 23 is shown as 2.3.
    if (FProbe.BR == FProbe.BNTR && FProbe.BNTR == 1) {
        FDeviceIndex = index;
        int v = FProbe.Reply[0];
        FStatusLog += QString::fromUtf8("\nПрошивка/Firmvare V:") + QString::number(v / 10) + "." +
                      QString::number(v % 10);
        SendStatus();
        // The drain has stopped the stream, so a reconnect during live streaming has to start it
        // again.
        if (FReconnectRequest.load() && FStreamActive.load())
            SendCommand(proto::kStopStream);
        // Cleared only after a successful probe, so a failed attempt leaves the request standing
        // for the next one.
        FReconnectRequest.store(false);
        return true;
    }
    CloseSocket();
    return false;
}
