// Named points in a write, where a test can step in (kill the process, change the folder, take a
// lock) to see what each moment leaves behind. Without a hook set, a point costs one load.
#pragma once

namespace targetfiles {

enum class Step {
    Listing,          // the write is being put on the process's list of writes under way (that
                      // list's lock held), before anything else
    TargetLooked,     // the target is looked at (an ordinary file the writer may go on to open), not
                      // yet opened
    TargetOpened,     // the target is open, its lock not yet asked for
    Locked,           // the target taken (its lock held, the old state read), nothing made yet
    NewTarget,        // nothing at the target's name: nothing locked (the new file is locked before
                      // it gets the name), nothing made yet
    Unlocking,        // the write is over (or given up): its lock is about to be let go
    WaitGranted,      // (on the helper thread of a wait for a lock held elsewhere) its request was
                      // granted, and the helper may still be cancelled: a hook that waits here in a
                      // cancellation point is stopped with the lock held, as a cancellation that
                      // meets the grant stops it
    WaitStopping,     // (on the writer's thread) the helper of its wait is told to stop (cancelled),
                      // not yet waited for
    WaitEnding,       // (on the helper thread of a wait for a lock held elsewhere) the helper's last
                      // moment: its request was granted, refused or cancelled
    TemporaryPending, // (no anonymous files) a temporary file made and locked under a name that does not
                      // yet carry its check (".mvk~" and eight characters), not yet renamed to one that does
    CopyMade,         // (a write in place) the copy of the old content: its file made, nothing in it yet
    CopyPart,         // the copy holds part of the old content
    CopyKept,         // the copy is complete, synced and named, with its folder synced
    ContentPart,      // the writer has put a part of the new content into its file
    ContentWritten,   // (a write in place) the new content is written, not yet cut to its length
    ContentCut,       // cut to its length, not yet synced
    ContentSynced,    // the new content is synced in the file
    CopyRemoved,      // the copy of the old content is removed: the write is done
    NamedTwice,       // (a new target, on a file system without RENAME_NOREPLACE) the new file has the
                      // target's name and still its temporary name, which is removed next
    Exchanging,       // (by rename) the new file is complete and named, about to go to the target's
                      // name (exchanged with what is there; where names cannot be exchanged, after
                      // one more look at the name)
    Swapped,          // (by rename) the names just exchanged, neither looked at yet: what came out
                      // is at the new file's temporary name, not yet exchanged back where it is
                      // not the file held (inside the placing step, openWrites.h)
    ExchangedBack,    // (by rename) where what went to the name or what came out was not as it must
                      // be: the exchange back tried, whether it worked or not, or left out (it would
                      // put another user's file at the name, or take a later save from it); what
                      // is at the temporary name not yet given a name again (inside the placing step)
    Exchanged,        // (by rename) the new file is at the name and the old one at its temporary
                      // name, which is removed next
    Placing,          // (under a placing watch only, openWrites.h) the step that puts the new
                      // content in place has begun and the watch is told; its system call is not
                      // yet made
    Placed,           // the new content is in place (renamed or linked at the name, or written in
                      // place), the lock not yet let go
    Probed,           // (the check of a target without writing it, probe()) an ordinary file is held
                      // at the name, not yet opened for writing
};

using StepHook = void (*)(Step);
// Sets (nullptr: clears) the hook; for tests only.
void setStepHook(StepHook hook);
// Calls the hook where one is set.
void reachStep(Step step);

} // namespace targetfiles
