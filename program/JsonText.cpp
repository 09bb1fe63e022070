#include "program/JsonText.h"

#include "store/OutsideText.h"

namespace {

// The text as a JSON string, quotes included, after json.
void AppendJsonString(std::string& json, const std::string& text) {
    const std::string valid = ValidUtf8Text(text);
    json += '"';
    for (const char c : valid) {
        switch (c) {
            case '"': json += "\\\""; break;
            case '\\': json += "\\\\"; break;
            case '\n': json += "\\n"; break;
            case '\r': json += "\\r"; break;
            case '\t': json += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    json += escaped;
                } else {
                    json += c;
                }
        }
    }
    json += '"';
}

}  // namespace

void JsonObjectText::Key(const char* key) {
    if (m_text.size() > 1) m_text += ", ";
    m_text += '"';
    m_text += key;
    m_text += "\": ";
}

JsonObjectText& JsonObjectText::Text(const char* key, const std::string& value) {
    Key(key);
    AppendJsonString(m_text, value);
    return *this;
}

JsonObjectText& JsonObjectText::Number(const char* key, long long value) {
    Key(key);
    m_text += std::to_string(value);
    return *this;
}

JsonObjectText& JsonObjectText::Boolean(const char* key, bool value) {
    Key(key);
    m_text += value ? "true" : "false";
    return *this;
}

JsonObjectText& JsonObjectText::Null(const char* key) {
    Key(key);
    m_text += "null";
    return *this;
}

JsonObjectText& JsonObjectText::Json(const char* key, const std::string& json) {
    Key(key);
    m_text += json;
    return *this;
}

std::string JsonObjectText::Close() { return m_text + "}"; }

void JsonArrayOut::Element(const std::string& json) {
    std::fputs(m_empty ? "[\n  " : ",\n  ", m_out);
    std::fputs(json.c_str(), m_out);
    m_empty = false;
}

void JsonArrayOut::Close() { std::fputs(m_empty ? "[]\n" : "\n]\n", m_out); }
