#pragma once
// JSON written a piece at a time, for output that is streamed rather than built whole: a long
// history goes out one object after another. Texts are always valid JSON, whatever bytes they
// hold: those that are not UTF-8 are written as \xNN.

#include <cstdio>
#include <string>

// One JSON object, written member by member.
class JsonObjectText {
public:
    JsonObjectText& Text(const char* key, const std::string& value);
    JsonObjectText& Number(const char* key, long long value);
    JsonObjectText& Boolean(const char* key, bool value);
    JsonObjectText& Null(const char* key);
    // A value that is JSON already (an array of objects, say).
    JsonObjectText& Json(const char* key, const std::string& json);
    // The object, closed.
    std::string Close();

private:
    void Key(const char* key);
    std::string m_text = "{";
};

// A JSON array written to out element by element: "[]" when none comes.
class JsonArrayOut {
public:
    explicit JsonArrayOut(FILE* out) : m_out(out) {}
    void Element(const std::string& json);
    bool Empty() const { return m_empty; }
    // Closes the array and ends the line.
    void Close();

private:
    FILE* m_out;
    bool m_empty = true;
};
