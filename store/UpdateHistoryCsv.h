#pragma once
// The update history as CSV (RFC 4180): a header line, then one line per row, fields quoted
// where they hold a comma, a quote or a line break.

#include <string>
#include <vector>

#include "store/UpdateHistory.h"

std::string UpdateHistoryCsv(const std::vector<UpdateHistoryRow>& rows);
