#include "server/sql_connection.h"

#include "server/plain_text.h"

namespace skyrend::server {

void SqlConnection::rollback() noexcept {
    try {
        execute("ROLLBACK");
    } catch (const SqlError&) {
        // Nothing was open, or the connection is gone; either way nothing is left to undo.
    }
}

std::optional<DatabaseUrl> parse_database_url(std::string_view text) {
    text = trim_blanks(text);
    if (text.starts_with("sqlite:")) {
        std::string_view path = text.substr(7);
        if (path.starts_with("//")) path.remove_prefix(2);  // sqlite:///abs/path
        if (path.empty()) return std::nullopt;
        return DatabaseUrl{SqlDialect::sqlite, std::string(path)};
    }
    if (text.starts_with("postgresql://") || text.starts_with("postgres://") ||
        (text.find('=') != std::string_view::npos && text.find("://") == std::string_view::npos)) {
        return DatabaseUrl{SqlDialect::postgresql, std::string(text)};
    }
    return std::nullopt;
}

std::string redact_database_url(std::string_view text) {
    std::string out(text);
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        // URL form: scheme://user:password@host/db?password=...; the user part ends at the last
        // '@' before the path, so a password holding an '@' is hidden whole.
        const std::size_t authority = scheme + 3;
        const std::size_t path = out.find_first_of("/?#", authority);
        const std::size_t at = out.rfind('@', path == std::string::npos ? std::string::npos : path);
        if (at != std::string::npos && at >= authority) {
            const std::size_t colon = out.find(':', authority);
            if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
        }
        for (std::size_t p = out.find("password=", authority); p != std::string::npos; p = out.find("password=", p + 1)) {
            if (p > 0 && out[p - 1] != '?' && out[p - 1] != '&') continue;
            const std::size_t start = p + 9;
            std::size_t stop = out.find_first_of("&#", start);
            if (stop == std::string::npos) stop = out.size();
            out.replace(start, stop - start, "***");
        }
        return out;
    }
    // key=value form: "password = 'it\'s quoted'" or "password=bare", spaces allowed around '='.
    for (std::size_t p = out.find("password"); p != std::string::npos; p = out.find("password", p + 1)) {
        if (p > 0 && out[p - 1] != ' ' && out[p - 1] != '\t') continue;
        std::size_t i = p + 8;
        while (i < out.size() && (out[i] == ' ' || out[i] == '\t')) ++i;
        if (i >= out.size() || out[i] != '=') continue;
        ++i;
        while (i < out.size() && (out[i] == ' ' || out[i] == '\t')) ++i;
        std::size_t stop = i;
        if (stop < out.size() && out[stop] == '\'') {
            ++stop;
            while (stop < out.size() && out[stop] != '\'') stop += out[stop] == '\\' ? 2 : 1;
            stop = std::min(stop + 1, out.size());
        } else {
            while (stop < out.size() && out[stop] != ' ' && out[stop] != '\t') ++stop;
        }
        out.replace(i, stop - i, "***");
    }
    return out;
}

std::unique_ptr<SqlConnection> open_sql_connection(const DatabaseUrl& url) {
    if (url.dialect == SqlDialect::postgresql) return open_postgres_connection(url.target);
    return open_sqlite_connection(url.target,
                                  {.full_sync = url.sqlite_full_sync,
                                   .auto_checkpoint = !url.sqlite_background_checkpoints,
                                   .gather_log_writes = !url.sqlite_full_sync});
}

std::int64_t cell_integer(const std::optional<std::string>& cell) {
    if (!cell) throw SqlError("a whole number was expected, the database gave NULL");
    const auto value = parse_integer(*cell);
    if (!value) throw SqlError("a whole number was expected, the database gave '" + *cell + "'");
    return *value;
}

std::string cell_text(const std::optional<std::string>& cell) { return cell.value_or(std::string()); }

}  // namespace skyrend::server
