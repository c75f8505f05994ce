// The ways a writer's temporary file is made and given its name, as file systems differ: anonymous
// (O_TMPFILE) and linked into place; named from the start and renamed into place without replacing
// anything (RENAME_NOREPLACE) or exchanged with the file it replaces (RENAME_EXCHANGE); named from
// the start on a file system without renameat2()'s flags (NFS among them): a second name by
// linkat() and the temporary name removed, or renamed over the file it replaces. For the tests that hold
// the writers to one rule whichever way the file system allows.
#pragma once

#include "platform/targetfiles/tempFiles.h"

#include <string>

namespace namingways {

struct Way {
    const char* what;
    bool anonymous;
    bool renameFlags;
};

inline const Way kUsual{"anonymous temporary files", true, true};
inline const Way kWays[] = {
    kUsual,
    {"no anonymous files", false, true},
    {"no anonymous files, no renameat2() flags", false, false},
};

// Sets the way in this process (a child of the test, or the test itself for a scope).
inline void use(const Way& way)
{
    targetfiles::setAnonymousTemporaries(way.anonymous);
    targetfiles::setRenameFlags(way.renameFlags);
}

// The way for a scope; the usual one after it.
class Scope {
public:
    explicit Scope(const Way& way) { use(way); }
    ~Scope() { use(kUsual); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace namingways
