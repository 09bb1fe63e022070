#pragma once
// The history's times as a person reads them: the history keeps UTC, a person lives in a zone.

#include <string>

// "2026-12-15T15:35:02Z" in the local zone with its name: "2026-12-15 16:35:02 CET"; a text
// that is no such time is shown as it is (escaped); an empty one stays empty.
std::string LocalTimeText(const std::string& utc);
