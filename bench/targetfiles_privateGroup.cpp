// What the check of the user's private group costs (targetfiles::usersPrivateGroup, asked where a
// folder on the way to the user's own folder, or that folder, has group bits): once the lists are
// read, a check looks at their three files (and, where nsswitch.conf names systemd, as Debian's and
// this benchmark's do, at systemd's six record folders) and answers from what it read, so its cost
// does not grow with the system's list of users (goal: a check with 30,000 users and groups listed
// costs at most 1.25 x one with 30). And what the first reading of 30,000 entries costs. The lists
// are files the benchmark makes (setListFilesForTests), as Debian's tools write them, the user last.
#include "platform/targetfiles/accessRules.h"

#include "pairedRatio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr gid_t kPrivateGroup = 4850;

// A folder with passwd, group and nsswitch.conf of `entries` users and as many groups (each user's
// own, a tenth of them with members too), removed with the benchmark.
class Lists {
public:
    explicit Lists(int entries)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mvk_bench_XXXXXX").string();
        _path = ::mkdtemp(pattern.data());
        _path += "/";
        std::ofstream users(_path + "passwd");
        std::ofstream groups(_path + "group");
        for (int i = 1; i < entries; ++i) {
            const std::string name = "user" + std::to_string(i);
            const std::string id = std::to_string(10000 + i);
            users << name << ":x:" << id << ":" << id << ":User " << i << ",,,:/home/" << name << ":/bin/bash\n";
            groups << name << ":x:" << id << ":" << (i % 10 == 0 ? "user1,user2,user3" : "") << "\n";
        }
        users << "mvkwriter:x:" << ::geteuid() << ":" << kPrivateGroup << ":Writer,,,:/home/mvkwriter:/bin/bash\n";
        groups << "mvkwriter:x:" << kPrivateGroup << ":\n";
        std::ofstream(_path + "nsswitch.conf") << "passwd:         files systemd\ngroup:          files systemd\n";
    }
    ~Lists() { std::filesystem::remove_all(_path); }
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;

    // The writers read these lists from now on.
    void use() const
    {
        targetfiles::setListFilesForTests((_path + "passwd").c_str(), (_path + "group").c_str(),
                                          (_path + "nsswitch.conf").c_str());
    }

private:
    std::string _path;
};

// One check, once the lists are read: ns per check.
void BM_CheckOnceRead(benchmark::State& state)
{
    const Lists lists(static_cast<int>(state.range(0)));
    lists.use();
    if (!targetfiles::usersPrivateGroup(kPrivateGroup))
        state.SkipWithError("the lists do not show the private group");
    for (auto _ : state)
        benchmark::DoNotOptimize(targetfiles::usersPrivateGroup(kPrivateGroup));
    targetfiles::setListFilesForTests(nullptr, nullptr, nullptr);
}
BENCHMARK(BM_CheckOnceRead)->Arg(30)->Arg(30000);

// The first reading of the lists (two folders of the same lists in turn, so that each check reads).
void BM_FirstReading(benchmark::State& state)
{
    const Lists first(static_cast<int>(state.range(0)));
    const Lists second(static_cast<int>(state.range(0)));
    bool which = false;
    for (auto _ : state) {
        (which ? first : second).use();
        which = !which;
        benchmark::DoNotOptimize(targetfiles::usersPrivateGroup(kPrivateGroup));
    }
    targetfiles::setListFilesForTests(nullptr, nullptr, nullptr);
    state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_FirstReading)->Arg(30000)->Unit(benchmark::kMillisecond);

// 10,000 checks with 30,000 entries listed against 10,000 with 30, the lists read before.
void BM_CheckCostAgainstListSize(benchmark::State& state)
{
    static const Lists large(30000);
    static const Lists small(30);
    const auto checks = [](const Lists& lists) {
        return pairs::Side{[] {
                               for (int i = 0; i < 10000; ++i)
                                   benchmark::DoNotOptimize(targetfiles::usersPrivateGroup(kPrivateGroup));
                           },
                           [&lists] {
                               lists.use();
                               (void)targetfiles::usersPrivateGroup(kPrivateGroup);
                           }};
    };
    pairs::comparePairs(state, "10,000 checks, lists read: 30,000 entries / 30", 1.25, "at most 1.25 x",
                        checks(large), checks(small));
    targetfiles::setListFilesForTests(nullptr, nullptr, nullptr);
}
BENCHMARK(BM_CheckCostAgainstListSize)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return pairs::runPairedBenchmarks(argc, argv); }
