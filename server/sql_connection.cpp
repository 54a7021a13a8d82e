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
    // URL form: scheme://user:password@host
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t at = out.find('@', scheme + 3);
        const std::size_t colon = out.find(':', scheme + 3);
        if (at != std::string::npos && colon != std::string::npos && colon < at) {
            out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // key=value form, and a password given as a URL parameter.
    for (std::size_t at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
        const std::size_t start = at + 9;
        std::size_t end = out.find_first_of(" &", start);
        if (end == std::string::npos) end = out.size();
        out.replace(start, end - start, "***");
    }
    return out;
}

std::unique_ptr<SqlConnection> open_sql_connection(const DatabaseUrl& url) {
    return url.dialect == SqlDialect::sqlite ? open_sqlite_connection(url.target)
                                             : open_postgres_connection(url.target);
}

std::int64_t cell_integer(const std::optional<std::string>& cell) {
    if (!cell) throw SqlError("a whole number was expected, the database gave NULL");
    const auto value = parse_integer(*cell);
    if (!value) throw SqlError("a whole number was expected, the database gave '" + *cell + "'");
    return *value;
}

std::string cell_text(const std::optional<std::string>& cell) { return cell.value_or(std::string()); }

}  // namespace skyrend::server
