// What a small write costs in a large folder: the settings writer's read-modify-write and a picture
// written as a whole, each in a folder of 100,000 files against the same write in a folder of 10
// (goal: a write in the large folder costs no more than 1.25 x the one in the small folder: the
// writer lists a folder for leftovers once in a run, not at every write), in wall time, the writes'
// syncs included. And what a write in place costs beside a write by rename, two writers of one
// file beside one, and the turns writers that wait for one another get.
#include "platform/sys/files.h"

#include "pairedRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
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

// The turns writers that wait for one another get: a writer that waits is woken as the lock is let
// go and asks for the file now at the name at once, before the writer that let go comes back for
// it (one that tried again every few milliseconds would find the file taken at every try, now and
// then for a whole wait). (1) Another process saves the settings file again and again, holding it
// 1 ms each time, while this one saves it 20 times with a wait of 200 ms (on the disk, where each of
// the other's saves holds the file for its sync, 2 s). (2) Three processes save one file 1000 times
// each with a wait of 3 s. Goal: none of these saves finds the file in use.
int savesInUse(const std::string& file, const std::string& key, int saves, std::chrono::microseconds held = {})
{
    int inUse = 0;
    for (int i = 0; i < saves; ++i)
        if (!rewriteFile(file, [&](std::string& content) {
                std::this_thread::sleep_for(held);
                content += key + std::to_string(i) + "\n";
                return true;
            }))
            inUse += LastWriteFault() == WriteFault::InUse ? 1 : 0;
    return inUse;
}

void BM_WaitersGetTheirTurn(benchmark::State& state)
{
    const std::string place = state.range(0) == 0 ? "/dev/shm" : "/var/tmp";
    int inUse[2] = {0, 0};
    for (auto _ : state) {
        {
            std::string pattern = place + "/mvk_bench_XXXXXX";
            const std::string folder = ::mkdtemp(pattern.data()) + std::string("/");
            const std::string file = folder + "shared.ini";
            const pid_t saver = ::fork();
            if (saver == 0) {
                for (;;)
                    (void)savesInUse(file, "s", 1, std::chrono::milliseconds(1));
            }
            SetFileLockWait(std::chrono::milliseconds(state.range(0) == 0 ? 200 : 2000));
            inUse[0] = savesInUse(file, "w", 20);
            ::kill(saver, SIGKILL);
            ::waitpid(saver, nullptr, 0);
            std::filesystem::remove_all(folder);
        }
        {
            std::string pattern = place + "/mvk_bench_XXXXXX";
            const std::string folder = ::mkdtemp(pattern.data()) + std::string("/");
            std::vector<pid_t> children;
            for (int w = 0; w < 3; ++w) {
                const pid_t child = ::fork();
                if (child == 0) {
                    SetFileLockWait(std::chrono::seconds(3));
                    ::_exit(std::min(savesInUse(folder + "shared.ini", "w" + std::to_string(w) + "k", 1000), 200));
                }
                children.push_back(child);
            }
            inUse[1] = 0;
            for (const pid_t child : children) {
                int status = 0;
                ::waitpid(child, &status, 0);
                inUse[1] += WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
            }
            std::filesystem::remove_all(folder);
        }
    }
    SetFileLockWait(std::chrono::seconds(10));
    state.counters["in use beside a tight loop (of 20)"] = inUse[0];
    state.counters["in use of three writers (of 3000)"] = inUse[1];
    std::printf("%s: %d of 20 saves beside a writer in a tight loop and %d of 3 x 1000 saves of three writers found "
                "the file in use; goal none: %s\n",
                place.c_str(), inUse[0], inUse[1], inUse[0] == 0 && inUse[1] == 0 ? "met" : "MISSED");
}
BENCHMARK(BM_WaitersGetTheirTurn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return pairs::runPairedBenchmarks(argc, argv); }
