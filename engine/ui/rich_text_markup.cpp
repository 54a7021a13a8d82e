/*
 * Parses bracket markup into paragraphs of runs, and joins such runs back into plain text. The
 * scanner cuts the markup into plain text, line ends and tags, and hands them in order to a Parser
 * that holds the open colours, links, alignments and bold depth. Text takes the look in force when
 * it is added, so text before a tag must be added before the tag is applied. A tag the Parser
 * refuses is added as ordinary text.
 */
#include "engine/ui/rich_text_markup.h"

namespace engine {

namespace {

// State of one parse. Open tags are kept on stacks, so closing one brings back the look around it;
// bold is a depth, so in "[b]x[b]y[/b]z[/b]" the z is still bold. Closing an alignment must match
// the innermost open one.
struct Parser {
    std::vector<RichParagraph> out;
    std::vector<Color> colors;
    struct OpenUrl {
        std::string url;           ///< empty: the link's own text is its address
        std::size_t paragraph;     ///< where its text starts
        std::size_t run;
    };
    std::vector<OpenUrl> urls;
    int bold = 0;
    std::vector<HAlign> aligns;
    bool split_next = false;     ///< the next text starts a run of its own (a link began or ended)
    bool break_pending = false;  ///< the next text starts a paragraph (the alignment changed)

    // There is at least one paragraph from the start, which para() relies on; empty markup yields
    // a single empty paragraph.
    Parser() { out.emplace_back(); }

    RichParagraph& para() { return out.back(); }

    void new_paragraph() {
        RichParagraph p;
        // An alignment still open carries over, so one [center] can cover several lines.
        if (!aligns.empty()) p.align = aligns.back();
        out.push_back(std::move(p));
    }
    /// An alignment change starts a new paragraph when text follows on the same line, unless
    /// this paragraph is still empty.
    void align_changed() {
        if (!para().runs.empty()) break_pending = true;
        else para().align = aligns.empty() ? std::optional<HAlign>{} : std::optional<HAlign>{aligns.back()};
    }

    void line_break() {
        // The line end already starts the paragraph an alignment change was waiting for, so
        // "[center]a[/center]" followed by a line end and "b" gives two paragraphs, without an
        // empty one between.
        break_pending = false;
        new_paragraph();
    }

    void add_text(std::string_view text) {
        if (text.empty()) return;
        // This must come before the runs are looked up, because it may append a paragraph and the
        // text belongs in the new one.
        if (break_pending) line_break();
        RichRun look;
        if (!colors.empty()) look.color = colors.back();
        if (!urls.empty()) look.url = urls.back().url;
        look.bold = bold > 0;
        auto& runs = para().runs;
        const bool split = split_next;
        split_next = false;
        // Text with an unchanged look joins the previous run, so "a[lb]b" becomes one run "a[b".
        // The split flag prevents this at link edges, where two neighbouring links to the same
        // address would otherwise merge.
        if (!split && !runs.empty() && runs.back().color == look.color && runs.back().url == look.url &&
            runs.back().bold == look.bold) {
            runs.back().text.append(text);
            return;
        }
        look.text.assign(text);
        runs.push_back(std::move(look));
    }

    /// Closes an address-less [url]: its runs take their own text as the address.
    void close_url() {
        OpenUrl open = urls.back();
        urls.pop_back();
        if (!open.url.empty()) return;
        std::string address;
        // Only the starting paragraph begins at the recorded run; later ones count from 0. The
        // address is gathered in full before it is written, so in "[url]a[b]b[/b][/url]" both runs
        // get "ab".
        for (std::size_t p = open.paragraph; p < out.size(); ++p)
            for (std::size_t r = (p == open.paragraph ? open.run : 0); r < out[p].runs.size(); ++r)
                address += out[p].runs[r].text;
        for (std::size_t p = open.paragraph; p < out.size(); ++p)
            for (std::size_t r = (p == open.paragraph ? open.run : 0); r < out[p].runs.size(); ++r)
                out[p].runs[r].url = address;
    }

    /// Handles one tag's inside ("color=#fff", "/b"); false when it is not a tag we know.
    bool tag(std::string_view body) {
        const bool closing = !body.empty() && body.front() == '/';
        if (closing) body.remove_prefix(1);
        const std::size_t eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        // Only the first "=" separates, so an address may contain more of them: "url=p?a=1" has
        // the value "p?a=1". An empty value, as in "[url=]", acts like a plain [url].
        const std::string_view value = eq == std::string_view::npos ? std::string_view{} : body.substr(eq + 1);
        if ((name == "lb" || name == "rb") && !closing && eq == std::string_view::npos) {
            add_text(name == "lb" ? "[" : "]");
            return true;
        }
        if (name == "b" && eq == std::string_view::npos) {
            if (!closing) ++bold;
            else if (bold > 0) --bold;
            else return false;
            return true;
        }
        if (name == "color") {
            if (closing) {
                if (colors.empty() || eq != std::string_view::npos) return false;
                colors.pop_back();
                return true;
            }
            const auto c = Color::from_hex(value);
            if (!c) return false;
            colors.push_back(*c);
            return true;
        }
        if (name == "url") {
            if (closing) {
                if (urls.empty() || eq != std::string_view::npos) return false;
                close_url();
                split_next = true;
                return true;
            }
            // Records the position the link's next run will have. Splitting makes that hold,
            // because text of a link without an address has the same empty url as plain text and
            // would otherwise join the run before it.
            urls.push_back({std::string(value), out.size() - 1, para().runs.size()});
            split_next = true;
            return true;
        }
        if ((name == "center" || name == "right" || name == "left") && eq == std::string_view::npos) {
            const HAlign a = name == "center" ? HAlign::center : (name == "right" ? HAlign::right : HAlign::left);
            if (closing) {
                // In "[center][right]x[/center]" the innermost alignment is right, so the closing
                // tag is refused and stays as text.
                if (aligns.empty() || aligns.back() != a) return false;
                aligns.pop_back();
            } else {
                aligns.push_back(a);
            }
            align_changed();
            return true;
        }
        return false;
    }
};

}  // namespace

std::vector<RichParagraph> parse_rich_text(std::string_view markup) {
    Parser p;
    std::size_t i = 0;
    // Start of the plain text not yet handed to the parser; it moves past each line end and tag
    // once that is dealt with.
    std::size_t text_from = 0;
    const auto flush = [&](std::size_t to) {
        p.add_text(markup.substr(text_from, to - text_from));
    };
    while (i < markup.size()) {
        const char c = markup[i];
        if (c == '\n') {
            flush(i);
            p.line_break();
            text_from = ++i;
            continue;
        }
        if (c == '[') {
            const std::size_t close = markup.find(']', i + 1);
            const std::size_t next_open = markup.find('[', i + 1);
            // A bracket opens a tag only if it closes before another one opens: in "[a[b]x" the
            // first bracket is text and [b] is the tag.
            if (close != std::string_view::npos && (next_open == std::string_view::npos || close < next_open)) {
                flush(i);
                const std::string_view body = markup.substr(i + 1, close - i - 1);
                if (!p.tag(body)) p.add_text(markup.substr(i, close - i + 1));
                i = close + 1;
                text_from = i;
                continue;
            }
        }
        ++i;
    }
    flush(markup.size());
    while (!p.urls.empty()) p.close_url();  // an unclosed [url] links to the end
    return std::move(p.out);
}

// Paragraphs split by an alignment change are joined by a line end as well, so "a[center]b" reads
// as "a" and "b" on two lines.
std::string rich_plain_text(const std::vector<RichParagraph>& paragraphs) {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) out.push_back('\n');
        for (const auto& run : paragraphs[i].runs) out += run.text;
    }
    return out;
}

}  // namespace engine
