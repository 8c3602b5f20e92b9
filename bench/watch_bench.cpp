// zorvane-convert --watch timed from outside, as a user meets it: how soon
// after a quote file is closed its output is in place, and how long 10,000
// files moved in at once take beside the one-shot run over the same folder.
// A file counts as converted when the watch prints its output's name, which
// it does after the output is in place: the times are upper bounds.
//
// watch_bench CONVERTER WORKDIR BIG_QUOTE_FILE SMALL_FOLDER
//   BIG_QUOTE_FILE: the 5,000,000-line file (bench/make-quotes);
//   SMALL_FOLDER: 10,000 three-line files (bench/make-small-quotes).
// Everything is written under WORKDIR, which should be on the file system
// of both inputs, so that files move rather than copy.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

[[noreturn]] void Fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

// A converter watching a folder, its standard output and error read here.
class Watcher {
public:
    Watcher(const std::string& converter, const std::string& folder) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            Fail("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execl(converter.c_str(), converter.c_str(), "--watch", folder.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    pid_t pid() const { return pid_; }

    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    ~Watcher() {
        ::kill(pid_, SIGTERM);
        int status;
        ::waitpid(pid_, &status, 0);
        ::close(out_);
        ::close(err_);
    }

    // Waits for the first run to end: its status line, or the word that
    // the folder holds no quote files yet.
    void awaitFirstRun() {
        while (!contains("No errors found\n") && !contains("Errors in ") && errors_.empty()) {
            readSome();
        }
    }

    // Waits until `count` more lines equal to `line` (or, with `line` empty,
    // any lines) have been printed since the last call.
    void awaitLines(const std::string& line, size_t count) {
        size_t seen = 0;
        for (;;) {
            for (size_t end; (end = pending_.find('\n', consumed_)) != std::string::npos;) {
                const std::string got = pending_.substr(consumed_, end - consumed_);
                consumed_ = end + 1;
                if (line.empty() || got == line) {
                    ++seen;
                }
                if (seen == count) {
                    return;
                }
            }
            pending_.erase(0, consumed_);
            consumed_ = 0;
            readSome();
        }
    }

private:
    bool contains(const std::string& text) const {
        return pending_.find(text) != std::string::npos;
    }
    void readSome() {
        pollfd ready[] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(ready, 2, 60000) <= 0) {
            std::fprintf(stderr, "the watch printed nothing for a minute\n");
            std::exit(1);
        }
        char buffer[65536];
        if ((ready[0].revents & (POLLIN | POLLHUP)) != 0) {
            const ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got <= 0) {
                std::fprintf(stderr, "the watch ended: %s\n", errors_.c_str());
                std::exit(1);
            }
            pending_.append(buffer, size_t(got));
        }
        if ((ready[1].revents & POLLIN) != 0) {
            const ssize_t got = ::read(err_, buffer, sizeof buffer);
            if (got > 0) {
                errors_.append(buffer, size_t(got));
            }
        }
    }

    pid_t pid_;
    int out_;
    int err_;
    std::string pending_;
    size_t consumed_ = 0;
    std::string errors_;
};

// Copies `from` to `to` and closes it; returns the moment of the close.
Clock::time_point WriteFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) {
        Fail(to);
    }
    struct stat status;
    ::fstat(in, &status);
    for (off_t left = status.st_size; left > 0;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (copied <= 0) {
            Fail("copy " + to);
        }
        left -= copied;
    }
    ::close(in);
    if (::close(out) != 0) {
        Fail(to);
    }
    return Clock::now();
}

// Processor time, user and system, of the last one-shot run.
double lastOneShotProcessorMs = 0;

double OneShotMilliseconds(const std::string& converter, const std::string& folder) {
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, 1);
        ::execl(converter.c_str(), converter.c_str(), folder.c_str(), nullptr);
        ::_exit(127);
    }
    int status;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed\n", converter.c_str(), folder.c_str());
        std::exit(1);
    }
    auto ms = [](const timeval& time) {
        return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
    };
    lastOneShotProcessorMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return Milliseconds(Clock::now() - start);
}

// Processor time, user and system, that `pid` has taken so far, in ms.
double ProcessorMilliseconds(pid_t pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    unsigned long user = 0;
    unsigned long system = 0;
    if (stat == nullptr ||
        std::fscanf(stat, "%*d %*s %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                    &system) != 2) {
        std::fprintf(stderr, "cannot read the processor time of %d\n", int(pid));
    }
    if (stat != nullptr) {
        std::fclose(stat);
    }
    return double(user + system) * 1e3 / double(::sysconf(_SC_CLK_TCK));
}

// Resident memory of `pid` in KiB.
long ResidentKiB(pid_t pid) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    char line[256];
    long kib = -1;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kib;
}

void Reset(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: watch_bench CONVERTER WORKDIR BIG_QUOTE_FILE SMALL_FOLDER\n");
        return 2;
    }
    const std::string converter = argv[1];
    const std::string work = argv[2];
    const std::string big = argv[3];
    const std::string small = argv[4];
    const int rounds = std::getenv("ROUNDS") ? std::atoi(std::getenv("ROUNDS")) : 5;
    // PARTS picks some of "small big moved memory"; all by default.
    const std::string parts =
        std::getenv("PARTS") ? std::getenv("PARTS") : "small big moved memory";
    auto runs = [&parts](const char* part) { return parts.find(part) != std::string::npos; };

    if (runs("small")) {
        const std::string folder = work + "/latency-small";
        Reset(folder);
        const std::string sample = small + "/Q000001.aqh";
        Watcher watcher(converter, folder);
        watcher.awaitFirstRun();
        std::vector<double> times;
        for (int i = 0; i < 51; ++i) {
            const Clock::time_point closed = WriteFile(sample, folder + "/S.aqh");
            watcher.awaitLines("S.txt", 1);
            times.push_back(Milliseconds(Clock::now() - closed));
        }
        std::printf(
            "Small file, close to output in place: median %.2f ms, 90th percentile %.2f ms, "
            "most %.2f ms (51 files; target at most 20 ms)\n",
            Median(times), Percentile(times, 0.9), *std::max_element(times.begin(), times.end()));
    }

    if (runs("big")) {
        // In alternating pairs, so that a load that comes and goes on a
        // shared machine weighs on both alike.
        const std::string once = work + "/once-big";
        Reset(once);
        WriteFile(big, once + "/ABC.aqh");
        const std::string folder = work + "/latency-big";
        Reset(folder);
        Watcher watcher(converter, folder);
        watcher.awaitFirstRun();
        std::vector<double> oneShot;
        std::vector<double> times;
        std::vector<double> differences;
        for (int i = 0; i < rounds; ++i) {
            // From the close as well: a file just written may still be on
            // its way to the disk, which slows reading it.
            const Clock::time_point written = WriteFile(big, once + "/ABC.aqh");
            OneShotMilliseconds(converter, once);
            oneShot.push_back(Milliseconds(Clock::now() - written));
            const Clock::time_point closed = WriteFile(big, folder + "/ABC.aqh");
            watcher.awaitLines("ABC.txt", 1);
            times.push_back(Milliseconds(Clock::now() - closed));
            differences.push_back(times.back() - oneShot.back());
        }
        std::printf(
            "5,000,000-line file: close to output in place median %.1f ms (%.1f-%.1f), with a "
            "one-shot run started at the close %.1f ms (%.1f-%.1f); difference median %.1f ms "
            "(%.1f-%.1f) (%d pairs; target at "
            "most 20 ms)\n",
            Median(times), *std::min_element(times.begin(), times.end()),
            *std::max_element(times.begin(), times.end()), Median(oneShot),
            *std::min_element(oneShot.begin(), oneShot.end()),
            *std::max_element(oneShot.begin(), oneShot.end()), Median(differences),
            *std::min_element(differences.begin(), differences.end()),
            *std::max_element(differences.begin(), differences.end()), rounds);
        fs::remove_all(once);
        fs::remove_all(folder);
    }

    if (runs("moved")) {
        // A daily folder: the outputs of yesterday's files are there.
        const std::string folder = work + "/moved-in";
        const std::string staging = work + "/staging";
        Reset(folder);
        Reset(staging);
        std::vector<std::string> names;
        for (const auto& file : fs::directory_iterator(small)) {
            names.push_back(file.path().filename().string());
            fs::copy_file(file.path(), folder + "/" + names.back());
        }
        OneShotMilliseconds(converter, folder);  // the outputs of the day before
        auto moveAll = [&](const std::string& from, const std::string& to) {
            for (const std::string& name : names) {
                fs::rename(from + "/" + name, to + "/" + name);
            }
        };
        std::vector<double> oneShot;
        std::vector<double> times;
        std::vector<double> ratios;
        std::vector<double> oneShotProcessor;
        std::vector<double> watchProcessor;
        std::vector<double> moves;  // the renames alone, part of the watch's time
        for (int i = 0; i < rounds; ++i) {
            oneShot.push_back(OneShotMilliseconds(converter, folder));
            oneShotProcessor.push_back(lastOneShotProcessorMs);
            moveAll(folder, staging);
            // Started once the quote files have left, so that it sees none
            // of the one-shot run's writes: its first run finds no file.
            Watcher watcher(converter, folder);
            watcher.awaitFirstRun();
            const double processorBefore = ProcessorMilliseconds(watcher.pid());
            const Clock::time_point start = Clock::now();
            moveAll(staging, folder);
            moves.push_back(Milliseconds(Clock::now() - start));
            watcher.awaitLines({}, names.size());
            times.push_back(Milliseconds(Clock::now() - start));
            watchProcessor.push_back(ProcessorMilliseconds(watcher.pid()) - processorBefore);
            ratios.push_back(times.back() / oneShot.back());
        }
        std::printf(
            "%zu files moved in at once: all converted in median %.1f ms (%.1f-%.1f), one-shot "
            "run %.1f ms (%.1f-%.1f); ratio median %.2f (%.2f-%.2f) (%d pairs; target at most "
            "1.2)\n",
            names.size(), Median(times), *std::min_element(times.begin(), times.end()),
            *std::max_element(times.begin(), times.end()), Median(oneShot),
            *std::min_element(oneShot.begin(), oneShot.end()),
            *std::max_element(oneShot.begin(), oneShot.end()), Median(ratios),
            *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end()), rounds);
        std::printf(
            "  processor time: the watch %.0f ms, the one-shot run %.0f ms; the moves took %.0f "
            "ms of the watch's time (medians)\n",
            Median(watchProcessor), Median(oneShotProcessor), Median(moves));
        fs::remove_all(folder);
        fs::remove_all(staging);
    }

    if (runs("memory")) {
        // 100,000 closes over a hundred files, then 100,000 files that come
        // and go, each under a name of its own: memory should not grow with
        // either.
        const std::string folder = work + "/memory";
        Reset(folder);
        const std::string sample = small + "/Q000001.aqh";
        WriteFile(sample, folder + "/A.aqh");
        Watcher watcher(converter, folder);
        watcher.awaitFirstRun();
        const long before = ResidentKiB(watcher.pid());
        // The last name in the listing's order: converted after every file
        // whose events came before its own.
        auto settle = [&] {
            WriteFile(sample, folder + "/ZZZZZZZ.aqh");
            watcher.awaitLines("ZZZZZZZ.txt", 1);
        };
        std::vector<long> afterCloses;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 100000; ++i) {
                WriteFile(sample, folder + "/M" + std::to_string(i % 100) + ".aqh");
            }
            settle();
            afterCloses.push_back(ResidentKiB(watcher.pid()));
        }
        for (int i = 0; i < 100000; ++i) {
            const std::string name = folder + "/N" + std::to_string(i) + ".aqh";
            WriteFile(sample, name);
            fs::remove(name);
        }
        settle();
        const long afterNames = ResidentKiB(watcher.pid());
        std::printf(
            "Memory (VmRSS) of the watch: %ld KiB after the first run; after each 100,000 "
            "closes of 100 files %ld, %ld, %ld KiB; after 100,000 files written and removed "
            "%ld KiB\n",
            before, afterCloses[0], afterCloses[1], afterCloses[2], afterNames);
        fs::remove_all(folder);
    }
    return 0;
}
