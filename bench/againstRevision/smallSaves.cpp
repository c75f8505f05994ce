// Times small saves with the writers of the tree it is built against: the settings file's
// read-modify-write (one key changed), a 1 KB text written whole, or that text where it has a second
// name (written in place, its old content kept in a copy beside it), `count` times into a folder,
// after one untimed save of each. Prints the wall time of one save in microseconds. Built by
// small-saves.sh beside it, once against this tree and once against another revision.
#include "platform/sys/files.h"
#include "platform/sys/profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ini|text|inplace FOLDER COUNT\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const std::string folder = std::string(argv[2]) + "/";
    const int count = std::atoi(argv[3]);
    const std::string ini = folder + "morvaskel.ini";
    const std::string text = folder + "result.txt";
    const std::string kilobyte(1024, 'x');
    if (!WritePrivateProfileStringA("Config", "Run", "warm", ini) || !writeWholeFile(text, kilobyte))
        return 1;
    const std::string second = folder + "result-link.txt";
    if (kind == "inplace" && ::link(text.c_str(), second.c_str()) != 0)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const std::string value = "run " + std::to_string(i);
        const bool saved = kind == "ini" ? WritePrivateProfileStringA("Config", "Run", value.c_str(), ini)
                                         : writeWholeFile(text, kilobyte);
        if (!saved)
            return 1;
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    std::printf("%.2f\n", spent.count() / count);
    if (kind == "inplace")
        ::unlink(second.c_str());
    return 0;
}
