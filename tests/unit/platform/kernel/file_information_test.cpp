// What the kernel layer tells about a file: CreateFileA with no access,
// GetFileInformationByHandle (size, last write time, volume and index) and
// CloseHandle, on files, folders, pipes and names that are not there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/win32.h"
#include "support/temp_dir.h"

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Open(const std::string& path, DWORD flags = 0) {
    return CreateFileA(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The information of the file at path; fails the test if it cannot be had.
BY_HANDLE_FILE_INFORMATION InfoOf(const std::string& path, DWORD flags = 0) {
    BY_HANDLE_FILE_INFORMATION info{};
    const HANDLE h = Open(path, flags);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
    if (h == INVALID_HANDLE_VALUE) return info;
    EXPECT_TRUE(GetFileInformationByHandle(h, &info));
    EXPECT_TRUE(CloseHandle(h));
    return info;
}

uint64_t Index(const BY_HANDLE_FILE_INFORMATION& i) { return (uint64_t{i.nFileIndexHigh} << 32) | i.nFileIndexLow; }

TEST(FileInformation, SizeAndLastWriteTimeInWindowsUnits) {
    TempDir dir;
    const std::string path = dir.Write("board.scr", "wire (0 0) (1 1)\n");
    // 2000-01-01 00:00:00.5 UTC: 946684800 s and 500,000,000 ns after 1970.
    const timespec times[2] = {{946684800, 500000000}, {946684800, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const BY_HANDLE_FILE_INFORMATION info = InfoOf(path);
    EXPECT_EQ(info.nFileSizeHigh, 0u);
    EXPECT_EQ(info.nFileSizeLow, 17u);
    // (946684800 + 11644473600) * 10^7 + 5 * 10^6 = 125911584005000000.
    const uint64_t written = (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(written, 125911584005000000ULL);
    EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(info.nNumberOfLinks, 1u);
}

TEST(FileInformation, SizeBeyondFourGibibytesUsesTheHighWord) {
    TempDir dir;
    const std::string path = dir.Write("big.scr", "");
    ASSERT_EQ(truncate(path.c_str(), (off_t{5} << 30) + 3), 0);  // sparse
    const BY_HANDLE_FILE_INFORMATION info = InfoOf(path);
    EXPECT_EQ(info.nFileSizeHigh, 1u);
    EXPECT_EQ(info.nFileSizeLow, (1u << 30) + 3u);
}

TEST(FileInformation, IdentityTellsFilesApartAndFollowsLinks) {
    TempDir dir;
    const std::string a = dir.Write("a.scr", "same");
    const std::string b = dir.Write("b.scr", "same");
    const std::string link = dir.Path() + "/link.scr";
    ASSERT_EQ(::link(a.c_str(), link.c_str()), 0);
    const BY_HANDLE_FILE_INFORMATION ia = InfoOf(a), ib = InfoOf(b), il = InfoOf(link);
    EXPECT_NE(Index(ia), Index(ib));
    EXPECT_EQ(Index(ia), Index(il));
    EXPECT_EQ(ia.dwVolumeSerialNumber, ib.dwVolumeSerialNumber);
    EXPECT_EQ(il.nNumberOfLinks, 2u);
    // Replaced by a rename, as editors save: the name leads to another file.
    ASSERT_EQ(std::rename(b.c_str(), a.c_str()), 0);
    EXPECT_EQ(Index(InfoOf(a)), Index(ib));
}

TEST(FileInformation, FoldersOnlyWithBackupSemantics) {
    TempDir dir;
    EXPECT_EQ(Open(dir.Path()), INVALID_HANDLE_VALUE);
    const BY_HANDLE_FILE_INFORMATION info = InfoOf(dir.Path(), FILE_FLAG_BACKUP_SEMANTICS);
    EXPECT_NE(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(FileInformation, APipeIsLookedAtWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.Path() + "/pipe.scr";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening it for reading would wait for a writer for ever.
    const BY_HANDLE_FILE_INFORMATION info = InfoOf(fifo);
    EXPECT_EQ(info.nFileSizeLow, 0u);
}

// How many terminals /dev/ptmx has made and not yet given back (-1: not known).
long TerminalsInUse() {
    std::ifstream in("/proc/sys/kernel/pty/nr");
    long n = -1;
    in >> n;
    return in ? n : -1;
}

// A device is looked at, never opened: opening /dev/ptmx would make a new
// terminal (as opening a serial port may reset the machine on it). Its
// information is still there, the same as by its path.
TEST(FileInformation, ADeviceIsLookedAtWithoutOpeningIt) {
    const long before = TerminalsInUse();
    if (before < 0) GTEST_SKIP() << "no count of terminals here";
    HANDLE handles[8];
    for (HANDLE& h : handles) {
        h = Open("/dev/ptmx");
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
    }
    // Eight opens would have made eight terminals, held while the handles are.
    EXPECT_LT(TerminalsInUse(), before + 8);
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(GetFileInformationByHandle(handles[0], &info));
    struct stat byPath {};
    ASSERT_EQ(stat("/dev/ptmx", &byPath), 0);
    EXPECT_EQ(Index(info), static_cast<uint64_t>(byPath.st_ino));
    EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    for (HANDLE h : handles) EXPECT_TRUE(CloseHandle(h));
}

TEST(FileInformation, WhatCannotBeOpenedIsRefused) {
    TempDir dir;
    const std::string file = dir.Write("f.scr", "x");
    struct Case {
        const char* Name;
        std::string Path;
        DWORD Access;
        DWORD Creation;
    };
    const Case cases[] = {
        {"missing", dir.Path() + "/missing.scr", 0, OPEN_EXISTING},
        {"below a file", file + "/inner", 0, OPEN_EXISTING},
        {"empty name", "", 0, OPEN_EXISTING},
        {"read access is not offered", file, 0x80000000u /* GENERIC_READ */, OPEN_EXISTING},
        {"creating is not offered", file, 0, 2 /* CREATE_ALWAYS */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CreateFileA(c.Path.c_str(), c.Access, ShareAll, nullptr, c.Creation, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(CreateFileA(nullptr, 0, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST(FileInformation, AClosedHandleAnswersNothing) {
    TempDir dir;
    const std::string file = dir.Write("f.scr", "x");
    const HANDLE h = Open(file);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_FALSE(GetFileInformationByHandle(h, &info));
    EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &info));
    EXPECT_FALSE(CloseHandle(nullptr));
}

}  // namespace
