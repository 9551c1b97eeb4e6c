// The remote command server over loopback TCP:
//  - command-to-reply latency of "Search:Done?;" (a blocking get to the search
//    session thread, answered "1\n"), median and 99th percentile;
//  - commands per second of pipelined no-reply commands ("Playback:Double;",
//    each a no-wait set to the playback thread), sent in one stream and
//    settled by a final "Search:Done?;".
// Beside them, in the same run, the floor: a bare poll() server that answers
// each "Search:Done?;" with "1\n" itself (no parsing, no other thread), for
// the latency ratio.
//
//     bench_remote --benchmark_counters_tabular=true
#include "framework/CKUIThread.h"
#include "platform/TcpSocket.h"
#include "remote/CKLVRemoteTCPThread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The search session and playback stand-in: answers gets with true, takes
// no-wait sets.
class Receiver : public CKUIThread {
public:
    Receiver() : CKUIThread("BenchReceiver") {}
    ~Receiver() override { StopThread(); }
    std::atomic<long> noWaits{0};

protected:
    void OnMsgGetParam(CKGetSetData& r) override
    {
        r.dataType = GetSetDataType::Bool;
        r.boolValue = true;
    }
    void OnMsgSetParamNoWait(CKGetSetData&) override { ++noWaits; }
};

struct Server {
    Receiver receiver;
    CKLVRemoteTCPThread tcp;

    Server()
    {
        receiver.StartThread();
        gSearchSessionThread = &receiver;
        gPlaybackSessionThread = &receiver;
        tcp.port = 0;
        tcp.acceptConnections = true;
        tcp.acceptRequested = true;
        tcp.Start();
        while (tcp.ListeningPort() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server()
    {
        tcp.Quit();
        tcp.WaitForExit(10000);
        gSearchSessionThread = gPlaybackSessionThread = nullptr;
    }
};

Server& TheServer()
{
    static Server* server = new Server; // lives to the end of the process
    return *server;
}

// A bare server: one client, "1\n" for every "Search:Done?;" received.
class FloorServer {
public:
    FloorServer()
    {
        listener_.Listen(0);
        port_ = listener_.LocalPort();
        thread_ = std::thread([this] { Run(); });
    }
    ~FloorServer()
    {
        stop_ = true;
        thread_.join();
    }
    int Port() const { return port_; }

private:
    void Run()
    {
        plat::TcpSocket client;
        while (!stop_ && listener_.Accept(100, client) != plat::SocketResult::Done) {
        }
        client.SetNoDelay();
        std::string pending;
        const std::string command = "Search:Done?;";
        while (!stop_) {
            const plat::SocketResult r = client.Receive(pending, 65536, 100);
            if (r == plat::SocketResult::Closed)
                return;
            std::size_t at;
            while ((at = pending.find(command)) != std::string::npos) {
                pending.erase(0, at + command.size());
                client.Send("1\n", 1000);
            }
        }
    }

    plat::TcpSocket listener_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

plat::TcpSocket Connect(int port, bool greeted)
{
    plat::TcpSocket client;
    if (client.Connect("127.0.0.1", static_cast<std::uint16_t>(port), 5000) != plat::SocketResult::Done)
        std::abort();
    client.SetNoDelay();
    if (greeted) {
        std::string greeting;
        while (greeting.size() < 20)
            client.Receive(greeting, 20 - greeting.size(), 5000);
    }
    return client;
}

void Ask(plat::TcpSocket& client)
{
    client.Send("Search:Done?;", 5000);
    std::string reply;
    while (reply.size() < 2)
        if (client.Receive(reply, 2 - reply.size(), 5000) != plat::SocketResult::Done)
            std::abort();
}

void Latency(benchmark::State& state, plat::TcpSocket& client)
{
    std::vector<double> us;
    for (auto _ : state) {
        const auto start = Clock::now();
        Ask(client);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_SearchDoneLatency(benchmark::State& state)
{
    plat::TcpSocket client = Connect(TheServer().tcp.ListeningPort(), true);
    Latency(state, client);
    client.Send("Remote:Close;", 1000);
    std::string rest;
    while (client.Receive(rest, 4096, 5000) == plat::SocketResult::Done) {
    }
}
BENCHMARK(BM_SearchDoneLatency)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_FloorRoundTrip(benchmark::State& state)
{
    FloorServer floor;
    plat::TcpSocket client = Connect(floor.Port(), false);
    Latency(state, client);
    client.Close();
}
BENCHMARK(BM_FloorRoundTrip)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_PipelinedNoReplyCommands(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::string stream;
    for (int i = 0; i < count; ++i)
        stream += "Playback:Double;";
    Server& server = TheServer();
    plat::TcpSocket client = Connect(server.tcp.ListeningPort(), true);
    for (auto _ : state) {
        const long before = server.receiver.noWaits.load();
        client.Send(stream, 60000);
        Ask(client); // answered after every command before it has run
        if (server.receiver.noWaits.load() - before != count)
            std::abort();
    }
    state.counters["commands_per_s"] =
        benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
    client.Send("Remote:Close;", 1000);
    std::string rest;
    while (client.Receive(rest, 4096, 5000) == plat::SocketResult::Done) {
    }
}
BENCHMARK(BM_PipelinedNoReplyCommands)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
