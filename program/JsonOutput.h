#pragma once
// JSON as the commands print it. Device texts are escaped before they get here; should a text
// that is not UTF-8 reach a dump all the same, its bytes are replaced rather than the command
// aborted. A command that fails prints one object saying why.

#include <string>

#include <nlohmann/json.hpp>

// On one line (JSON Lines).
std::string JsonLine(const nlohmann::json& value);
// Indented by two spaces.
std::string JsonText(const nlohmann::json& value);
// {"error": sentence, "code": exitCode}, on one line.
std::string JsonFailure(const std::string& sentence, int exitCode);
