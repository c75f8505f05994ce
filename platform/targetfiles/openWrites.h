// The writes under way in this process: every Replacement from begin() until its commit() has put
// the new content in place or it is given up (cancel(), the destructor). The process can give up the
// writes of a thread in one call where it must end at once without going back to them (the display
// went away while a conversion handed window messages on): each target then holds its old content
// whole, and nothing of the write is left beside it (README.md, "Giving up every write").
//
// Every writer of the program writes on the GUI thread: the engine's TargetFile and the settings and
// whole-file writer. Their helper threads (the engine's sync of what is written so far, the ASCII
// writer's formatting) write into no file of their own.
#pragma once

#include <string>

namespace targetfiles {

class Replacement;

// Replacement::begin() and cancel() keep the list; nothing else calls these.
void registerOpenWrite(Replacement* write);
void unregisterOpenWrite(Replacement* write);

// Gives up every write the calling thread has under way, newest first, as Replacement::cancel()
// does: a file written in place gets its old content back and its copy is removed, a new file that
// has no name yet goes, a named temporary is removed, and the lock is let go. Writes of other threads
// stay as they are. Returns how many were given up; `damaged`, where given, counts those whose old
// content could not be put back (it is then kept in the named copy). -1 where the list's lock is
// held, by this thread (the process is ending after a failure inside the list's section, which was
// not unwound) or by another: the lock is tried once, never waited for. Nothing is given up then,
// and a save of a file that one of these writes holds would wait for good.
//
// For a process that ends right after: the writers of these writes must write nothing more, since
// the descriptors they write to are closed (and their numbers may be given to files opened later).
int abandonOpenWrites(int* damaged = nullptr);

// How many writes the calling thread has under way (for tests).
int openWriteCount();

// The moment a write's new content is put in place, for a process that may be ended at any moment
// and must then say what is on disk (a run-time error's guard, foundation/laufzeitFehler.h). Where a
// watch is set, the writing thread calls `placing` right before the step that puts the new content
// at the target's name (the rename or the link; an exchange of names, with its looks at both names
// and, where they are not as they must be, the exchange back, the one exchange more that gives a
// later save the name back and the putting back or aside of what came out: at most three exchanges
// and one rename back, then one rename per kept name taken until a free one, no fixed number; a
// write in place: the moment from which its new content stays and its old one is dropped; a write
// that finds the file holding what it was to write already), and `placed` right after it, telling
// whether the content is in place now. Between the two the thread makes that one step and nothing
// else: no wait, no sync, no hook but the steps for tests right after `placing` (Step::Placing)
// and, inside an exchange, Step::Swapped and Step::ExchangedBack. Without a watch this costs one
// load and no system call.
//
// A write in place overwrites the file before its placing step: from the moment its copy of the old
// content is complete and named (README.md, "In place") the writer may write into the file, and
// until the placing step the file may hold a part of the new content and a part of the old one,
// while the old content is whole in that copy. Where a watch is set, the writing thread calls
// `overwriting` with the copy's path as the user is shown it (`copy`, valid during the call) right
// after the copy is named, before anything is written into the file; `putBack` where the file holds
// its old content whole again (put back after a failed or given-up write, or never touched), before
// the copy is removed; where the write goes on to its placing step, `placing` follows instead. Where
// the old content cannot be put back, neither comes: the copy stays, and the file may hold both. These
// two make no system call either.
struct PlacingWatch {
    void (*placing)();
    void (*placed)(bool inPlace);
    void (*overwriting)(const char* copy);
    void (*putBack)();
};
// Sets (nullptr: clears) the watch; it must stay valid while set.
void setPlacingWatch(const PlacingWatch* watch);

// A write in place is about to overwrite its file, its old content kept in the copy named `name` in
// the folder shown as `shownFolder`; and the file holds its old content whole again (see
// PlacingWatch). The writers call these, nothing else.
void overwriteBegins(const std::string& shownFolder, const std::string& name);
void oldContentPutBack();

// One placing step under the watch: made before the step, done(true) once the content is in place;
// done(false), or the end of the object without done(), says it is not.
class Placing {
public:
    Placing();
    ~Placing();
    Placing(const Placing&) = delete;
    Placing& operator=(const Placing&) = delete;
    void done(bool inPlace);

private:
    const PlacingWatch* _pWatch;
};

} // namespace targetfiles
