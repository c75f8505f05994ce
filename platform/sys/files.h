// Files, folders, drives and the user of the process, on POSIX. Paths use "/" and folders handed
// around end in "/"; case is kept and compared exactly. No function here shows a message.
#pragma once

#include "platform/sys/wintypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Drive types, numbered as Windows numbers them.
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Kind of the file system that holds the path (statfs): NFS, SMB/CIFS and FUSE network file
// systems are DRIVE_REMOTE, tmpfs/ramfs DRIVE_RAMDISK, ISO 9660/UDF DRIVE_CDROM, others
// DRIVE_FIXED; a path that does not exist gives DRIVE_NO_ROOT_DIR, another failure DRIVE_UNKNOWN.
UINT GetDriveTypeA(const std::string& path);
// Test seam: a probe that answers in place of statfs (an empty function restores the real one).
void SetDriveTypeProbe(std::function<UINT(const std::string&)> probe);

// One entry of a folder listing.
struct FindData {
    std::string name; // without folder
    std::uint64_t size = 0;
    std::int64_t mtime = 0; // seconds since the epoch
};

// Ordinary files of the folder of the pattern whose names match its last part ("*" any run of
// characters, "?" one character), without regard to case, sorted by name.
std::vector<FindData> FindFiles(const std::string& pattern);
// Whether a name matches a pattern ("*", "?"), without regard to ASCII case.
bool MatchFileName(const std::string& pattern, const std::string& name);

bool PathIsDirectory(const std::string& path);
bool PathIsFile(const std::string& path); // an existing ordinary file (or a link to one)
bool CreateDirectoryA(const std::string& path); // one level; TRUE also when it exists as folder
bool DeleteFileA(const std::string& path);
// Modification time in seconds; FALSE when the file does not exist.
bool GetFileModTime(const std::string& path, std::int64_t& mtime);
// Local calendar day of a time, as year * 10000 + month * 100 + day.
std::int64_t LocalDateOf(std::int64_t time);

// Copies a file completely or not at all: the copy is written beside the target under a
// temporary name and renamed into place; it keeps the source's modification time. An existing
// target is replaced unless failIfExists.
bool CopyFileA(const std::string& source, const std::string& target, bool failIfExists);

// Reads a whole file. FALSE when it cannot be read; exists tells whether it is there at all.
bool readWholeFile(const std::string& path, std::string& content, bool& exists);
// Writes a whole file through a temporary file in its folder and a rename (mode bits of an old
// file kept, a symbolic link written through). FALSE, leaving the old file, when the file or its
// folder cannot be written.
bool writeWholeFile(const std::string& path, const std::string& content);

// Login name of the process's user; empty when it cannot be found.
std::string GetUserNameA();
// Folder of the running program file (links resolved), ending in "/".
std::string GetModuleFolder();
// Value of an environment variable; empty when unset.
std::string GetEnvironmentVariableA(const std::string& name);
// Parent of the per-user data folder: APPDATA when set, else XDG_DATA_HOME, else ~/.local/share;
// without "/" at the end; empty when none can be found.
std::string GetAppDataFolder();
