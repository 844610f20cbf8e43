#pragma once

// The one fake of the test suite: a JobView that records every call, in order, as one line, and
// answers reads from fields the test sets. Safe to call from several job threads at once.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/job_view.h"

namespace shibei::testing {

class RecordingView : public engine::JobView {
public:
    // Inputs, as the window would show them. Set before the job starts, or from onRead.
    text::Text address;
    text::Text folder;
    text::Text format = ".jpg";
    bool harvest = true;

    // Called (under no lock) after each read is recorded, with the read's name; lets a test change
    // an input between two reads of a running job.
    std::function<void(const std::string& read)> onRead;

    text::Text addressText() override { return read("addressText", address); }
    text::Text folderText() override { return read("folderText", folder); }
    text::Text formatText() override { return read("formatText", format); }
    bool harvestChecked() override {
        bool value = read("harvestChecked", harvest);
        return value;
    }
    std::int32_t progressPosition() override { return read("progressPosition", m_position); }
    void setProgressPosition(std::int32_t value) override {
        std::lock_guard lock(m_mutex);
        m_position = value < 0 ? 0 : value > 32767 ? 32767 : value;
        m_calls.push_back("setProgressPosition " + std::to_string(value));
    }
    void setButtonCaption(const text::Text& caption) override {
        write("setButtonCaption", caption);
    }
    void setButtonDisabled(bool disabled) override {
        write("setButtonDisabled", disabled ? "true" : "false");
    }
    void setCounterText(const text::Text& text) override { write("setCounterText", text); }
    void appendImageList(const text::Text& text) override {
        std::lock_guard lock(m_mutex);
        m_imageList += text;
        m_calls.push_back("appendImageList " + text);
    }
    void appendStylesheetList(const text::Text& text) override {
        std::lock_guard lock(m_mutex);
        m_stylesheetList += text;
        m_calls.push_back("appendStylesheetList " + text);
    }

    // Every call as "name argument" (reads: "name"), in order.
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Only the calls whose line starts with prefix, argument kept.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> result;
        for (const auto& call : calls()) {
            if (call.rfind(prefix, 0) == 0) {
                result.push_back(call);
            }
        }
        return result;
    }
    text::Text imageList() const {
        std::lock_guard lock(m_mutex);
        return m_imageList;
    }
    text::Text stylesheetList() const {
        std::lock_guard lock(m_mutex);
        return m_stylesheetList;
    }

private:
    template <typename T> T read(const std::string& name, const T& field) {
        T value;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(name);
            value = field;
        }
        if (onRead) {
            onRead(name);
        }
        return value;
    }
    void write(const std::string& name, const std::string& argument) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(name + " " + argument);
    }

    mutable std::mutex m_mutex;
    std::int32_t m_position = 0;
    std::vector<std::string> m_calls;
    text::Text m_imageList;
    text::Text m_stylesheetList;
};

} // namespace shibei::testing
