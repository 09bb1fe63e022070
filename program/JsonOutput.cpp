#include "program/JsonOutput.h"

std::string JsonLine(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonText(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonFailure(const std::string& sentence, int exitCode) {
    return JsonLine({{"error", sentence}, {"code", exitCode}});
}
