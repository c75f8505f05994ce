// Shared parts of the protocol file's tests: the fixture (a protocol folder of the test's own, the
// program's state reset around each test), the texts of the refusals, a file system of the test's
// own for the protocol, and what Show hands the desktop.
#pragma once

#include "foundation/fileFunc.h"
#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/targetfiles/accessRules.h"
#include "tools/protocol.h"
#include "tests/common/eventWait.h"
#include "tests/common/mountNamespace.h"
#include "tests/common/ordinaryUser.h"
#include "tests/common/require.h"
#include "tests/foundation/posixAcl.h"
#include "tests/tools/toolsTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>


class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        state.gcPfadProto = dir.path();
        state.gcUserPfad = dir.path();
        // Other users may pass the test's folders (and its temporary folder where that is the
        // user's own, as it is for an ordinary user's run), so that a folder made in them that others
        // may write is one they can reach: below a folder no one else may pass, none is shared.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
        const std::string oben = std::filesystem::path(dir.path()).parent_path().parent_path().string();
        struct stat st {};
        if (::stat(oben.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & S_IXOTH) == 0) {
            ASSERT_EQ(::chmod(oben.c_str(), (st.st_mode & 07777) | 0011), 0);
        }
    }
    void TearDown() override { resetProgramState(); }
    TempDir dir;
};


// The entry's refusal of another user's file, in the session's language.
inline std::string fremdeDatei(bool deutsch, const std::string& wer)
{
    return deutsch ? "Die Datei gehört dem Benutzer " + wer +
                         " und liegt in einem Ordner, in dem andere Benutzer Dateien anlegen dürfen; sie wird nicht "
                         "beschrieben."
                   : "The file belongs to the user " + wer +
                         " and lies in a folder where other users may make files; it is not written to.";
}

// The entry's refusal to make a file in another user's folder, in the session's language.
inline std::string fremderOrdner(bool deutsch, const std::string& wer)
{
    return deutsch ? "Der Protokollordner gehört dem Benutzer " + wer +
                         "; in einem Ordner eines anderen Benutzers wird keine neue Protokolldatei angelegt."
                   : "The protocol folder belongs to the user " + wer +
                         "; no new protocol file is made in another user's folder.";
}

// The refusal of another user's link on the way to the protocol folder, in the session's language.
inline std::string fremderLink(bool deutsch, const std::string& wer)
{
    return deutsch ? "Auf dem Weg zum Protokollordner steht eine symbolische Verknüpfung des Benutzers " + wer +
                         " in einem Ordner, den andere Benutzer ändern dürfen; ihr wird nicht gefolgt."
                   : "A symbolic link of the user " + wer +
                         " stands on the way to the protocol folder, in a folder other users may change; it is not "
                         "followed.";
}

// The refusal of a link of further names (hard links) on the way to the protocol folder, in the
// session's language.
inline std::string weitereNamenLink(bool deutsch, const std::string& wer)
{
    return deutsch ? "Auf dem Weg zum Protokollordner steht eine symbolische Verknüpfung des Benutzers " + wer +
                         " mit weiteren Namen (harten Verknüpfungen), die auch ein anderer Benutzer angelegt haben "
                         "kann, in einem Ordner, den andere Benutzer ändern dürfen; ihr wird nicht gefolgt."
                   : "A symbolic link of the user " + wer +
                         " with further names (hard links), which another user may have made, stands on the way to "
                         "the protocol folder, in a folder other users may change; it is not followed.";
}

// Where a refused folder lies: on the way to the protocol folder, or the protocol folder itself.
enum class Lage { AufDemWeg, Protokollordner };

// The refusal of a folder on the way to the protocol file, or of the protocol folder (shown as a path
// ending in "/"), that someone other than the user and root may change: another user's (wer), one
// others may write (wer and gruppe empty), one a group may write (gruppe); for the erase and the
// entries, or for Show (zeigen); in the session's language, with what the user can do.
inline std::string ordnerAbgelehnt(bool deutsch, const std::string& ordner, const std::string& wer,
                                   const std::string& gruppe = {}, Lage lage = Lage::AufDemWeg, bool zeigen = false)
{
    const bool selbst = lage == Lage::Protokollordner;
    const std::string wo = "\"" + ordner + "\"";
    if (deutsch) {
        const std::string der = (selbst ? "Der Protokollordner " : "Der Ordner ") + wo +
                                (selbst ? "" : " auf dem Weg zur Protokolldatei");
        const std::string den = (selbst ? "Den Protokollordner " : "Den Ordner ") + wo +
                                (selbst ? "" : " auf dem Weg zur Protokolldatei");
        const std::string folge =
            std::string(selbst ? "; die Protokolldatei darin wird " : "; die Protokolldatei wird durch ihn ") +
            (zeigen ? "nicht angezeigt." : "weder gelöscht noch beschrieben.") +
            " Wählen Sie unter Programm > Dateiwerkzeuge einen anderen Protokollordner: einen, den nur Sie ändern "
            "dürfen, oder einen mit Sticky-Bit wie /tmp.";
        if (!wer.empty())
            return der + " gehört dem Benutzer " + wer + ", der umbenennen oder entfernen darf, was darin liegt" + folge;
        if (gruppe.empty())
            return den + " dürfen andere Benutzer beschreiben, und er hat kein Sticky-Bit: sie dürfen umbenennen oder "
                         "entfernen, was darin liegt" + folge;
        return den + " darf die Gruppe " + gruppe +
               " beschreiben, und er hat kein Sticky-Bit: andere Benutzer in ihr dürfen umbenennen oder entfernen, was "
               "darin liegt" + folge;
    }
    const std::string the = (selbst ? "the protocol folder " : "the folder ") + wo +
                            (selbst ? "" : " on the way to the protocol file");
    const std::string folge = std::string(selbst ? "; the protocol file in it is " : "; the protocol file is ") +
                              (zeigen ? "not shown" : "neither erased nor written") + (selbst ? "." : " through it.") +
                              " Choose another protocol folder in Program > File tools: one that only you may "
                              "change, or a sticky one such as /tmp.";
    if (!wer.empty())
        return (selbst ? "The protocol folder " : "The folder ") + wo + (selbst ? "" : " on the way to the protocol file") +
               " belongs to the user " + wer + ", who may rename or remove what lies in it" + folge;
    if (gruppe.empty())
        return "Other users may write " + the + ", and it has no sticky bit: they may rename or remove what lies in it" +
               folge;
    return "The group " + gruppe + " may write " + the +
           ", and it has no sticky bit: other users in it may rename or remove what lies in it" + folge;
}

// Makes a file with that content (0644 under the test's umask); 0 where it was made.
inline int macheDatei(const std::string& path, const std::string& content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;
    const bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return ::close(fd) == 0 && ok ? 0 : 1;
}

// The entry's refusal of a file of more names than one in a shared folder, in the session's language.
inline std::string weitereNamen(bool deutsch)
{
    return deutsch ? "Die Protokolldatei hat weitere Namen (harte Verknüpfungen) und liegt in einem Ordner, in dem "
                     "andere Benutzer Dateien anlegen dürfen; sie wird nicht beschrieben."
                   : "The protocol file has further names (hard links) and lies in a folder where other users may "
                     "make files; it is not written to.";
}

// The first entry's refusal of a file of the user's the erase did not see, in the session's language.
inline std::string nichtGesehen(bool deutsch)
{
    return deutsch ? "Die Datei unter dem Namen der Protokolldatei ist nicht die, die das Programm bei seinem Start "
                     "dort vorfand, und liegt in einem Ordner, in dem andere Benutzer Dateien anlegen dürfen; sie "
                     "wird weder geleert noch beschrieben."
                   : "The file at the name of the protocol file is not the one the program found there at its start, "
                     "and it lies in a folder where other users may make files; it is neither emptied nor written "
                     "to.";
}

// The file "Show protocol file" hands the desktop's program; empty where it shows none.
inline std::string gezeigt()
{
    std::string datei;
    ProtokollAnzeige a;
    a.oeffne = [&](const std::string& file) {
        datei = file;
        return true;
    };
    return zeigeProtokoll(a) ? datei : std::string();
}

// A file system of the test's own (a tmpfs, as a USB stick would be) mounted at that folder, in the
// test process's own mount namespace, and each mount of it taken off again at the end; mounts made
// over it count too.
class Datentraeger {
public:
    explicit Datentraeger(const std::string& ordner) : _ordner(ordner) {}
    ~Datentraeger()
    {
        for (; _mounts > 0; --_mounts)
            ::umount2(_ordner.c_str(), MNT_DETACH);
    }
    Datentraeger(const Datentraeger&) = delete;
    Datentraeger& operator=(const Datentraeger&) = delete;
    bool mount()
    {
        if (::mount("tmpfs", _ordner.c_str(), "tmpfs", 0, "size=1m") != 0)
            return false;
        ++_mounts;
        return true;
    }
    // 0, or the error number of the unmount.
    int umount()
    {
        if (::umount2(_ordner.c_str(), 0) != 0)
            return errno;
        --_mounts;
        return 0;
    }

private:
    std::string _ordner;
    int _mounts = 0;
};

// The tests of a protocol on a file system of its own (Datentraeger): root, in a mount namespace of
// the test's own (or where "/" is a mount point); the empty folder `stick` to mount it on.
class ProtocolStickTest : public ProtocolTest {
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        MVK_REQUIRE(::geteuid() == 0, "root's right to mount a file system");
        std::string warum;
        if (!filesystems::ownMountNamespace(warum) && !filesystems::rootIsAMountPoint())
            GTEST_SKIP() << warum;
        MVK_REQUIRE(warum.empty(), warum);
        stick = dir / "stick";
        ASSERT_EQ(::mkdir(stick.c_str(), 0755), 0);
    }
    std::string stick;
};
