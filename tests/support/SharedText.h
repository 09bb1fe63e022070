#pragma once
// What a command writes, read by the test from another thread while the command runs, and
// the wait for what it is to write.

#include <chrono>
#include <functional>
#include <mutex>
#include <streambuf>
#include <string>

#include "tests/support/ProgramRun.h"

// Output a command writes while the test reads it from another thread.
class SharedText : public std::streambuf {
public:
    std::string Text() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_text;
    }
    size_t Count(const std::string& part) {
        const std::string text = Text();
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

private:
    int overflow(int c) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (c != EOF) m_text += static_cast<char>(c);
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_text.append(text, static_cast<size_t>(count));
        return count;
    }
    std::mutex m_lock;
    std::string m_text;
};

// Polls until done() holds; false after a minute.
inline bool Eventually(const std::function<bool()>& done) { return WaitUntil(done, std::chrono::minutes(1)); }

