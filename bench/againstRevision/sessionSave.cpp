// Times the session's save with the settings file free, with the settings writer of the tree it is
// built against: the keys of section "Config" and the places of two tool windows, as the program
// writes them (foundation/iniFunc.cpp, built in), in one batch where the tree has one
// (MVK_PROFILE_BATCH), else one save per key. `count` saves into a settings file of a usual size,
// after one untimed save; prints the wall time of one session save in microseconds. Built by
// session-save.sh beside it, once against this tree and once against another revision.
#include "foundation/iniFunc.h"
#include "platform/sys/profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const kConfig[] = {"Farben", "Gradient", "GradDir", "Ansicht", "Sprache", "Tooltip", "Begruessung",
                               "EndeNachfrage", "PfadAnalyse", "PfadGitter", "PfadPoly", "PfadShift",
                               "PfadAsciiAsc", "PfadAsciiBin", "PfadBinaryBin", "PfadBinaryAsc", "PfadExtractAkt",
                               "PfadExtractNew", "PfadExportQuell", "PfadExportZiel", "PfadImportQuell",
                               "PfadImportZiel", "PfadAusgabe", "PfadProto"};

bool saveTheSession(const std::string& ini, int run)
{
#ifdef MVK_PROFILE_BATCH
    ProfileBatch session(ini);
#endif
    bool ok = true;
    const std::string value = "/home/user/grids/run" + std::to_string(run) + "/";
    for (const char* key : kConfig)
        ok = writeIniString("Config", key, value, ini) && ok;
    ok = writeIniString("Shift", "Ansicht", "000" + std::to_string(run % 100) + "000200030000200", ini) && ok;
    ok = writeIniString("Analyse", "Ansicht", "000" + std::to_string(run % 100) + "000400036000250", ini) && ok;
#ifdef MVK_PROFILE_BATCH
    ok = session.close() && ok;
#endif
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT\n", argv[0]);
        return 2;
    }
    const std::string ini = std::string(argv[1]) + "/morvaskel.ini";
    const int count = std::atoi(argv[2]);
    if (!writeIniString("Copyright", "Version", "Morvaskel 7.01", ini) || !saveTheSession(ini, -1))
        return 1;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        if (!saveTheSession(ini, i))
            return 1;
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    std::printf("%.2f\n", count > 0 ? spent.count() / count : 0.0);
    return 0;
}
