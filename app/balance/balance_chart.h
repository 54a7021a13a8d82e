#pragma once
// The balance chart: win rate per location with one line per strategy, and beside it the
// spread of the final score (mean ± one standard deviation) per location and strategy. Drawn
// with the engine's offscreen renderer in the game's font and saved as PNG.
#include <string>
#include <vector>

#include "app/balance/balance_table.h"

/// Draws the chart of `cells` into a PNG at `path`; false when it cannot be drawn or saved.
[[nodiscard]] bool draw_balance_chart(const std::vector<BalanceCell>& cells, const std::vector<std::string>& strategies,
                                      const std::string& title, const std::string& path);
