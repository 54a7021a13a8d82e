/*
 * Splits text into display lines, measuring through a function the caller supplies. break_lines()
 * cuts at newlines and hands each paragraph to wrap_paragraph(), which fills lines word by word
 * and adds at least one line to the output, even for an empty paragraph.
 */
#include "engine/ui/text_layout.h"

namespace engine {

namespace {
void wrap_paragraph(std::string_view para, double width, const MeasureWidth& measure,
                    std::vector<std::string>& out) {
    // A paragraph that fits is kept as it is, trailing spaces included.
    if (width <= 0.0 || measure(para) <= width) {
        out.emplace_back(para);
        return;
    }
    std::string line;
    bool line_has_word = false;
    std::size_t i = 0;
    while (i < para.size()) {
        std::size_t word_start = i;
        while (word_start < para.size() && para[word_start] == ' ') ++word_start;
        std::size_t word_end = para.find(' ', word_start);
        if (word_end == std::string_view::npos) word_end = para.size();
        const std::string_view spaces = para.substr(i, word_start - i);
        const std::string_view word = para.substr(word_start, word_end - word_start);
        i = word_end;
        if (word.empty()) break;  // spaces at the end of a wrapped paragraph
        // Added without measuring, so a word that is too wide still gets a line.
        if (!line_has_word) {     // the first word of a line (leading spaces of the paragraph stay)
            line.append(spaces);
            line.append(word);
            line_has_word = true;
            continue;
        }
        // The whole candidate is measured, not a sum of word widths. If five characters fit, "aa
        // bb cc" becomes "aa bb" and "cc".
        std::string candidate = line;
        candidate.append(spaces);
        candidate.append(word);
        if (measure(candidate) <= width) {
            line = std::move(candidate);
        } else {
            out.push_back(std::move(line));
            line.assign(word);
        }
    }
    out.push_back(std::move(line));
}
}  // namespace

void break_lines(std::string_view text, double width, const MeasureWidth& measure,
                 std::vector<std::string>& out) {
    out.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view para =
            end == std::string_view::npos ? text.substr(start) : text.substr(start, end - start);
        wrap_paragraph(para, width, measure, out);
        // Tested after wrapping, so "a\n" gives "a" and an empty line, and empty text gives one
        // empty line.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

}  // namespace engine
