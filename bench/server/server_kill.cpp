// kill -9 in the middle of a load, many times over: each round starts skyrend-server on the
// same database, sends submissions from several threads, kills the server with SIGKILL at a
// random moment, and notes every id that was answered ok. At the end every one of those must
// be in the database.
//
//   skyrend-server-kill [--rounds 40] [--postgres]
#include <atomic>
#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "bench/server/load_support.h"

using namespace skyrend::server;
using namespace skyrend::server::testing;
using namespace skyrend::server::bench;

int main(int argc, char** argv) {
    int rounds = 40;
    bool use_postgres = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (a == "--postgres") use_postgres = true;
        else {
            std::cerr << "usage: skyrend-server-kill [--rounds N] [--postgres]\n";
            return 2;
        }
    }
    const auto db = open_bench_database(use_postgres);
    if (!db) return 1;
    std::mt19937 random(std::random_device{}());
    std::set<std::string> acknowledged;
    std::mutex acknowledged_mutex;
    long long answered = 0, cut_off = 0;
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<ChildProcess> server;
        const int port = start_bench_server(server, *db);
        if (port == 0) return 1;
        const long long answered_before = answered;
        std::atomic<bool> stop{false};
        std::atomic<int> senders_answered{0};
        std::vector<std::thread> senders;
        for (int t = 0; t < 8; ++t) {
            senders.emplace_back([&, t] {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
        client.set_tcp_nodelay(true);  // as curl, which the game uses, does
                const httplib::Headers headers{{"X-API-Key", TEST_KEY}};
                for (int i = 0; !stop; ++i) {
                    const std::string id = "kill-" + std::to_string(round) + "-" + std::to_string(t) + "-" + std::to_string(i);
                    const auto r = client.Post("/submit-score.php", headers, load_record(id, i), "application/json");
                    if (i == 0) ++senders_answered;
                    std::lock_guard lock(acknowledged_mutex);
                    if (r && r->status == 200) {
                        acknowledged.insert(id);
                        ++answered;
                    } else {
                        ++cut_off;
                        return;  // the server is gone
                    }
                }
            });
        }
        // The kill comes at a random moment once every sender is under way.
        while (senders_answered < 8) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 500)(random)));
        server->signal(SIGKILL);
        server->wait();
        stop = true;
        for (auto& s : senders) s.join();
        if (answered == answered_before) {
            std::fprintf(stderr, "round %d: no submission was answered before the kill\n", round);
            return 1;
        }
    }
    auto connection = open_sql_connection(*parse_database_url(db->url));
    std::set<std::string> stored;
    for (const auto& row : connection->query("SELECT submission_id FROM submissions")) stored.insert(cell_text(row[0]));
    long long lost = 0;
    for (const auto& id : acknowledged) lost += stored.count(id) == 0;
    std::printf("%d rounds of kill -9 on %s: %lld submissions answered ok, %lld requests cut off by the kill, "
                "%zu rows stored, %lld answered ok but lost\n",
                rounds, db->name(), answered, cut_off, stored.size(), lost);
    return lost == 0 ? 0 : 1;
}
