// A memory rebuild of a repository whose one note is made to be slow (constructs repeated, nested
// or left open, see tests/cpp/memory/engine/hostile_notes.cpp), at growing sizes: processor time
// per byte of the note and its growth from one size to the next (flat for linear time), the minor
// page faults per KiB of the note, and beside them cmark-gfm parsing the same note (tables,
// strikethrough and task lists attached, footnotes on) where it finishes in time. The time and
// faults of a rebuild of the same repository with a one-line note are taken off first, and the
// rebuild of a repository of ordinary notes gives the reference time per byte; one of 16 large
// notes shows what a note takes when others came before it.
//
// Each measurement runs in a child process of its own, killed after the time budget: the first
// rebuild of the note there, after rebuilds with a one-line note, as a process that indexes the
// note once pays for it (every rebuild starts with the heap's free memory given back, so the
// memory a rebuild touches is counted alike at every size); the best of several such processes.
//
//   build/bench/bench_hostile_notes [--shapes NAME,NAME,...] [--sizes KIB,KIB,...]
//                                   [--budget SECONDS] [--repeats N] [--no-cmark] [--dir DIR]
//                                   [--write DIR]
//
// Defaults: every shape; 64, 256, 1024 and 4096 KiB (tables up to 1024); a budget of 60 s;
// the best of 3 processes; DIR /dev/shm when it exists (no disk flush in the figures), else /tmp.
// On a shared machine, run it on one processor (`taskset -c 2 ...`). `--write DIR` measures
// nothing: it writes the repository of each shape and size as DIR/SHAPE-KIB, for a profiler.

extern "C" {
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
}

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "memory/corpus/memory_generator.hpp"
#include "memory/engine/hostile_notes.hpp"
#include "memory/engine/publication/rebuild_memory_index.hpp"
#include "support/available_cores.hpp"

namespace {

namespace fs = std::filesystem;
namespace testing = tovra::memory::testing;

struct Settings {
    std::vector<std::string> shapes;  // empty: all
    std::vector<std::size_t> sizes = {64, 256, 1024, 4096};
    unsigned budget = 60;
    int repeats = 3;
    bool cmark = true;
    std::optional<fs::path> write;
    fs::path dir = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
};

double processor_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long minor_faults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A repository holding the files, below `root`.
void write_repository(const fs::path& root, const std::vector<testing::GeneratedFile>& files) {
    fs::remove_all(root);
    for (const testing::GeneratedFile& file : files) {
        write_file(root / file.path, file.content);
    }
}

struct Cost {
    double seconds = 0;  // processor time
    double faults = 0;   // minor page faults
};

// Rebuilds the index of `root` `repeats` times: the best time and the fewest faults. Each
// rebuild starts with the C heap's free memory given back to the system, so that what a rebuild
// takes anew does not depend on what the one before happened to free: a note's buffers below
// the heap's mapping threshold would otherwise reuse pages an earlier rebuild freed, and larger
// ones not, which made small notes look cheaper per byte than large ones.
Cost rebuild(const fs::path& root, int repeats) {
    const std::string database = (root / "index.db").string();
    Cost best;
    for (int i = 0; i < repeats; ++i) {
        ::malloc_trim(0);
        const long faults = minor_faults();
        const double start = processor_seconds();
        auto built =
            tovra::memory::engine::publication::rebuild_memory_index(root.string(), database);
        const Cost cost{processor_seconds() - start, static_cast<double>(minor_faults() - faults)};
        if (!built) {
            std::fprintf(stderr, "rebuild failed: %s\n", built.error().message().c_str());
            std::exit(3);
        }
        best = i == 0
                   ? cost
                   : Cost{std::min(best.seconds, cost.seconds), std::min(best.faults, cost.faults)};
    }
    return best;
}

// The first rebuild of the repository of `files` in a process that has just rebuilt the same
// repository with a one-line note (which also made the process's threads and caches), beyond
// the best of those: what a process that indexes the note once pays for it.
Cost first_rebuild_beyond_tiny(const fs::path& root,
                               const std::vector<testing::GeneratedFile>& files) {
    write_repository(root, {{testing::kHostileNotePath, "# Hostile note\n\nx\n"}});
    rebuild(root, 2);
    const Cost tiny = rebuild(root, 3);
    write_repository(root, files);
    const Cost cost = rebuild(root, 1);
    fs::remove_all(root);
    return {std::max(0.0, cost.seconds - tiny.seconds), std::max(0.0, cost.faults - tiny.faults)};
}

double cmark_seconds(const std::string& text, int repeats) {
    double best = 0;
    for (int i = 0; i < repeats; ++i) {
        const double start = processor_seconds();
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
        for (const char* name : {"table", "strikethrough", "tasklist"}) {
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        }
        cmark_parser_feed(parser, text.data(), text.size());
        cmark_node* root = cmark_parser_finish(parser);
        cmark_iter* iter = cmark_iter_new(root);
        while (cmark_iter_next(iter) != CMARK_EVENT_DONE) {
        }
        cmark_iter_free(iter);
        cmark_node_free(root);
        cmark_parser_free(parser);
        const double seconds = processor_seconds() - start;
        best = i == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// Runs `measure` in a child process killed after `budget` seconds; nothing when it was killed
// or failed.
template <class Measure>
std::optional<Cost> in_child(unsigned budget, Measure measure) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (child == 0) {
        ::close(pipe_ends[0]);
        ::alarm(budget);
        const Cost cost = measure();
        const bool written = ::write(pipe_ends[1], &cost, sizeof cost) == sizeof cost;
        ::_exit(written ? 0 : 4);
    }
    ::close(pipe_ends[1]);
    Cost cost;
    const bool read = ::read(pipe_ends[0], &cost, sizeof cost) == sizeof cost;
    ::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return cost;
}

// The best of `repeats` measurements, each in a child process of its own; nothing when one was
// killed or failed.
template <class Measure>
std::optional<Cost> best_of(int repeats, unsigned budget, Measure measure) {
    std::optional<Cost> best;
    for (int i = 0; i < repeats; ++i) {
        const std::optional<Cost> cost = in_child(budget, measure);
        if (!cost) {
            return std::nullopt;
        }
        best = best ? Cost{std::min(best->seconds, cost->seconds),
                           std::min(best->faults, cost->faults)}
                    : *cost;
    }
    return best;
}

struct Point {
    std::size_t bytes = 0;
    std::optional<Cost> ours;
    std::optional<Cost> cmark;
};

double per_byte(const Cost& cost, std::size_t bytes) {
    return cost.seconds * 1e9 / static_cast<double>(bytes);
}

// The largest growth of the time per byte from one size to the next, of the sizes measured.
std::optional<double> growth(const std::vector<Point>& points, bool ours) {
    std::optional<double> worst;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& before = ours ? points[i - 1].ours : points[i - 1].cmark;
        const auto& after = ours ? points[i].ours : points[i].cmark;
        if (before && after && before->seconds > 0) {
            const double ratio =
                per_byte(*after, points[i].bytes) / per_byte(*before, points[i - 1].bytes);
            worst = std::max(worst.value_or(0.0), ratio);
        }
    }
    return worst;
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> parts;
    std::stringstream stream(list);
    for (std::string part; std::getline(stream, part, ',');) {
        parts.push_back(part);
    }
    return parts;
}

Settings parse_arguments(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--shapes" && has_value) {
            settings.shapes = split(argv[++i]);
        } else if (argument == "--sizes" && has_value) {
            settings.sizes.clear();
            for (const std::string& size : split(argv[++i])) {
                settings.sizes.push_back(std::stoul(size));
            }
        } else if (argument == "--budget" && has_value) {
            settings.budget = static_cast<unsigned>(std::stoul(argv[++i]));
        } else if (argument == "--repeats" && has_value) {
            settings.repeats = std::max(1, std::stoi(argv[++i]));
        } else if (argument == "--dir" && has_value) {
            settings.dir = argv[++i];
        } else if (argument == "--write" && has_value) {
            settings.write = argv[++i];
        } else if (argument == "--no-cmark") {
            settings.cmark = false;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--shapes A,B] [--sizes KIB,KIB] [--budget SECONDS] "
                         "[--repeats N] [--no-cmark] [--dir DIR] [--write DIR]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return settings;
}

void print_cells(const std::vector<Point>& points, std::size_t columns, bool ours) {
    for (std::size_t i = 0; i < columns; ++i) {
        const auto& cost =
            i < points.size() ? (ours ? points[i].ours : points[i].cmark) : std::optional<Cost>();
        if (cost) {
            std::printf(" %7.1f", per_byte(*cost, points[i].bytes));
        } else {
            std::printf(" %7s", i < points.size() ? "-" : "");
        }
    }
    if (const auto worst = growth(points, ours)) {
        std::printf("  x%-5.2f", *worst);
    } else {
        std::printf("  %-6s", "");
    }
}

bool selected(const Settings& settings, const testing::HostileShape& shape) {
    return settings.shapes.empty() || std::find(settings.shapes.begin(), settings.shapes.end(),
                                                shape.name) != settings.shapes.end();
}

void write_repositories(const Settings& settings) {
    for (const testing::HostileShape& shape : testing::hostile_shapes()) {
        for (const std::size_t kib : settings.sizes) {
            if (selected(settings, shape)) {
                write_repository(*settings.write / (shape.name + ("-" + std::to_string(kib))),
                                 {{testing::kHostileNotePath, shape.make(kib * 1024)}});
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parse_arguments(argc, argv);
    if (settings.write) {
        write_repositories(settings);
        return 0;
    }
    cmark_gfm_core_extensions_ensure_registered();
    const fs::path root = settings.dir / ("hostile-notes-" + std::to_string(::getpid()));
    std::printf("cores available: %s; repositories in %s\n",
                tovra::bench::available_cores_text().c_str(), settings.dir.c_str());

    // The reference: a repository of ordinary notes (tasks with dependencies, notes, decisions).
    testing::MemoryShape ordinary_shape{300, 300, 100, 10, 3};
    const auto ordinary = testing::generate_memory(ordinary_shape, 7);
    std::size_t ordinary_bytes = 0;
    for (const auto& file : ordinary) {
        ordinary_bytes += file.content.size();
    }
    const auto reference = best_of(settings.repeats, settings.budget,
                                   [&] { return first_rebuild_beyond_tiny(root, ordinary); });
    if (!reference) {
        std::fprintf(stderr, "the rebuild of ordinary notes failed\n");
        return 1;
    }
    const double ordinary_per_byte = per_byte(*reference, ordinary_bytes);
    std::printf(
        "ordinary notes: %zu notes, %.1f KiB: %.1f ns/byte, %.2f minor faults/KiB "
        "(processor time and faults of a first rebuild beyond one with a one-line note)\n\n",
        ordinary.size(), static_cast<double>(ordinary_bytes) / 1024, ordinary_per_byte,
        reference->faults * 1024 / static_cast<double>(ordinary_bytes));

    // Large notes one after another: the later ones may reuse what the earlier ones took.
    std::vector<testing::GeneratedFile> large;
    const testing::HostileShape& sections = testing::hostile_shapes().front();
    for (int i = 0; i < 16; ++i) {
        char path[96];
        std::snprintf(path, sizeof path,
                      ".ai/knowledge/repo/notes/20240101T000000_0000%02dZ__NOTE-large-%d.md", i, i);
        large.push_back({path, sections.make(256 * 1024)});
    }
    const auto large_cost = best_of(settings.repeats, settings.budget,
                                    [&] { return first_rebuild_beyond_tiny(root, large); });
    if (large_cost) {
        std::printf("16 notes of 256 KiB (%s): %.1f ns/byte, %.2f minor faults/KiB\n\n",
                    sections.name, per_byte(*large_cost, 16 * 256 * 1024),
                    large_cost->faults / (16 * 256));
    }

    const std::size_t columns = settings.sizes.size();
    std::printf("%-30s %-*s %-7s %-7s %-15s", "", static_cast<int>(columns * 8 + 9),
                " tovra memory_rebuild ns/byte, growth", "/ordin", "", "faults/KiB");
    if (settings.cmark) {
        std::printf(" cmark-gfm parse ns/byte, growth");
    }
    std::printf("\n%-30s", "shape");
    for (const std::size_t size : settings.sizes) {
        std::printf(" %6zuK", size);
    }
    std::printf("  %-6s %7s  %7s %7s", "x4 max", "largest", "first", "last");
    if (settings.cmark) {
        for (const std::size_t size : settings.sizes) {
            std::printf(" %6zuK", size);
        }
        std::printf("  x4 max");
    }
    std::printf("\n");

    for (const testing::HostileShape& shape : testing::hostile_shapes()) {
        if (!selected(settings, shape)) {
            continue;
        }
        std::vector<Point> points;
        bool ours_stopped = false;
        bool cmark_stopped = !settings.cmark;
        for (const std::size_t kib : settings.sizes) {
            if (shape.table && kib > 1024) {
                break;
            }
            const std::string text = shape.make(kib * 1024);
            Point point;
            point.bytes = text.size();
            if (!ours_stopped) {
                point.ours = best_of(settings.repeats, settings.budget, [&] {
                    return first_rebuild_beyond_tiny(root, {{testing::kHostileNotePath, text}});
                });
                ours_stopped = !point.ours;
                if (ours_stopped) {
                    fs::remove_all(root);
                }
            }
            if (!cmark_stopped) {
                point.cmark = best_of(settings.repeats, settings.budget, [&] {
                    cmark_seconds("# Hostile note\n\nx\n", 2);
                    const long faults = minor_faults();
                    const double seconds = cmark_seconds(text, 1);
                    return Cost{seconds, static_cast<double>(minor_faults() - faults)};
                });
                cmark_stopped = !point.cmark;
            }
            points.push_back(point);
        }
        std::printf("%-30s", shape.name);
        print_cells(points, columns, true);
        double largest = 0;
        for (const Point& point : points) {
            if (point.ours) {
                largest = std::max(largest, per_byte(*point.ours, point.bytes));
            }
        }
        std::printf(" %7.2f ", largest / ordinary_per_byte);
        const auto faults = [&](const Point& point) {
            return point.ours ? point.ours->faults * 1024 / static_cast<double>(point.bytes) : -1;
        };
        std::printf(" %7.2f %7.2f", faults(points.front()), faults(points.back()));
        if (settings.cmark) {
            print_cells(points, columns, false);
        }
        std::printf("\n");
    }
    std::printf("\n- : over the budget of %u s (that size and the larger ones not run)\n",
                settings.budget);
    fs::remove_all(root);
    return 0;
}
