// PostgreSQL behind SqlConnection (libpq): each statement is prepared once per connection under
// a generated name and then run with text parameters. Nothing waits on the database without a
// deadline: connecting, and every statement, give up after STATEMENT_DEADLINE (the database
// may be hung, not just slow), and the link has TCP keep-alives and a server-side
// statement_timeout. A connection that timed out or lost its link reports itself broken, so
// the pool closes it instead of handing it out again.
#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <unordered_map>

#include "server/sql_connection.h"

namespace skyrend::server {

namespace {

struct ConnectionCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;

std::string trimmed_message(const char* message) {
    std::string text = message ? message : "unknown error";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

using Clock = std::chrono::steady_clock;

// How long one statement (or the connect) may take before the request is answered 503.
constexpr std::chrono::milliseconds STATEMENT_DEADLINE{1500};

// Waits until the socket is ready for `events` or the deadline passes; false at the deadline.
bool wait_socket(int socket, short events, Clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd one{socket, events, 0};
        const int ready = ::poll(&one, 1, static_cast<int>(left));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true;  // let libpq see and report the error
    }
}

class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& connection_string) {
        // Ours first, the operator's connection string last: what it sets wins.
        const char* keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "tcp_user_timeout", "options", "dbname", nullptr};
        const char* values[] = {"2", "1", "5", "2", "2", "2000", "-c statement_timeout=1500",
                                connection_string.c_str(), nullptr};
        conn_.reset(PQconnectStartParams(keys, values, 1));
        if (!conn_) throw SqlError("cannot connect to PostgreSQL: out of memory");
        const auto deadline = Clock::now() + STATEMENT_DEADLINE;
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        while (PQstatus(conn_.get()) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
            const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
            if (!wait_socket(PQsocket(conn_.get()), events, deadline)) {
                throw SqlError("cannot connect to PostgreSQL: no answer within " +
                               std::to_string(STATEMENT_DEADLINE.count()) + " ms");
            }
            state = PQconnectPoll(conn_.get());
        }
        if (PQstatus(conn_.get()) != CONNECTION_OK) {
            throw SqlError("cannot connect to PostgreSQL: " + trimmed_message(PQerrorMessage(conn_.get())));
        }
        // Quiet the notices ("relation already exists, skipping") that would go to stderr.
        PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
    }

    bool broken() const override { return broken_ || PQstatus(conn_.get()) != CONNECTION_OK; }
    bool timed_out() const override { return timed_out_; }

    SqlDialect dialect() const override { return SqlDialect::postgresql; }

    SqlRows query(std::string_view sql, const std::vector<SqlValue>& params) override {
        const std::string& name = _prepared(sql, static_cast<int>(params.size()));
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const auto& p : params) {
            texts.push_back(std::holds_alternative<std::int64_t>(p) ? std::to_string(std::get<std::int64_t>(p))
                                                                   : std::get<std::string>(p));
        }
        std::vector<const char*> values;
        values.reserve(texts.size());
        for (const auto& t : texts) values.push_back(t.c_str());
        if (!PQsendQueryPrepared(conn_.get(), name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                 nullptr, 0)) {
            _lost("query");
        }
        ResultPtr result = _await("query");
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) _fail("query", result.get());
        SqlRows rows;
        const int count = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        rows.reserve(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r) {
            SqlRow row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result.get(), r, c)) {
                    row.emplace_back(std::nullopt);
                } else {
                    row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                                 static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void execute(std::string_view sql) override {
        const std::string text(sql);
        if (!PQsendQuery(conn_.get(), text.c_str())) _lost("statement");
        ResultPtr result = _await("statement");
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) _fail("statement", result.get());
    }

    void begin_write() override { execute("BEGIN"); }

private:
    const std::string& _prepared(std::string_view sql, int param_count) {
        const auto found = statements_.find(std::string(sql));
        if (found != statements_.end()) return found->second;
        std::string name = "skyrend_" + std::to_string(statements_.size() + 1);
        const std::string text(sql);
        if (!PQsendPrepare(conn_.get(), name.c_str(), text.c_str(), param_count, nullptr)) _lost("prepare");
        ResultPtr result = _await("prepare");
        if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) _fail("prepare", result.get());
        return statements_.emplace(std::string(sql), std::move(name)).first->second;
    }

    // The last result of the statement sent, within the deadline; a statement that outlives it
    // leaves the connection broken (its answer may still come, so it is never reused).
    ResultPtr _await(const char* what) {
        const auto deadline = Clock::now() + STATEMENT_DEADLINE;
        while (PQflush(conn_.get()) == 1) {
            if (!wait_socket(PQsocket(conn_.get()), POLLIN | POLLOUT, deadline)) _timed_out(what);
            if (!PQconsumeInput(conn_.get())) _lost(what);
        }
        ResultPtr last;
        while (true) {
            while (PQisBusy(conn_.get())) {
                if (!wait_socket(PQsocket(conn_.get()), POLLIN, deadline)) _timed_out(what);
                if (!PQconsumeInput(conn_.get())) _lost(what);
            }
            PGresult* next = PQgetResult(conn_.get());
            if (next == nullptr) break;
            last.reset(next);
        }
        return last;
    }

    [[noreturn]] void _timed_out(const char* what) {
        broken_ = true;
        timed_out_ = true;
        throw SqlError(std::string("PostgreSQL ") + what + ": no answer within " +
                       std::to_string(STATEMENT_DEADLINE.count()) + " ms");
    }

    [[noreturn]] void _lost(const char* what) {
        broken_ = true;
        throw SqlError(std::string("PostgreSQL ") + what + ": " + trimmed_message(PQerrorMessage(conn_.get())));
    }

    [[noreturn]] void _fail(const char* what, const PGresult* result) {
        const char* message = result ? PQresultErrorMessage(result) : nullptr;
        if (message == nullptr || *message == '\0') message = PQerrorMessage(conn_.get());
        throw SqlError(std::string("PostgreSQL ") + what + ": " + trimmed_message(message));
    }

    std::unique_ptr<PGconn, ConnectionCloser> conn_;
    bool broken_ = false;
    bool timed_out_ = false;
    std::unordered_map<std::string, std::string> statements_;
};

}  // namespace

std::unique_ptr<SqlConnection> open_postgres_connection(const std::string& connection_string) {
    return std::make_unique<PostgresConnection>(connection_string);
}

}  // namespace skyrend::server
