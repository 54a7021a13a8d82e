// skyrend-server: the leaderboard and version service. See `skyrend-server --help`.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <thread>

#include "server/leaderboard_service.h"
#include "server/server_commands.h"

namespace {

using namespace skyrend::server;

int serve(const ConfigLoad& load) {
    // SIGTERM and SIGINT are taken by one thread with sigwait, so every other thread (made
    // below, after the mask is set) keeps serving until the service stops in order.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGHUP);  // reopen the logs (logrotate)
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto url = parse_database_url(load.config.database);
    url->sqlite_full_sync = load.config.sqlite_full_sync;
    url->sqlite_background_checkpoints = true;  // commits never wait for a checkpoint's syncs
    ScoreDatabase database(*url, static_cast<std::size_t>(load.config.db_connections));
    try {
        database.migrate();
    } catch (const SqlError& error) {
        std::fprintf(stderr, "skyrend-server: %s: %s\n", redact_database_url(load.config.database).c_str(),
                     error.what());
        return 1;
    }
    LeaderboardService service(load.config, database);
    std::string error;
    if (!service.bind(error)) {
        std::fprintf(stderr, "skyrend-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("skyrend-server: listening on %s:%d\n", load.config.listen_host.c_str(), service.port());
    std::fflush(stdout);

    // A stop ends within 5 s whatever the clients or the database do: what is still unstored
    // by then is named in the log before the process exits.
    std::atomic<bool> finished{false};
    std::thread watcher([&service, &finished, stop_signals] {
        int signal_number = 0;
        while (true) {
            sigwait(&stop_signals, &signal_number);
            if (finished) return;
            if (signal_number != SIGHUP) break;
            service.reopen_logs();
        }
        service.stop();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(4500);
        while (!finished && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!finished) {
            std::fprintf(stderr, "skyrend-server: stopping: gave up after 4.5 s; %zu accepted submission(s) were not "
                                 "answered and are not known to be stored\n", service.unanswered_submissions());
            std::fflush(stderr);
            std::_Exit(3);
        }
    });
    service.run();
    service.flush_logs();
    finished = true;
    // run() may also end by itself; wake the watcher so it can be joined.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    std::printf("skyrend-server: stopped\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const ConfigLoad load = load_server_config(args, std::getenv("SKYREND_SERVER_KEYS"));
    if (load.command == ServerCommand::help) {
        std::cout << server_usage();
        return 0;
    }
    for (const auto& warning : load.warnings) std::cerr << "skyrend-server: warning: " << warning << "\n";
    if (!load.errors.empty()) {
        for (const auto& e : load.errors) std::cerr << "skyrend-server: " << e << "\n";
        return 2;
    }
    switch (load.command) {
        case ServerCommand::check_config: return check_config_command(load, std::cout, std::cerr);
        case ServerCommand::list_submissions: return list_submissions_command(load, std::cout, std::cerr);
        case ServerCommand::delete_submissions: return delete_submissions_command(load, std::cout, std::cerr);
        case ServerCommand::new_campaign: return new_campaign_command(load, std::cout, std::cerr);
        case ServerCommand::ban_client: return ban_client_command(load, std::cout, std::cerr);
        case ServerCommand::unban_client: return unban_client_command(load, std::cout, std::cerr);
        case ServerCommand::help:
        case ServerCommand::serve: break;
    }
    return serve(load);
}
