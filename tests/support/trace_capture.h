// Captures the drawing trace of a piece of code as a list of lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pelmorath_platform.h"

class TraceCapture {
public:
    TraceCapture() : file_(std::tmpfile()) { SetDrawTrace(file_); }
    ~TraceCapture() {
        SetDrawTrace(nullptr);
        if (file_) std::fclose(file_);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Stops tracing and returns every line written so far.
    std::vector<std::string> Lines() {
        SetDrawTrace(nullptr);
        std::vector<std::string> lines;
        if (!file_) return lines;
        std::fflush(file_);
        std::rewind(file_);
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, file_)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

private:
    FILE* file_;
};
