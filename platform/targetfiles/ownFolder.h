// The user's own folder for the copy of the old content of a file written in place whose own folder
// takes no new file from the writer: $XDG_STATE_HOME/morvaskel, else ~/.local/state/morvaskel (from
// $HOME, then from the user's entry in the system's list of users). Where it goes and what it must
// be: README.md ("In place", "Where the copy goes").
#pragma once

#include <string>

namespace targetfiles {

// Opens (for reading) the first of those places that is on a disk and that no one but the user and
// root can steer or read: every folder and link on its way from "/" the user's or root's and writable
// by no other user (a sticky folder of root's, as /tmp, aside; the user's own private group, one no
// one else is in, counts as the user), the folder itself the user's and open to no one else. Missing
// folders are made (mode 0700), never on a file system held in memory; no folder that exists is
// changed. Walked by descriptors, a name at a time, once per place in the process: the folder stays
// open (closed on exec) and is looked at again through its descriptor at each call, walked again
// only where it no longer will do or its path leads elsewhere. Safe to call from any thread. The
// folder's path, ending in "/", goes to `shown`, and the caller closes the descriptor; where no
// place will do, -1, and `refused` says each place tried and why, and what the user can do (in the
// language set: language.h).
int openOwnFolder(std::string& shown, std::string& refused);

} // namespace targetfiles
