// The Windows HTTPS check (tests/windows/windows_test.sh): one GET through the game's own HTTP
// client (libcurl over Schannel, which trusts what Windows' certificate store trusts), as the
// leaderboard makes them.
//
//   https_fetch URL
//
// Prints "status N" and the body on stdout and exits 0 when an answer came; prints how the
// transfer ended ("cannot_connect", "timeout", "failure") and exits 1 when none did.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/command_line.h"
#include "engine/net/http_client.h"

namespace {

const char* kind_name(engine::HttpResultKind kind) {
    switch (kind) {
        case engine::HttpResultKind::success: return "success";
        case engine::HttpResultKind::cannot_connect: return "cannot_connect";
        case engine::HttpResultKind::timeout: return "timeout";
        case engine::HttpResultKind::failure: return "failure";
    }
    return "failure";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = engine::program_arguments(argc, argv);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: https_fetch URL\n");
        return 2;
    }
    engine::HttpClient client;
    bool done = false;
    engine::HttpResult answer;
    const auto started = client.start({.url = args[0], .timeout_seconds = 20.0}, [&](const engine::HttpResult& r) {
        answer = r;
        done = true;
    });
    if (!started.ok()) {
        std::printf("not started: %s\n", engine::http_error_text(started.error));
        return 1;
    }
    // One poll a "frame", as the game does; the client's own time-out ends a transfer that hangs.
    while (!done) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (answer.kind != engine::HttpResultKind::success) {
        std::printf("%s\n", kind_name(answer.kind));
        return 1;
    }
    std::printf("status %d\n%s", answer.status, answer.body.c_str());
    return 0;
}
