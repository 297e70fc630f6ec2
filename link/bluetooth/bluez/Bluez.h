// The BlueZ backend: the Bluetooth layer on a Linux machine's own stack.
//
// Adapter state, discovery and the paired devices come from org.bluez on the system bus
// (the first adapter object, by path); service names, UUIDs and RFCOMM channels from SDP;
// the client socket is an RFCOMM socket with poll-based time-outs. Calls may come from
// any thread. Where the machine has no Bluetooth sockets, SDP and RFCOMM raise
// plat::Exception with the system's error text.
#pragma once

#include <memory>

#include "link/bluetooth/Bluetooth.h"

namespace bt::bluez {

std::unique_ptr<Adapter> CreateAdapter();

}  // namespace bt::bluez
