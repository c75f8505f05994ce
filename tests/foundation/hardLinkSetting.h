// The system's protected_hardlinks as the writers read it, set by a test for a scope: a file of the
// test's own holding "0" or "1", or no file at all (the setting cannot be read), whatever the
// machine's setting is. Readable by every user, so that writers a test runs as other users (forked
// from it) read it too.
#pragma once

#include "platform/targetfiles/accessRules.h"
#include "tempDir.h"

#include <string>
#include <sys/stat.h>

namespace hardlinks {

enum class Setting { Off, On, Missing };

inline const char* nameOf(Setting setting)
{
    return setting == Setting::Off  ? "protected_hardlinks 0"
           : setting == Setting::On ? "protected_hardlinks 1"
                                    : "protected_hardlinks unreadable";
}

// Where the setting lets another user make a further name for a file of the user's they could not
// write: where it is off or cannot be read.
inline bool namesAreFree(Setting setting) { return setting != Setting::On; }

inline const Setting kSettings[] = {Setting::Off, Setting::Missing, Setting::On};

class SettingScope {
public:
    explicit SettingScope(Setting setting) : _path(_dir / "protected_hardlinks")
    {
        (void)::chmod(_dir.path().c_str(), 0755);
        if (setting != Setting::Missing) {
            writeFile(_path, setting == Setting::On ? "1\n" : "0\n");
            (void)::chmod(_path.c_str(), 0644);
        }
        targetfiles::setHardLinkSettingForTests(_path.c_str());
    }
    ~SettingScope() { targetfiles::setHardLinkSettingForTests(nullptr); }
    SettingScope(const SettingScope&) = delete;
    SettingScope& operator=(const SettingScope&) = delete;

private:
    TempDir _dir;
    std::string _path;
};

} // namespace hardlinks
