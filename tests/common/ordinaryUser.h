// Runs part of a test as an ordinary user, for what only shows without root's rights (a
// write-protected file, a set-group-ID bit that writing clears). As root the part runs in a forked
// child that has become the user "nobody", in a fresh folder that user owns; as another user, in a
// forked child as that user. The child reports through its exit code.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs body in a forked child as that user, group and further groups (the process must be root; with
// become false, as the process's own user); its result (0 to 254) is the exit code, -1 when the
// child died or could not become that user.
inline int runAsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body,
                     bool become = true)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (become && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
                       ::setuid(0) == 0))
            ::_exit(255);
        ::umask(022);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

class OrdinaryUser {
public:
    OrdinaryUser()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mvk_user_XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr)
            return;
        _folder = std::string(name.data()) + "/";
        if (::geteuid() != 0) {
            _uid = ::geteuid();
            _gid = ::getegid();
            _ready = true;
            return;
        }
        const struct passwd* pw = ::getpwnam("nobody");
        if (pw == nullptr)
            return;
        _uid = pw->pw_uid;
        _gid = pw->pw_gid;
        _ready = ::chown(_folder.c_str(), _uid, _gid) == 0;
    }
    ~OrdinaryUser()
    {
        std::error_code ec;
        if (!_folder.empty())
            std::filesystem::remove_all(_folder, ec);
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // False when no ordinary user is to be had (no "nobody" on the system).
    bool ready() const { return _ready; }
    // The user's folder, ending in "/".
    const std::string& folder() const { return _folder; }
    std::string operator/(const std::string& name) const { return _folder + name; }

    // Runs body as the user; its result (0 to 255) is the exit code, -1 when the child died or
    // could not become the user.
    int run(const std::function<int()>& body) const
    {
        return runAsUser(_uid, _gid, {}, body, ::getuid() == 0);
    }

private:
    std::string _folder;
    uid_t _uid = 0;
    gid_t _gid = 0;
    bool _ready = false;
};
