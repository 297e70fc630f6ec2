// The BlueZ service query against a scripted SDP server on a socket pair: answers read
// whole, a query that gets no answer ends (at the cancel, at its bound, at a hang-up or
// a refusal), and the link waits for a task caught in such a query before it goes.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "link/bluetooth/bluez/BluezInternal.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Thread.h"
#include "tests/common/QtTestUtil.h"
#include "tests/link/bluetooth/BtTestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// SDP data elements.
Bytes Seq(const Bytes& content) {
    Bytes out = content.size() < 256
                    ? Bytes{0x35, uint8_t(content.size())}
                    : Bytes{0x36, uint8_t(content.size() >> 8), uint8_t(content.size())};
    return out + content;
}
Bytes U8(uint8_t v) {
    return {0x08, v};
}
Bytes U16(uint16_t v) {
    return {0x09, uint8_t(v >> 8), uint8_t(v)};
}
Bytes U32(uint32_t v) {
    return {0x0A, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
Bytes Uuid16(uint16_t v) {
    return {0x19, uint8_t(v >> 8), uint8_t(v)};
}
Bytes Text(const std::string& s) {
    return Bytes{0x25, uint8_t(s.size())} + Bytes(s.begin(), s.end());
}
Bytes Attr(uint16_t id, const Bytes& value) {
    return U16(id) + value;
}

// One service record: handle, service class, RFCOMM channel when not 0, name.
Bytes Record(uint32_t handle, uint16_t serviceClass, uint8_t channel, const std::string& name) {
    Bytes attrs = Attr(0x0000, U32(handle)) + Attr(0x0001, Seq(Uuid16(serviceClass)));
    if (channel != 0)
        attrs = attrs + Attr(0x0004, Seq(Seq(Uuid16(0x0100)) + Seq(Uuid16(0x0003) + U8(channel))));
    return Seq(attrs + Attr(0x0100, Text(name)));
}

// The SDP server's end of a socket pair; the other end is the query's.
class SdpServer {
  public:
    SdpServer() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0) {
            client_ = fds[0];
            server_ = fds[1];
        }
    }
    ~SdpServer() {
        Hangup();
        if (client_ >= 0) ::close(client_);
    }
    bool Ok() const { return server_ >= 0 && client_ >= 0; }
    // The query's end, given away once (the query closes it).
    int TakeClient() { return std::exchange(client_, -1); }

    // The next request; empty when none came within realMs or the query's end is gone.
    Bytes Request(int64_t realMs = 30000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{server_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t buf[1024];
            ssize_t n = ::recv(server_, buf, sizeof buf, 0);
            return n > 0 ? Bytes(buf, buf + n) : Bytes{};
        }
        return {};
    }
    // A request that has already come, without waiting.
    bool RequestCame() {
        uint8_t b;
        return ::recv(server_, &b, 1, MSG_DONTWAIT | MSG_PEEK) > 0;
    }
    // A search-attribute answer carrying `part` of the attribute lists and the
    // continuation state `cstate` (empty: the last part).
    void Answer(const Bytes& request, const Bytes& part, const Bytes& cstate) {
        Bytes params = Bytes{uint8_t(part.size() >> 8), uint8_t(part.size())} + part +
                       Bytes{uint8_t(cstate.size())} + cstate;
        Send(request, 0x07, params);
    }
    void Refuse(const Bytes& request, uint16_t code) {
        Send(request, 0x01, {uint8_t(code >> 8), uint8_t(code)});
    }
    void Hangup() {
        if (server_ >= 0) ::close(std::exchange(server_, -1));
    }

  private:
    void Send(const Bytes& request, uint8_t pdu, const Bytes& params) {
        ASSERT_GE(request.size(), 5u);
        Bytes frame = Bytes{pdu, request[1], request[2], uint8_t(params.size() >> 8),
                            uint8_t(params.size())} +
                      params;
        ASSERT_EQ(::send(server_, frame.data(), frame.size(), 0), ssize_t(frame.size()));
    }

    int client_ = -1;
    int server_ = -1;
};

// A query on a task of its own, so that it can be cancelled; the outcome is kept.
struct QueryTask {
    explicit QueryTask(int sock) {
        auto out = outcome;
        task = plat::Task::Create([sock, out] {
            try {
                bt::bluez::QueryRecordsOn(sock);
                out->text = "answered";
            } catch (const plat::Exception& e) {
                out->text = e.Message();
            }
        });
        task->Start();
    }
    bool WaitEnded() {
        return testutil::PumpUntil([&] { return task->Ended(); }, 60000);
    }
    struct Outcome {
        std::string text;
    };
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    std::shared_ptr<plat::Task> task;
};

class BluezSdpTest : public ::testing::Test {
  protected:
    void TearDown() override { plat::Clock::SetSpeed(1); }
};

TEST_F(BluezSdpTest, AnswersAreReadWholeAcrossContinuations) {
    // A serial port with its channel, an audio service without RFCOMM, and a record
    // without a service class (skipped).
    const Bytes lists =
        Seq(Record(0x10000, 0x1101, 3, "SerialPort") + Record(0x10001, 0x110B, 0, "Audio Sink") +
            Seq(Attr(0x0000, U32(0x10002))));
    for (size_t parts : {1u, 3u}) {
        SCOPED_TRACE(parts);
        SdpServer server;
        ASSERT_TRUE(server.Ok());
        std::thread serve([&] {
            size_t step = (lists.size() + parts - 1) / parts;
            for (size_t i = 0; i < parts; ++i) {
                Bytes request = server.Request();
                if (request.empty()) return;
                Bytes part(lists.begin() + long(i * step),
                           lists.begin() + long(std::min(lists.size(), (i + 1) * step)));
                server.Answer(request, part,
                              i + 1 < parts ? Bytes{uint8_t(0xA0 + i), 0x5C} : Bytes{});
            }
        });
        std::vector<bt::bluez::SdpRecord> records;
        EXPECT_NO_THROW(records = bt::bluez::QueryRecordsOn(server.TakeClient()));
        serve.join();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].service.Name, "SerialPort");
        EXPECT_EQ(records[0].service.Id, bt::kSerialPortUuid);
        EXPECT_EQ(records[0].channel, 3);
        EXPECT_EQ(records[1].service.Name, "Audio Sink");
        EXPECT_EQ(records[1].service.Id, bt::Uuid::FromShort(0x110B));
        EXPECT_EQ(records[1].channel, 0);
    }
}

TEST_F(BluezSdpTest, AQueryWithoutAnAnswerEnds) {
    enum class Server { kSilentUntilCancel, kSilent, kHangsUp, kRefuses };
    struct Case {
        const char* what;
        Server server;
        std::string text;
    };
    const Case cases[] = {
        // A device that accepts the connection and never answers: the search's cancel
        // (the link going, the program closing) ends the query...
        {"cancelled", Server::kSilentUntilCancel, "Bluetooth: cancelled"},
        // ...and without one the query gives up at its own bound.
        {"never answered", Server::kSilent, "SDP: the device did not answer the service query"},
        {"hang-up", Server::kHangsUp, "SDP: Protocol error"},
        {"refused", Server::kRefuses, "SDP: the device refused the service query (error 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bound is program time: fast here, whatever the load, since the server
        // never answers.
        plat::Clock::SetSpeed(c.server == Server::kSilent ? 50 : 1);
        SdpServer server;
        ASSERT_TRUE(server.Ok());
        QueryTask query(server.TakeClient());
        Bytes request = server.Request();
        ASSERT_FALSE(request.empty());
        if (c.server == Server::kSilentUntilCancel) query.task->Cancel();
        if (c.server == Server::kHangsUp) server.Hangup();
        if (c.server == Server::kRefuses) server.Refuse(request, 0x0003);
        ASSERT_TRUE(query.WaitEnded());
        EXPECT_EQ(query.outcome->text, c.text);
    }
}

// A paired device whose service query is the test's.
class QueryDevice : public bt::Device {
  public:
    explicit QueryDevice(std::function<std::vector<bt::Service>()> query)
        : query_(std::move(query)) {}
    std::string DeviceName() const override { return "Device"; }
    std::string Address() const override { return "00:11:22:33:44:55"; }
    std::vector<bt::Service> GetServices() override {
        if (plat::Task* t = plat::Task::Current()) task = t->shared_from_this();
        entered.store(true);
        return query_();
    }
    // The task that asked, once `entered`.
    std::shared_ptr<plat::Task> task;
    std::atomic<bool> entered{false};

  private:
    std::function<std::vector<bt::Service>()> query_;
};

TEST_F(BluezSdpTest, TheLinkGoesOnlyAfterATaskCaughtInAServiceQuery) {
    struct Case {
        const char* what;
        bool sdp;  // the BlueZ query on a server that never answers
    };
    for (const Case& c :
         {Case{"query without an answer", true}, Case{"query that sees the cancel late", false}}) {
        SCOPED_TRACE(c.what);
        SdpServer server;
        ASSERT_TRUE(server.Ok());
        int sock = server.TakeClient();
        std::function<std::vector<bt::Service>()> query;
        if (c.sdp) {
            query = [&sock] {
                std::vector<bt::Service> out;
                for (auto& r : bt::bluez::QueryRecordsOn(std::exchange(sock, -1)))
                    out.push_back(r.service);
                return out;
            };
        } else {
            ::close(std::exchange(sock, -1));
            // Sees the cancel only after a while, then answers: what the task does next
            // touches the link, which must still be there.
            query = [] {
                plat::Clock::WaitUntil([] { return plat::Task::CurrentCancelled(); }, 60000);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return std::vector<bt::Service>{{"SerialPort", bt::kSerialPortUuid}};
            };
        }
        auto device = std::make_shared<QueryDevice>(query);
        auto state = std::make_shared<bttest::ScriptAdapter::State>();
        state->devices->push_back(device);
        plat::DialogRecorder dialogs;
        TZelvoBroadcaster broadcaster;
        auto link = std::make_unique<TBTMethod>(nullptr, &broadcaster,
                                                bttest::ScriptAdapter::Factory(state));
        link->ConnectToBtThroughTask();
        ASSERT_TRUE(testutil::PumpUntil(
            [&] { return device->entered.load() && (!c.sdp || server.RequestCame()); }, 30000));
        ASSERT_TRUE(device->task);
        link.reset();
        EXPECT_TRUE(device->task->Ended());
        // Nothing of the search may run into the next case.
        ASSERT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 30000));
    }
}

}  // namespace
