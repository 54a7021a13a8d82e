#pragma once
// What both HTTP backends (libcurl on the desktop, the browser's fetch on the web) share: the
// checks before a request starts (and the one each makes with its own address parser), and the
// hand-over of finished transfers to their callbacks. Internal to engine/net.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

/// True for an absolute http:// or https:// address with a host, as the backend's parser reads it.
/// Each backend defines it.
[[nodiscard]] bool is_http_url(const std::string& url);

/// ASCII letters compared without case.
[[nodiscard]] bool http_equals_ignoring_case(std::string_view a, std::string_view b);

/// True when the text holds a CR, an LF or a NUL byte.
[[nodiscard]] bool http_text_has_line_break_or_nul(std::string_view text);

/// True when a "Name: value" line carries the header `name` (in any case).
[[nodiscard]] bool http_header_name_is(std::string_view line, std::string_view name);

/// A whole-request limit in milliseconds: 0 for none (0 or fewer seconds, NaN), rounded up,
/// at most a day.
[[nodiscard]] double http_timeout_ms(double seconds);

/// The transfers of one client, as both backends keep them. `Transfer` has `first_poll`, `result`
/// and `on_done`. A finished transfer waits in `finished` until a poll later than its first hands
/// it to its callback, so no answer comes in the frame of its own request.
template <class Transfer>
struct TransferTable {
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
    std::vector<std::uint64_t> finished;  // ids in the order they finished
    std::uint64_t next_id = 1;
    std::uint64_t polls = 0;  // polls that did work
    bool polling = false;

    /// Ends a poll however it is left: finished transfers not yet handed over stay for the next.
    struct PollEnd {
        TransferTable& table;
        ~PollEnd() {
            std::erase_if(table.finished, [this](std::uint64_t id) { return !table.transfers.contains(id); });
            table.polling = false;
        }
    };

    /// Starts a poll; false when there is nothing to do or a poll is running (one from a callback).
    [[nodiscard]] bool begin_poll() {
        if (polling || transfers.empty()) return false;
        polling = true;
        ++polls;
        return true;
    }

    /// Hands finished transfers to their callbacks in the order they finished. A callback may start
    /// or cancel transfers: each is looked up afresh, and leaves the table before its callback runs.
    void deliver_finished() {
        for (std::size_t i = 0; i < finished.size(); ++i) {
            const auto found = transfers.find(finished[i]);
            if (found == transfers.end()) continue;
            if (polls < found->second->first_poll + 1) continue;  // finished in its first poll
            std::unique_ptr<Transfer> transfer = std::move(found->second);
            transfers.erase(found);
            if (transfer->on_done) transfer->on_done(transfer->result);
        }
    }
};

}  // namespace engine
