// Files, folders, drive kinds, the user name and two number functions. Paths use "/"; folders
// handed between these functions end in "/". No function shows a message: failure is a neutral
// result (FALSE, the empty text, an empty listing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Drive kind of the file system that holds the path, numbered as Windows numbers drive types:
// 0 not determinable, 1 no such folder, 2 removable, 3 fixed, 4 network, 5 CD, 6 RAM disk.
unsigned getDriveTypDatei(const std::string& path);
// A name with "*" or "?" is a pattern: TRUE when an ordinary file matches; else TRUE when the
// file exists.
bool fFile(const std::string& name);
// TRUE when the folder exists; one trailing "/" is ignored.
bool isDir(const std::string& path);
// Creates one folder (its parent must exist); TRUE when it exists afterwards.
bool dirMakeEx(const std::string& path);
// Creates a folder with every missing parent, shortest first; stops at the first level that
// cannot be made.
bool dirMakePath(const std::string& path);
// Login name of the user; empty when it cannot be read.
std::string getNetUserName();

// One row of a listing.
struct DirEintrag {
    std::string cName;    // without folder
    std::uint64_t nSize = 0;
    std::int64_t nDate = 0; // local day of the modification, yyyymmdd
    std::string cTime;      // local time of the modification, hh:mm:ss
    std::int64_t nMTime = 0; // modification time, seconds since the epoch
    std::string cFolder;     // folder of the pattern, ending in "/"
};
// One listing over several patterns: the files of each pattern (sorted by name, matched without
// regard to case), the rows of later patterns after those of earlier ones.
std::vector<DirEintrag> directoryA(const std::vector<std::string>& patterns);

// Folder part of a file name, with its trailing "/" (empty when there is none).
std::string getPathAlone(const std::string& file);
// Splits a file name; every pointer that is not null receives its part: path (folder with its
// trailing "/"), drive (always empty here), folder, base name, extension (with its point).
// Returns base name + extension.
std::string getPathComponents(const std::string& file, std::string* path = nullptr, std::string* drive = nullptr,
                              std::string* folder = nullptr, std::string* name = nullptr,
                              std::string* extension = nullptr);

// Whole-number part toward zero.
double integ(double value);
// Remainder of x / y with the sign of y; x itself when y is 0.
double modulo(double x, double y);

// Compiled-help zone settings: nothing to set for our own help viewer; reports success.
bool setRegChmHelp();
