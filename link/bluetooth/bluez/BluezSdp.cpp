// Service discovery: the device's SDP records, read for their name, service class and
// RFCOMM channel.
#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "link/FdStream.h"
#include "link/bluetooth/bluez/BluezInternal.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"

namespace bt::bluez {
namespace {

// Paging a device that is not yet connected may take several seconds.
constexpr int64_t kSdpConnectMs = 10000;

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

struct Session {
    sdp_session_t* s;
    ~Session() { sdp_close(s); }
};

// Waits for the SDP socket through the program clock: the wait ends early, raising, when
// the calling task is cancelled or the program closes. False at the deadline.
bool WaitReady(int sock, short events, int64_t deadline) {
    FdStream waiter;
    int64_t left = deadline - plat::Clock::NowMs();
    return left > 0 && waiter.Wait(sock, events, int32_t(left));
}

// The whole answer to the query, as libbluetooth hands it over once it is complete (all
// continuations read) or has failed.
struct Answer {
    bool done = false;
    uint8_t type = 0;
    uint16_t status = 0;
    std::vector<uint8_t> bytes;
};

void OnAnswer(uint8_t type, uint16_t status, uint8_t* rsp, size_t size, void* udata) {
    auto* a = static_cast<Answer*>(udata);
    a->done = true;
    a->type = type;
    a->status = status;
    if (rsp && size > 0) a->bytes.assign(rsp, rsp + size);
}

[[noreturn]] void RaiseSessionError(sdp_session_t* session) {
    int err = sdp_get_error(session);
    FdStream::RaiseErrno("SDP", err > 0 ? err : EIO);
}

// Nothing for a record without a service class.
std::optional<SdpRecord> RecordOf(sdp_record_t* rec) {
    sdp_list_t* classes = nullptr;
    if (sdp_get_service_classes(rec, &classes) != 0 || !classes) return std::nullopt;
    SdpRecord one;
    one.service.Id = FromSdp(*static_cast<uuid_t*>(classes->data));
    sdp_list_free(classes, free);
    char name[256] = {0};
    if (sdp_get_service_name(rec, name, sizeof name - 1) == 0) one.service.Name = name;
    sdp_list_t* protos = nullptr;
    if (sdp_get_access_protos(rec, &protos) == 0) {
        one.channel = sdp_get_proto_port(protos, RFCOMM_UUID);
        sdp_list_foreach(protos, reinterpret_cast<sdp_list_func_t>(sdp_list_free), nullptr);
        sdp_list_free(protos, nullptr);
    }
    return one;
}

// The answer's attribute lists: a sequence holding one sequence per record.
std::vector<SdpRecord> ParseRecords(const std::vector<uint8_t>& data) {
    std::vector<SdpRecord> out;
    if (data.empty()) return out;
    uint8_t type = 0;
    int length = 0;
    int scanned = sdp_extract_seqtype(data.data(), int(data.size()), &type, &length);
    if (scanned <= 0 || length <= 0) return out;
    const uint8_t* p = data.data() + scanned;
    int left = int(data.size()) - scanned;
    while (left > 0) {
        int size = 0;
        sdp_record_t* rec = sdp_extract_pdu(p, left, &size);
        if (!rec) throw plat::Exception("SDP: malformed service record");
        struct Owned {
            sdp_record_t* r;
            ~Owned() { sdp_record_free(r); }
        } owned{rec};
        if (size <= 0) break;
        p += size;
        left -= size;
        if (std::optional<SdpRecord> one = RecordOf(rec)) out.push_back(std::move(*one));
    }
    return out;
}

// Every record of the public browse group. The exchange is asynchronous so that the wait
// for each answer runs here, on the program clock and with the task's cancel flag.
std::vector<SdpRecord> ReadRecords(sdp_session_t* session) {
    Answer answer;
    if (sdp_set_notify(session, OnAnswer, &answer) < 0) RaiseSessionError(session);
    uuid_t browse;
    sdp_uuid16_create(&browse, PUBLIC_BROWSE_GROUP);
    sdp_list_t* search = sdp_list_append(nullptr, &browse);
    uint32_t range = 0x0000ffff;
    sdp_list_t* attrs = sdp_list_append(nullptr, &range);
    int r = sdp_service_search_attr_async(session, search, SDP_ATTR_REQ_RANGE, attrs);
    sdp_list_free(search, nullptr);
    sdp_list_free(attrs, nullptr);
    if (r < 0) RaiseSessionError(session);

    int sock = sdp_get_socket(session);
    int64_t deadline = plat::Clock::NowMs() + kSdpAnswerMs;
    while (!answer.done) {
        if (!WaitReady(sock, POLLIN, deadline))
            throw plat::Exception("SDP: the device did not answer the service query");
        // Reads one answer (sending the next request of a continuation); the callback
        // runs once the answer is complete or has failed.
        if (sdp_process(session) < 0 && !answer.done) RaiseSessionError(session);
    }
    if (answer.type == SDP_ERROR_RSP)
        throw plat::Exception("SDP: the device refused the service query (error " +
                              std::to_string(answer.status) + ")");
    if (answer.status != 0 || answer.type != SDP_SVC_SEARCH_ATTR_RSP) RaiseSessionError(session);
    return ParseRecords(answer.bytes);
}

std::vector<SdpRecord> QueryRecords(const std::string& address) {
    bdaddr_t any{};
    bdaddr_t target{};
    if (str2ba(address.c_str(), &target) < 0)
        throw plat::Exception("SDP: invalid device address " + address);
    errno = 0;
    sdp_session_t* s = sdp_connect(&any, &target, SDP_RETRY_IF_BUSY | SDP_NON_BLOCKING);
    if (!s) FdStream::RaiseErrno("SDP", errno ? errno : EIO);
    Session session{s};
    int sock = sdp_get_socket(s);
    if (!WaitReady(sock, POLLOUT, plat::Clock::NowMs() + kSdpConnectMs))
        throw plat::Exception("SDP: connection timed out");
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err != 0) FdStream::RaiseErrno("SDP", err);
    return ReadRecords(s);
}

}  // namespace

std::vector<SdpRecord> QueryRecordsOn(int sock) {
    sdp_session_t* s = sdp_create(sock, 0);
    if (!s) {
        ::close(sock);
        FdStream::RaiseErrno("SDP", ENOMEM);
    }
    Session session{s};
    return ReadRecords(s);
}

std::vector<Service> BluezDevice::GetServices() {
    std::vector<SdpRecord> records = QueryRecords(address_);
    std::vector<Service> services;
    std::lock_guard lock(mutex_);
    channels_.clear();
    for (const SdpRecord& r : records) {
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
