// Profile (ini) files with the semantics of the Windows private-profile functions, written by our
// own code. Section and key names match without regard to ASCII case; the first matching section
// and key win; a value is the text after the first "=" of its line, without leading and trailing
// blanks. Lines end in LF or CR LF; a file we create uses LF, a file that uses CR LF keeps it.
#pragma once

#include "platform/sys/wintypes.h"

#include <string>
#include <vector>

struct ProfileBatchState;

// Reads one value. section == nullptr: the names of all sections, each ended by a zero byte.
// key == nullptr: the key names of the section, each ended by a zero byte. A missing file, section
// or key gives the default. The result is cut to size - 1 bytes (never inside a UTF-8 character
// when the value is UTF-8 text). Returns the number of bytes placed in the result.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               std::string& result, DWORD size, const std::string& file);

// Writes one value: an existing key gets the new value in its own line, a new key goes after the
// last non-blank line of its section, a new section goes to the end of the file. key == nullptr
// removes the whole section; value == nullptr removes the key. A missing file is created (not its
// folder). Returns FALSE, with the file unchanged, when the file cannot be written or a name or
// value holds a line break. Within a batch of the file (ProfileBatch below) only recorded.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const std::string& file);

// Section names of the file in file order (empty when the file is missing or has none).
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);

// Whether a write of a section that is new to the file puts one empty line before its header when
// the file already holds a section. The plain Windows writer does not; our settings writer asks
// for it (see WritePrivateProfileStringA).
BOOL WritePrivateProfileStringSpaced(const char* section, const char* key, const char* value,
                                     const std::string& file);

// A batch of writes of one profile file, for a save of many keys that is one save: while a batch is
// open on this thread, the writes above that name its file (by the same path) change nothing on
// disk: each is checked (a line break is refused as ever) and recorded, and the reads of the file on
// this thread see it. close() then makes every recorded change in one read-modify-write of the file
// (files.h, rewriteFile: under the file's lock from the read to the replace, with one lock wait in
// all): all of them, or none where the write fails (the file stays as it was; LastWriteFault() and
// its kin say why). A batch opened while one of the same file is open on this thread joins it: the
// outer one writes. A batch closed with nothing recorded touches nothing; one destroyed without
// close() writes nothing. Writes of the file that come while close() waits for the lock (the
// program serves its windows there) are no part of it, nor of an older batch of the file still
// open (which a TakeOver batch has taken over): they are saves of their own, which find the file
// taken by the batch's save and are refused at once (in use: reported not written). Writes of
// another file are never a batch's: they are saves of that file (or of a batch of it).
class ProfileBatch {
public:
    enum class Start {
        Join,     // join a batch of the file open on this thread, if there is one
        TakeOver, // a batch of its own that begins with every change recorded on this thread for the
                  // file and not written (in batches still open, or whose close() is under way):
                  // for a last save before the process ends, whose callers never come back
    };
    explicit ProfileBatch(const std::string& file, Start start = Start::Join);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    // Writes what is recorded (the outermost batch of the file; a joined one only leaves it). TRUE
    // when it is written (or nothing was recorded, or the outer batch writes it).
    bool close();

private:
    ProfileBatchState* _state;
    bool _joined;
    bool _closed = false;
};
