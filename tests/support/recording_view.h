#pragma once

// The one fake of the test suite: a JobView that records every read and event, in order, as one
// line, and answers reads from fields the test sets. Safe to call from several job threads at once.
//
// Lines: reads by their name ("formatText"); events as "jobStarted Page", "progress 10",
// "listed LINK", "ended LINK saved" / "ended LINK already there" / "ended LINK failed: REASON",
// "stylesheet LINK", "textFailed LINK: REASON", "jobFinished 3 saved, 1 already there, 0 failed".

#include <algorithm>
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
    int tries = 3;
    int transferCount = 1;

    // Called (under no lock) after each read is recorded, with the read's name; lets a test change
    // an input between two reads of a running job.
    std::function<void(const std::string& read)> onRead;

    text::Text addressText() override { return read("addressText", address); }
    text::Text folderText() override { return read("folderText", folder); }
    text::Text formatText() override { return read("formatText", format); }
    bool harvestChecked() override { return read("harvestChecked", harvest); }
    std::int32_t progressPosition() override { return read("progressPosition", m_position); }
    int triesPerImage() override { return tries; }
    int transfers() override { return transferCount; }

    void jobStarted(engine::JobId, engine::JobKind kind) override {
        record(std::string("jobStarted ") +
               (kind == engine::JobKind::Page ? "Page" : "SingleImage"));
    }
    void progressMoved(engine::JobId, std::int32_t position) override {
        std::lock_guard lock(m_mutex);
        m_position = std::clamp<std::int32_t>(position, 0, 32767);
        m_calls.push_back("progress " + std::to_string(position));
    }
    void linkListed(const engine::ListedLink& link) override {
        std::lock_guard lock(m_mutex);
        m_imageList += link.link;
        if (link.kind == engine::JobKind::Page) {
            m_imageList += "\r\n";
        }
        m_calls.push_back("listed " + link.link);
    }
    void linkEnded(const engine::ListedLink& link, const engine::Outcome& outcome,
                   const engine::JobCounts&) override {
        std::lock_guard lock(m_mutex);
        m_outcomes.push_back(outcome);
        m_calls.push_back("ended " + link.link + " " + describe(outcome));
    }
    void stylesheetListed(engine::JobId, const text::Text& link) override {
        std::lock_guard lock(m_mutex);
        m_stylesheetList += link + "\r\n\r\n";
        m_calls.push_back("stylesheet " + link);
    }
    void pageTextFailed(engine::JobId, engine::PageText, const text::Text& link,
                        const engine::Outcome& outcome) override {
        record("textFailed " + link + ": " + engine::failureText(outcome));
    }
    void jobFinished(engine::JobId, engine::JobKind, const engine::JobCounts& counts) override {
        {
            std::lock_guard lock(m_mutex);
            m_finishedCounts = counts;
        }
        record("jobFinished " + std::to_string(counts.saved) + " saved, " +
               std::to_string(counts.alreadyThere) + " already there, " +
               std::to_string(counts.failed) + " failed");
    }

    static std::string describe(const engine::Outcome& outcome) {
        switch (outcome.kind) {
        case engine::OutcomeKind::Saved:
            return "saved";
        case engine::OutcomeKind::AlreadyThere:
            return "already there";
        case engine::OutcomeKind::Failed:
            break;
        }
        return "failed: " + engine::failureText(outcome);
    }

    // Every line, in order.
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Only the lines that start with prefix, whole.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> result;
        for (const auto& call : calls()) {
            if (call.rfind(prefix, 0) == 0) {
                result.push_back(call);
            }
        }
        return result;
    }
    // The counts of the last jobFinished.
    engine::JobCounts finishedCounts() const {
        std::lock_guard lock(m_mutex);
        return m_finishedCounts;
    }
    std::vector<engine::Outcome> outcomes() const {
        std::lock_guard lock(m_mutex);
        return m_outcomes;
    }
    // The image and stylesheet lists as the window shows them.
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
    void record(const std::string& line) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(line);
    }

    mutable std::mutex m_mutex;
    std::int32_t m_position = 0;
    std::vector<std::string> m_calls;
    std::vector<engine::Outcome> m_outcomes;
    engine::JobCounts m_finishedCounts;
    text::Text m_imageList;
    text::Text m_stylesheetList;
};

} // namespace shibei::testing
