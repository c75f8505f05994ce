// What a small write costs in a large folder: the settings writer's read-modify-write and a picture
// written as a whole, each in a folder of 100,000 files against the same write in a folder of 10
// (goal: a write in the large folder costs no more than 1.25 x the one in the small folder: the
// writer lists a folder for leftovers once in a run, not at every write), in wall time, the writes'
// syncs included. And what a write in place costs beside a write by rename, and two writers of one
// file beside one.
#include "platform/sys/files.h"

#include "pairedRatio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder of `files` small files, removed with the benchmark.
class Folder {
public:
    explicit Folder(int files)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mvk_bench_XXXXXX").string();
        _path = ::mkdtemp(pattern.data());
        _path += "/";
        for (int i = 0; i < files; ++i)
            std::ofstream(_path + "file" + std::to_string(i) + ".gsb") << i;
    }
    ~Folder() { std::filesystem::remove_all(_path); }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

void BM_WritesInALargeFolder(benchmark::State& state)
{
    static const Folder large(100000);
    static const Folder small(10);
    const std::string picture(64 * 1024, 'p');
    const auto writes = [&picture](const std::string& folder) {
        return pairs::Side{[&picture, folder] {
            for (int i = 0; i < 20; ++i) {
                rewriteFile(folder + "morvaskel.ini", [i](std::string& content) {
                    content = "[Config]\nRun=" + std::to_string(i) + "\n";
                    return true;
                });
                writeWholeFile(folder + "map.bmp", picture);
            }
        }};
    };
    pairs::Options options;
    options.clock = pairs::Clock::Wall;
    pairs::comparePairs(state, "20 settings writes and 20 pictures: folder of 100,000 files / folder of 10", 1.25,
                        "at most 1.25 x", writes(large.path()), writes(small.path()), options);
}
BENCHMARK(BM_WritesInALargeFolder)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a write in place costs beside a write by rename: the bytes the process writes (wchar of
// /proc/self/io) for a 32 MiB file written over by 32 MiB, with a second hard link (in place) and
// without (by rename). Goal: at most one more write of the old content, i.e. 2.0 x here.
std::uint64_t bytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

void BM_WriteInPlaceBytes(benchmark::State& state)
{
    static const Folder folder(0);
    const std::string content(32u << 20, 'c');
    const auto written = [&](bool inPlace) {
        const std::string file = folder.path() + (inPlace ? "linked.gsb" : "single.gsb");
        writeWholeFile(file, content);
        if (inPlace)
            std::filesystem::create_hard_link(file, folder.path() + "second name.gsb");
        const std::uint64_t before = bytesWritten();
        writeWholeFile(file, content);
        return double(bytesWritten() - before);
    };
    double ratio = 0;
    for (auto _ : state)
        ratio = written(true) / written(false);
    state.counters["in place / by rename, bytes written"] = ratio;
    std::printf("write in place / write by rename, bytes written for 32 MiB over 32 MiB: %.3f x (goal at most 2.0 x)\n",
                ratio);
}
BENCHMARK(BM_WriteInPlaceBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

// Two writers of one file: 2 processes saving the settings file 1000 times each (a read-modify-write
// of one key), each waiting its turn, against one process saving it 2000 times, in wall time. Goal:
// at most 1.12 x (the writers take turns without losing time between them).
void BM_TwoWritersOfOneFile(benchmark::State& state)
{
    static const Folder folder(0);
    const std::string file = folder.path() + "morvaskel.ini";
    const auto saves = [file](int processes, int each) {
        return pairs::Side{[file, processes, each] {
            std::vector<pid_t> children;
            for (int p = 0; p < processes; ++p) {
                const pid_t child = ::fork();
                if (child == 0) {
                    for (int i = 0; i < each; ++i)
                        rewriteFile(file, [p, i](std::string& content) {
                            content = "[Config]\nRun=" + std::to_string(p) + "/" + std::to_string(i) + "\n";
                            return true;
                        });
                    ::_exit(0);
                }
                children.push_back(child);
            }
            for (const pid_t child : children)
                ::waitpid(child, nullptr, 0);
        }};
    };
    pairs::Options options;
    options.clock = pairs::Clock::Wall;
    pairs::comparePairs(state, "2 x 1000 settings saves of one file at once / 1 x 2000", 1.12, "at most 1.12 x",
                        saves(2, 1000), saves(1, 2000), options);
}
BENCHMARK(BM_TwoWritersOfOneFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return pairs::runPairedBenchmarks(argc, argv); }
