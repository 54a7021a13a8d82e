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
#include "tests/server/server_test_support.h"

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
    TempDir dir;
    std::unique_ptr<PostgresInstance> postgres;
    std::string database = "sqlite:" + dir.file("kill.db");
    if (use_postgres) {
        std::string error;
        postgres = PostgresInstance::start(error);
        if (!postgres) {
            std::cerr << error << "\n";
            return 1;
        }
        database = postgres->url();
    }
    std::mt19937 random(std::random_device{}());
    std::set<std::string> acknowledged;
    std::mutex acknowledged_mutex;
    long long answered = 0, cut_off = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string unlimited = "1000000000";
        ChildProcess server({SKYREND_SERVER_BIN, "--listen", "127.0.0.1:0", "--database", database, "--pack",
                             SKYREND_SOURCE_PACK_DIR, "--access-log", "off", "--submit-rate", unlimited,
                             "--submit-burst", unlimited, "--address-rate", unlimited, "--address-burst", unlimited},
                            dir.file("server"), {std::string("SKYREND_SERVER_KEYS=") + TEST_KEY});
        const int port = wait_for_listening(server);
        if (port == 0) {
            std::cerr << "round " << round << ": skyrend-server did not start: " << server.err() << "\n";
            return 1;
        }
        std::atomic<bool> stop{false};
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
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(150, 700)(random)));
        server.signal(SIGKILL);
        server.wait();
        stop = true;
        for (auto& s : senders) s.join();
    }
    auto connection = open_sql_connection(*parse_database_url(database));
    std::set<std::string> stored;
    for (const auto& row : connection->query("SELECT submission_id FROM submissions")) stored.insert(cell_text(row[0]));
    long long lost = 0;
    for (const auto& id : acknowledged) lost += stored.count(id) == 0;
    std::printf("%d rounds of kill -9 on %s: %lld submissions answered ok, %lld requests cut off by the kill, "
                "%zu rows stored, %lld answered ok but lost\n",
                rounds, use_postgres ? "PostgreSQL" : "SQLite", answered, cut_off, stored.size(), lost);
    return lost == 0 ? 0 : 1;
}
