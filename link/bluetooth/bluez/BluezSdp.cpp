// Service discovery: the device's SDP records, read for their name, service class and
// RFCOMM channel.
#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include "link/FdStream.h"
#include "link/bluetooth/bluez/BluezInternal.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Thread.h"

namespace bt::bluez {
namespace {

// Paging a device that is not yet connected may take several seconds.
constexpr int64_t kSdpConnectMs = 10000;

struct Record {
    Service service;
    int channel = 0;
};

Uuid FromSdp(const uuid_t& in) {
    uuid_t full;
    switch (in.type) {
        case SDP_UUID16:
            sdp_uuid16_to_uuid128(&full, &in);
            break;
        case SDP_UUID32:
            sdp_uuid32_to_uuid128(&full, &in);
            break;
        default:
            full = in;
            break;
    }
    Uuid out;
    for (int i = 0; i < 16; ++i) out.bytes[size_t(i)] = full.value.uuid128.data[i];
    return out;
}

// Waits for the non-blocking SDP connection; the wait ends early when the calling task is
// cancelled or the program closes.
void WaitConnected(int sock) {
    int64_t deadline = plat::Clock::NowMs() + kSdpConnectMs;
    for (;;) {
        if (plat::Task::CurrentCancelled()) throw plat::Exception("SDP: cancelled");
        pollfd p{sock, POLLOUT, 0};
        int r = poll(&p, 1, 50);
        if (r < 0 && errno != EINTR) FdStream::RaiseErrno("SDP", errno);
        if (r > 0) break;
        if (plat::Clock::NowMs() >= deadline) throw plat::Exception("SDP: connection timed out");
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err != 0) FdStream::RaiseErrno("SDP", err);
}

std::vector<Record> QueryRecords(const std::string& address) {
    bdaddr_t any{};
    bdaddr_t target{};
    if (str2ba(address.c_str(), &target) < 0)
        throw plat::Exception("SDP: invalid device address " + address);
    errno = 0;
    sdp_session_t* session = sdp_connect(&any, &target, SDP_RETRY_IF_BUSY | SDP_NON_BLOCKING);
    if (!session) FdStream::RaiseErrno("SDP", errno ? errno : EIO);
    struct Closer {
        sdp_session_t* s;
        ~Closer() { sdp_close(s); }
    } closer{session};
    WaitConnected(sdp_get_socket(session));

    uuid_t browse;
    sdp_uuid16_create(&browse, PUBLIC_BROWSE_GROUP);
    sdp_list_t* search = sdp_list_append(nullptr, &browse);
    uint32_t range = 0x0000ffff;
    sdp_list_t* attrs = sdp_list_append(nullptr, &range);
    sdp_list_t* found = nullptr;
    int r = sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attrs, &found);
    int err = errno;
    sdp_list_free(search, nullptr);
    sdp_list_free(attrs, nullptr);
    if (r < 0) FdStream::RaiseErrno("SDP", err ? err : EIO);

    std::vector<Record> out;
    for (sdp_list_t* it = found; it; it = it->next) {
        auto* rec = static_cast<sdp_record_t*>(it->data);
        sdp_list_t* classes = nullptr;
        if (sdp_get_service_classes(rec, &classes) == 0 && classes) {
            Record one;
            one.service.Id = FromSdp(*static_cast<uuid_t*>(classes->data));
            char name[256] = {0};
            if (sdp_get_service_name(rec, name, sizeof name - 1) == 0) one.service.Name = name;
            sdp_list_t* protos = nullptr;
            if (sdp_get_access_protos(rec, &protos) == 0) {
                one.channel = sdp_get_proto_port(protos, RFCOMM_UUID);
                sdp_list_foreach(protos, reinterpret_cast<sdp_list_func_t>(sdp_list_free), nullptr);
                sdp_list_free(protos, nullptr);
            }
            out.push_back(std::move(one));
            sdp_list_free(classes, free);
        }
        sdp_record_free(rec);
    }
    sdp_list_free(found, nullptr);
    return out;
}

}  // namespace

std::vector<Service> BluezDevice::GetServices() {
    std::vector<Record> records = QueryRecords(address_);
    std::vector<Service> services;
    std::lock_guard lock(mutex_);
    channels_.clear();
    for (const Record& r : records) {
        services.push_back(r.service);
        if (r.channel > 0) channels_.emplace_back(r.service.Id, r.channel);
    }
    return services;
}

int BluezDevice::ChannelFor(const Uuid& service) {
    auto find = [&] {
        std::lock_guard lock(mutex_);
        for (const auto& [id, ch] : channels_)
            if (id == service) return ch;
        return 0;
    };
    int ch = find();
    if (ch == 0) {
        GetServices();
        ch = find();
    }
    return ch;
}

}  // namespace bt::bluez
