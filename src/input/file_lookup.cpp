/*
 * Turns a path into the name of a file that is there, or reports that none could be chosen. On
 * Windows one stat settles it; elsewhere the path is tried as written, and only when that fails is
 * its folder listed for names equal but for ASCII case. The folder part itself must match as
 * written. The lookups for drill files and scripts only form the partner's path and pass it to the
 * same search.
 */
#include "input/file_lookup.h"

#include <algorithm>
#include <cstring>

#include "input/drill_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#ifndef _WIN32
#include <dirent.h>
#endif

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const char* b) {
    const std::size_t length = std::strlen(b);
    if (a.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

#ifndef _WIN32
// A name that is there and not a folder (as the readers open it).
bool IsThere(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}
#endif

}  // namespace

FileLookup LookUpIgnoringCase(const std::string& path) {
    FileLookup found;
    found.Path = path;
#ifdef _WIN32
    // The file system ignores case itself. Looked at, never opened: a
    // device's driver is not called.
    struct _stat64 info;
    if (!path.empty() && _stat64(path.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) != _S_IFDIR)
        found.Result = LookupResult::Exact;
#else
    if (path.empty()) return found;
    if (IsThere(path)) {
        found.Result = LookupResult::Exact;
        return found;
    }
    const std::size_t slash = path.rfind('/');
    // The folder to list and the prefix to give back differ: "a.drd" lists "." but keeps an empty
    // prefix, so the result gains no "./", while "/a.drd" lists "/" rather than an empty name.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return found;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return found;
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(listing)) {
        if (!EqualIgnoringCase(name, entry->d_name)) continue;
        // A folder or a dangling link with a matching name does not count.
        if (IsThere(prefix + entry->d_name)) matches.emplace_back(entry->d_name);
    }
    closedir(listing);
    if (matches.size() == 1) {
        found.Result = LookupResult::OtherCase;
        found.Path = prefix + matches[0];
    } else if (matches.size() > 1) {
        // readdir promises no order; sorting keeps the reported names the same from one call to
        // the next.
        std::sort(matches.begin(), matches.end());
        found.Result = LookupResult::Ambiguous;
        found.Matches = std::move(matches);
    }
#endif
    return found;
}

FileLookup LookUpDrillFile(const char* scriptPath) { return LookUpIgnoringCase(FormedDrillPath(scriptPath)); }

FileLookup LookUpScriptOfDrillFile(const char* drillPath) {
    const std::size_t length = std::strlen(drillPath);
    if (length < 4 || !EqualIgnoringCase(std::string(drillPath + length - 4), ".drd")) return FileLookup{};
    // The dot stays: "top.DRD" is cut to "top." and becomes "top.scr".
    std::string script(drillPath, length - 3);
    script += "scr";
    return LookUpIgnoringCase(script);
}
