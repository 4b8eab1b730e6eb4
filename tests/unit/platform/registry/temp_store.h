// A store of its own for each test: XDG_CONFIG_HOME points into a fresh
// temporary folder while the object lives, so nothing touches the real home.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

class SavedEnv {
public:
    explicit SavedEnv(const char* name) : name_(name) {
        if (const char* value = getenv(name)) value_ = value;
    }
    ~SavedEnv() {
        if (value_) {
            setenv(name_, value_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    SavedEnv(const SavedEnv&) = delete;
    SavedEnv& operator=(const SavedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

class TempStore {
public:
    TempStore() : config_(dir_.Path() + "/config") { setenv("XDG_CONFIG_HOME", config_.c_str(), 1); }

    const std::string& Root() const { return dir_.Path(); }
    const std::string& ConfigHome() const { return config_; }
    std::string Folder() const { return config_ + "/pelmorath-preview"; }
    std::string StorePath() const { return Folder() + "/registry.reg"; }

    bool StoreExists() const { return std::filesystem::exists(StorePath()); }

    // The names in the store's folder, sorted.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The store's bytes; empty when there is none.
    std::string ReadStore() const { return ReadFile(StorePath()); }

    // Written in place, as an editor may; the folder and the file get the
    // modes the store trusts, whatever the umask.
    void WriteStore(const std::string& bytes) const {
        std::filesystem::create_directories(Folder());
        std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all);
        {
            std::ofstream out(StorePath(), std::ios::binary);
            out << bytes;
        }
        chmod(StorePath().c_str(), 0600);
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    SavedEnv savedXdg_{"XDG_CONFIG_HOME"};
    SavedEnv savedHome_{"HOME"};
    TempDir dir_;
    std::string config_;
};

// The exit status of a child, waited for through signals.
inline int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Collects what is written to the standard error stream while it lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        if (file_ != nullptr) dup2(fileno(file_), 2);
    }
    ~StderrCapture() { Stop(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Text() {
        Stop();
        return text_;
    }

private:
    void Stop() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        if (file_ == nullptr) return;
        std::rewind(file_);
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, got);
        std::fclose(file_);
        file_ = nullptr;
    }

    FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};
