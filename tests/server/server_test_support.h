#pragma once
// What the service's suites share: temporary folders, a valid submission record, the service
// run in-process on a loopback port, the real skyrend-server and skyrend run as child
// processes, and a real PostgreSQL started with initdb and pg_ctl in a temporary folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/leaderboard_service.h"
#include "server/score_database.h"

namespace skyrend::server::testing {

namespace fs = std::filesystem;
using Json = nlohmann::json;

inline const std::vector<std::string> LEVEL_IDS = {"zelenka_fields", "brodno_crossing", "vrana_forest"};
inline constexpr const char* TEST_KEY = "test-key-0123456789";

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "skyrend-server-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A record as the game builds it, for location `level` (from 1) of LEVEL_IDS.
inline Json valid_record(const std::string& submission_id = "1767000000-42-zelenka_fields-1767000100-7",
                         std::int64_t score = 1200, int level = 1, const std::string& player = "ACE") {
    return Json{{"submission_id", submission_id},
                {"player_name", player},
                {"level_id", LEVEL_IDS.at(static_cast<std::size_t>(level - 1))},
                {"level_number", level},
                {"level_name", "Zelenka Fields"},
                {"score", score},
                {"campaign_total", score},
                {"game_version", "0.1.0"},
                {"campaign_data_version", 1},
                {"client_id", "1767000000-42"},
                {"device_platform", "linux"},
                {"stats", {{"kills", 12}, {"score_breakdown", {{"helicopter", {{"count", 3}, {"points", 10}}}}}}},
                {"created_at", "2026-12-30 09:15:00"}};
}

/// A configuration for tests: loopback, any free port, the three test locations, one key, no
/// access log, limits high enough not to matter unless a test lowers them.
inline ServerConfig test_config(const std::string& database) {
    ServerConfig c;
    c.listen_host = "127.0.0.1";
    c.listen_port = 0;
    c.database = database;
    c.rules.level_ids = LEVEL_IDS;
    c.rules.max_score = 1'000'000;
    c.version.latest_version = "0.1.0";
    c.client_limit = {1000.0, 1000.0};
    c.address_limit = {1000.0, 1000.0};
    c.access_log = "off";
    c.threads = 8;
    c.keys = ApiKeys({TEST_KEY});
    return c;
}

/// The service in this process, serving on a background thread until destroyed.
class RunningService {
public:
    explicit RunningService(ServerConfig config)
        : database_(*parse_database_url(config.database), 16) {
        database_.migrate();
        service_ = std::make_unique<LeaderboardService>(std::move(config), database_);
        std::string error;
        if (!service_->bind(error)) throw std::runtime_error(error);
        thread_ = std::thread([this] { service_->run(); });
    }
    ~RunningService() {
        service_->stop();
        thread_.join();
    }
    int port() const { return service_->port(); }
    ScoreDatabase& database() { return database_; }
    LeaderboardService& service() { return *service_; }
    httplib::Client client() const { return client_of(port()); }
    /// A client of the service on `port`, for threads that must not touch the service object
    /// (it may be stopped and freed while they run).
    static httplib::Client client_of(int port) {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(5);
        c.set_read_timeout(10);
        return c;
    }

private:
    ScoreDatabase database_;
    std::unique_ptr<LeaderboardService> service_;
    std::thread thread_;
};

inline httplib::Result post_record(httplib::Client& client, const std::string& body,
                                   const std::string& key = TEST_KEY) {
    httplib::Headers headers;
    if (!key.empty()) headers.emplace("X-API-Key", key);
    return client.Post("/submit-score.php", headers, body, "application/json");
}

inline Json json_of(const httplib::Result& result) {
    return result ? Json::parse(result->body, nullptr, false) : Json();
}

// ---------------------------------------------------------------------------------------------
// a raw connection
// ---------------------------------------------------------------------------------------------

/// One answer as read off the wire.
struct RawAnswer {
    int status = 0;
    std::string head;  ///< status line and headers
    std::string body;
    /// A header's value (name case-insensitive), "" when absent.
    std::string header(const std::string& name) const {
        std::istringstream lines(head);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos || colon != name.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < colon; ++i) {
                same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                                   std::tolower(static_cast<unsigned char>(name[i]));
            }
            if (same) {
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(value.begin());
                return value;
            }
        }
        return "";
    }
};

/// A plain TCP connection to 127.0.0.1 for the cases an HTTP client library hides: slow
/// senders, pipelining, half-closed connections, malformed and oversized requests. Every read
/// gives up after `read_limit` (a broken server fails the test instead of hanging it).
class RawConnection {
public:
    explicit RawConnection(int port, std::chrono::milliseconds read_limit = std::chrono::milliseconds(5000)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{};
        limit.tv_sec = static_cast<time_t>(read_limit.count() / 1000);
        limit.tv_usec = static_cast<suseconds_t>((read_limit.count() % 1000) * 1000);
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    /// Sends everything; false once the peer has closed.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    void close_sending() { ::shutdown(fd_, SHUT_WR); }

    /// The next whole answer (Content-Length framing, as the service writes); nothing when the
    /// connection closed or the read limit passed first.
    std::optional<RawAnswer> read_answer() {
        while (true) {
            const std::size_t end = pending_.find("\r\n\r\n");
            if (end != std::string::npos) {
                RawAnswer answer;
                answer.head = pending_.substr(0, end + 2);
                answer.status = pending_.size() > 12 ? std::atoi(pending_.substr(9, 3).c_str()) : 0;
                const std::size_t length = static_cast<std::size_t>(std::atol(answer.header("Content-Length").c_str()));
                if (pending_.size() >= end + 4 + length) {
                    answer.body = pending_.substr(end + 4, length);
                    pending_.erase(0, end + 4 + length);
                    return answer;
                }
            }
            if (!_fill()) return std::nullopt;
        }
    }
    /// True when the peer closes the connection before sending anything more.
    bool closed_by_peer() {
        if (!pending_.empty()) return false;
        char byte = 0;
        const ssize_t n = ::recv(fd_, &byte, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

private:
    bool _fill() {
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        pending_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    std::string pending_;
};

// ---------------------------------------------------------------------------------------------
// child processes
// ---------------------------------------------------------------------------------------------

/// A program run as a child process with its output in files; killed (SIGKILL) if still running
/// when destroyed.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& output_prefix,
                 const std::vector<std::string>& extra_env = {})
        : out_path_(output_prefix + ".out"), err_path_(output_prefix + ".err") {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            const int null_in = ::open("/dev/null", O_RDONLY);
            ::dup2(null_in, 0);
            for (const auto& e : extra_env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~ChildProcess() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    pid_t pid() const { return pid_; }
    bool running() { return pid_ > 0 && !exit_code_ && ::waitpid(pid_, &status_, WNOHANG) == 0; }
    void signal(int sig) const { ::kill(pid_, sig); }
    /// Waits for the end; the exit code, or 128 + the signal that ended it.
    int wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        if (exit_code_) return *exit_code_;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
            if (r == pid_) break;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status_, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        exit_code_ = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
        return *exit_code_;
    }
    std::string out() const { return read_file(out_path_); }
    std::string err() const { return read_file(err_path_); }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    std::optional<int> exit_code_;
    std::string out_path_;
    std::string err_path_;
};

/// Runs a program to its end; its exit code, with its output in `out` and `err`.
inline int run_program(const std::vector<std::string>& argv, const std::string& output_prefix, std::string* out = nullptr,
                       std::string* err = nullptr, const std::vector<std::string>& extra_env = {}) {
    ChildProcess child(argv, output_prefix, extra_env);
    const int code = child.wait(std::chrono::seconds(120));
    if (out) *out = child.out();
    if (err) *err = child.err();
    return code;
}

/// The port a started skyrend-server prints ("listening on HOST:PORT"); 0 when it did not
/// start within the time.
inline int wait_for_listening(ChildProcess& server, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string out = server.out();
        const std::size_t at = out.find("listening on ");
        const std::size_t end = out.find('\n', at);
        if (at != std::string::npos && end != std::string::npos) {
            const std::string address = out.substr(at + 13, end - at - 13);
            return std::atoi(address.substr(address.rfind(':') + 1).c_str());
        }
        if (!server.running()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL
// ---------------------------------------------------------------------------------------------

/// A PostgreSQL server of its own in a temporary folder, on a random loopback port, run as an
/// unprivileged user when the tests run as root (initdb refuses root). Stopped and removed
/// when destroyed.
class PostgresInstance {
public:
    /// Starts one; nothing, with `error` set, when PostgreSQL is not installed or does not start.
    /// Tests run it without disk syncs; `durable` keeps them (for figures that mean something).
    static std::unique_ptr<PostgresInstance> start(std::string& error, bool durable = false) {
        const fs::path bin = _find_bin_dir();
        if (bin.empty()) {
            error = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb); run tools/setup.sh";
            return nullptr;
        }
        auto instance = std::unique_ptr<PostgresInstance>(new PostgresInstance(bin));
        instance->durable_ = durable;
        if (!instance->_init(error)) return nullptr;
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < 8; ++attempt) {
            instance->port_ = std::uniform_int_distribution<int>(20000, 60000)(random);
            if (instance->_start()) return instance;
        }
        error = "PostgreSQL did not start: " + read_file((instance->dir_.path() / "postgres.log").string());
        return nullptr;
    }
    ~PostgresInstance() {
        if (port_ != 0) _run_as_owner("'" + (bin_ / "pg_ctl").string() + "' -D '" + data_dir() + "' -m immediate -w stop >/dev/null 2>&1");
    }
    std::string url() const { return "postgresql://skyrend@127.0.0.1:" + std::to_string(port_) + "/postgres"; }
    /// Stops it (dropping every connection) and starts it again on the same port.
    bool restart() {
        const std::string command = "'" + (bin_ / "pg_ctl").string() + "' -D '" + data_dir() +
                                    "' -m fast -w -t 30 restart >/dev/null 2>&1";
        return _run_as_owner(command) == 0;
    }
    /// Sends `sig` to this instance's postmaster and to every process it started (SIGSTOP to
    /// hang the database whole, SIGCONT to let it go on).
    void signal_all(int sig) const {
        const pid_t postmaster = std::atoi(read_file(data_dir() + "/postmaster.pid").c_str());
        if (postmaster <= 0) return;
        std::vector<pid_t> children;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
            const std::string stat = read_file(entry.path().string() + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 2));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == postmaster) children.push_back(std::atoi(name.c_str()));
        }
        if (sig == SIGSTOP) ::kill(postmaster, sig);
        for (const pid_t child : children) ::kill(child, sig);
        if (sig != SIGSTOP) ::kill(postmaster, sig);
    }
    std::string data_dir() const { return (dir_.path() / "data").string(); }

private:
    explicit PostgresInstance(fs::path bin) : bin_(std::move(bin)) {}

    static fs::path _find_bin_dir() {
        fs::path best;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
            if (fs::exists(entry.path() / "bin" / "initdb") && entry.path() > best.parent_path()) {
                best = entry.path() / "bin";
            }
        }
        return best;
    }

    int _run_as_owner(const std::string& command) const {
        const std::string full = ::geteuid() == 0 ? "runuser -u nobody -- sh -c \"" + command + "\"" : command;
        return std::system(full.c_str());
    }

    bool _init(std::string& error) {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr || ::chown(dir_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                error = "cannot hand the PostgreSQL folder to the user nobody";
                return false;
            }
        }
        const std::string command = "'" + (bin_ / "initdb").string() + "' -D '" + data_dir() +
                                    "' -A trust -U skyrend -E UTF8 --no-sync >'" +
                                    (dir_.path() / "initdb.log").string() + "' 2>&1";
        if (_run_as_owner(command) != 0) {
            error = "initdb failed: " + read_file((dir_.path() / "initdb.log").string());
            return false;
        }
        return true;
    }

    bool _start() {
        const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " +
                                    dir_.path().string() + (durable_ ? "" : " -c fsync=off") + " -c max_connections=200";
        const std::string command = "'" + (bin_ / "pg_ctl").string() + "' -D '" + data_dir() + "' -o '" + options +
                                    "' -l '" + (dir_.path() / "postgres.log").string() + "' -w -t 30 start >/dev/null 2>&1";
        if (_run_as_owner(command) == 0) return true;
        port_ = 0;
        return false;
    }

    TempDir dir_;
    fs::path bin_;
    int port_ = 0;
    bool durable_ = false;
};

/// A fresh database of the kind the test's parameter names: an SQLite file in a temporary folder,
/// or a PostgreSQL started for the test.
class EachDatabaseTest : public ::testing::TestWithParam<SqlDialect> {
protected:
    void SetUp() override {
        if (GetParam() == SqlDialect::sqlite) {
            url = "sqlite:" + dir.file("scores.db");
            return;
        }
        std::string error;
        postgres = PostgresInstance::start(error);
        ASSERT_TRUE(postgres) << error;
        url = postgres->url();
    }
    std::unique_ptr<ScoreDatabase> open() { return std::make_unique<ScoreDatabase>(*parse_database_url(url)); }

    TempDir dir;
    std::unique_ptr<PostgresInstance> postgres;
    std::string url;
};

}  // namespace skyrend::server::testing
