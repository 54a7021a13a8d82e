#pragma once
// Breaking text into lines: at "\n" always, and at spaces to fit a width when wrapping.
// A word wider than the width stands alone on its line (and may overflow it).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Width of a run of text in pixels.
using MeasureWidth = std::function<double(std::string_view)>;

/// Replaces `out` with the lines of `text`; `width` ≤ 0 breaks only at "\n". Spaces at a
/// wrapped line break are dropped; spaces inside a line are kept.
void break_lines(std::string_view text, double width, const MeasureWidth& measure,
                 std::vector<std::string>& out);

}  // namespace engine
