// Users and groups of a test's own in the system's lists of users and groups (/etc/passwd,
// /etc/group), for what the system's lookups (getpwuid_r, getgrgid_r) must find, as a user-private
// group: put in for the test and taken out again at its end. Root only.
//
// Each list is changed under the system's lock of its user lists (lckpwdf), as the system's own
// tools change it, and replaced whole by a rename (with its mode and owner), so that a reader sees it
// as it was or as it is, never in part. Only the lines of the names given here are put in and taken
// out, whatever else changed in the lists meanwhile; lines of those names that a killed test left
// are taken out first.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <shadow.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class SystemUsers {
public:
    // Lines as the lists have them: "name:x:uid:gid:comment:home:shell" and "name:x:gid:member,...".
    SystemUsers(std::vector<std::string> users, std::vector<std::string> groups)
        : _users(std::move(users)), _groups(std::move(groups))
    {
        _ready = change(true);
    }
    ~SystemUsers() { (void)change(false); }
    SystemUsers(const SystemUsers&) = delete;
    SystemUsers& operator=(const SystemUsers&) = delete;

    bool ready() const { return _ready; }
    const std::string& why() const { return _why; }

private:
    static std::string nameOf(const std::string& line) { return line.substr(0, line.find(':')); }

    // Puts this test's lines into (in) or takes them out of (!in) one list.
    bool changeList(const char* list, const std::vector<std::string>& lines, bool in)
    {
        if (lines.empty())
            return true;
        struct stat st {};
        std::ifstream old(list);
        if (::stat(list, &st) != 0 || !old) {
            _why = std::string(list) + ": " + std::strerror(errno);
            return false;
        }
        std::string kept;
        for (std::string line; std::getline(old, line);) {
            bool ours = false;
            for (const std::string& mine : lines)
                ours = ours || nameOf(line) == nameOf(mine);
            if (!ours)
                kept += line + "\n";
        }
        if (in)
            for (const std::string& mine : lines)
                kept += mine + "\n";
        const std::string temporary = std::string(list) + ".mvk-test";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool done = fd >= 0 && ::write(fd, kept.data(), kept.size()) == static_cast<ssize_t>(kept.size()) &&
                    ::fchown(fd, st.st_uid, st.st_gid) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0 &&
                    ::fsync(fd) == 0;
        if (fd >= 0)
            done = ::close(fd) == 0 && done;
        done = done && ::rename(temporary.c_str(), list) == 0;
        if (!done) {
            _why = temporary + ": " + std::strerror(errno);
            ::unlink(temporary.c_str());
        }
        return done;
    }

    bool change(bool in)
    {
        if (_users.empty() && _groups.empty())
            return true;
        if (::geteuid() != 0) {
            _why = "root, to change the system's lists of users";
            return false;
        }
        if (::lckpwdf() != 0) {
            _why = std::string("the lock of the lists of users: ") + std::strerror(errno);
            return false;
        }
        const bool done = changeList("/etc/passwd", _users, in) && changeList("/etc/group", _groups, in);
        ::ulckpwdf();
        return done && (!in || found());
    }

    // Whether the system's lookups find each user and group by its number, with its name.
    bool found()
    {
        const auto number = [](const std::string& line, int field) {
            std::istringstream fields(line);
            std::string value;
            for (int i = 0; i <= field; ++i)
                std::getline(fields, value, ':');
            return static_cast<unsigned>(std::stoul(value));
        };
        for (const std::string& line : _users) {
            const struct passwd* user = ::getpwuid(number(line, 2));
            if (user == nullptr || nameOf(line) != user->pw_name) {
                _why = "the system's lookups do not find the user " + nameOf(line) + " put into /etc/passwd";
                return false;
            }
        }
        for (const std::string& line : _groups) {
            const struct group* group = ::getgrgid(number(line, 2));
            if (group == nullptr || nameOf(line) != group->gr_name) {
                _why = "the system's lookups do not find the group " + nameOf(line) + " put into /etc/group";
                return false;
            }
        }
        return true;
    }

    std::vector<std::string> _users;
    std::vector<std::string> _groups;
    bool _ready = false;
    std::string _why;
};
