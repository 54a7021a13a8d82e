// PostgreSQL behind SqlConnection (libpq): each statement is prepared once per connection under
// a generated name and then run with text parameters.
#include <libpq-fe.h>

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

class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& connection_string)
        : conn_(PQconnectdb(connection_string.c_str())) {
        if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
            throw SqlError("cannot connect to PostgreSQL: " +
                           trimmed_message(conn_ ? PQerrorMessage(conn_.get()) : "out of memory"));
        }
        // Quiet the notices ("relation already exists, skipping") that would go to stderr.
        PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
    }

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
        ResultPtr result(PQexecPrepared(conn_.get(), name.c_str(), static_cast<int>(values.size()), values.data(),
                                        nullptr, nullptr, 0));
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
        ResultPtr result(PQexec(conn_.get(), text.c_str()));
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
        ResultPtr result(PQprepare(conn_.get(), name.c_str(), text.c_str(), param_count, nullptr));
        if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) _fail("prepare", result.get());
        return statements_.emplace(std::string(sql), std::move(name)).first->second;
    }

    [[noreturn]] void _fail(const char* what, const PGresult* result) {
        const char* message = result ? PQresultErrorMessage(result) : nullptr;
        if (message == nullptr || *message == '\0') message = PQerrorMessage(conn_.get());
        throw SqlError(std::string("PostgreSQL ") + what + ": " + trimmed_message(message));
    }

    std::unique_ptr<PGconn, ConnectionCloser> conn_;
    std::unordered_map<std::string, std::string> statements_;
};

}  // namespace

std::unique_ptr<SqlConnection> open_postgres_connection(const std::string& connection_string) {
    return std::make_unique<PostgresConnection>(connection_string);
}

}  // namespace skyrend::server
