// Reading and writing a large FCPXML document with the document model, against a bare
// libxml2 parse and serialisation of the same text, measured side by side.
// BM_ReadWriteAgainstLibxml2/10 and /100 (documents of 10 and 100 MB) alternate the two and
// print the ratio of their median times and each one's peak memory as a multiple of the
// document, beside the goals (time_goal, memory_goal). Peak memory of a whole conversion is
// measured with the tool on the same document:
//     bench_fcpxml_roundtrip --write-document big.fcpxml
//     /usr/bin/time -v zephrane-convert big.fcpxml out.fcpxml --version 1.14
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "bench_memory.h"
#include "bench_size.h"
#include "zephrane/document/fcpxml.h"

namespace {

using namespace zephrane;

// About `megabytes` MB (at most 10): formats, assets with a representation and a bookmark
// each, multicam media, and a library of events with collections and projects. Every id starts
// with `prefix`.
std::string documentPart(const std::string& prefix, int megabytes = 10) {
    std::vector<ResourceItem> resources;
    for (int i = 0; i < 40; ++i) {
        resources.emplace_back(Format(prefix + "f" + std::to_string(i), std::nullopt,
                                      Time(1001, 24000 + i), FieldOrder::progressive, 3840, 2160,
                                      1, 1, VideoColorSpace::rec709(), std::nullopt, std::nullopt,
                                      std::nullopt));
    }
    for (int i = 0; i < korvel::bench::sized(2000 * megabytes, 200); ++i) {
        std::string name = "A" + std::to_string(i / 100) + "_C" + std::to_string(i % 100);
        resources.emplace_back(Asset(
            prefix + "a" + std::to_string(i), name, "UID" + std::to_string(i * 7919),
            Time(3600 * 24000 + i, 24000), Time(240240 + i, 24000), true,
            IDREF<Format>(prefix + "f" + std::to_string(i % 40)), true, 1, 1, 2, Hertz{48000},
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            {MediaRep(MediaRep::Kind::original, std::nullopt,
                      "file:///Volumes/Shoot/Day%201/" + name + ".mov", std::nullopt,
                      Bookmark{"L1ZvbHVtZXMvU2hvb3QvRGF5IDEvQTAwMV9DMDAyLm1vdg=="})}));
    }
    for (int i = 0; i < 500; ++i) {
        resources.emplace_back(Media(prefix + "m" + std::to_string(i), "Scene " + std::to_string(i),
                                     std::nullopt, std::nullopt, std::nullopt,
                                     MediaItem(Multicam(prefix + "f0", Time(100, 1), Time(3600, 1),
                                                        TcFormat::ndf, std::nullopt))));
    }
    std::vector<LibraryItem> events;
    for (int e = 0; e < korvel::bench::sized(20 * megabytes, 4); ++e) {
        std::vector<EventItem> items;
        for (int p = 0; p < 20; ++p) {
            items.emplace_back(KeywordCollection("Scene " + std::to_string(p)));
            items.emplace_back(Project("Cut " + std::to_string(p), std::nullopt, std::nullopt,
                                       std::nullopt, Time(600, 1), prefix + "f1", Time(3600, 1),
                                       TcFormat::ndf, {}));
        }
        events.emplace_back(
            Event("Day " + std::to_string(e), "event-" + std::to_string(e), std::move(items)));
    }
    FCPXML document(FCPXMLVersion::v1_14, std::nullopt, Resources(std::move(resources)),
                    {FCPXMLItem(Library("file:///Users/editor/Movies/Sync.fcpbundle/",
                                        std::nullopt, std::move(events)))});
    return document.toXMLString();
}

// The text between the end of the first `open` and the start of the last `close`.
std::string_view between(std::string_view text, std::string_view open, std::string_view close) {
    const std::size_t start = text.find(open) + open.size();
    return text.substr(start, text.rfind(close) - start);
}

// About `megabytes` MB: below 10 MB one part of that size, otherwise (a multiple of 10) parts
// of 10 MB with ids of their own, their resources in one list and their events in one library.
const std::string& generatedDocument(int megabytes = 10) {
    static std::map<int, std::string> documents;
    std::string& text = documents[megabytes];
    if (!text.empty()) return text;
    if (megabytes < 10) return text = documentPart("", megabytes);
    const std::string first = documentPart("");
    if (megabytes == 10) return text = first;
    std::string resources(between(first, "<resources>", "    </resources>"));
    std::string events(between(first, "</resources>", "    </library>"));
    const std::size_t libraryStart = events.find("<event");
    std::string library = events.substr(0, libraryStart);
    events.erase(0, libraryStart);
    for (int part = 1; part < megabytes / 10; ++part) {
        const std::string more = documentPart("p" + std::to_string(part) + "_");
        resources += between(more, "<resources>", "    </resources>");
        const std::string_view moreEvents = between(more, "</resources>", "    </library>");
        events += moreEvents.substr(moreEvents.find("<event"));
    }
    text = first.substr(0, first.find("<resources>")) + "<resources>" + resources +
           "    </resources>" + library + events + "    </library>\n</fcpxml>\n";
    return text;
}

void BM_ModelReadWrite(benchmark::State& state) {
    const std::string& text = generatedDocument();
    for (auto _ : state) {
        FCPXML document = FCPXML::fromXMLString(text);
        std::string written = document.toXMLString();
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_ModelRead(benchmark::State& state) {
    const std::string& text = generatedDocument();
    for (auto _ : state) {
        FCPXML document = FCPXML::fromXMLString(text);
        benchmark::DoNotOptimize(&document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ModelWrite(benchmark::State& state) {
    FCPXML document = FCPXML::fromXMLString(generatedDocument());
    for (auto _ : state) {
        std::string written = document.toXMLString();
        benchmark::DoNotOptimize(written.data());
    }
}

// The XML tree alone (parsing into it and rendering it), without the model.
void BM_TreeParseRender(benchmark::State& state) {
    const std::string& text = generatedDocument();
    for (auto _ : state) {
        XMLNodePtr document = parseXMLDocument(text);
        std::string written = documentXMLString(*document);
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The baseline: libxml2 parses the same text into its tree and serialises it, indented.
void BM_Libxml2ParseSerialise(benchmark::State& state) {
    const std::string& text = generatedDocument();
    for (auto _ : state) {
        xmlDocPtr document =
            xmlReadMemory(text.data(), static_cast<int>(text.size()), "roundtrip.fcpxml", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        xmlChar* buffer = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(document, &buffer, &size, "UTF-8", 1);
        benchmark::DoNotOptimize(buffer);
        xmlFree(buffer);
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A document whose root holds 40,000 comments before its first child, and as many inside
// the resources: a run of comments is passed over in linear time.
void BM_LeadingComments(benchmark::State& state) {
    static const std::string text = [] {
        std::string comments;
        for (int i = 0; i < 40000; ++i) comments += "<!-- exported by another tool -->\n";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n"
               "<fcpxml version=\"1.11\">\n" +
               comments + "<resources>\n" + comments +
               "<format id=\"r1\" frameDuration=\"1/25s\"/>\n</resources>\n</fcpxml>\n";
    }();
    for (auto _ : state) {
        FCPXML document = FCPXML::fromXMLString(text);
        benchmark::DoNotOptimize(&document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Looking up every id of 4,000 resources through the document (constant time each).
void BM_ResourceLookups(benchmark::State& state) {
    std::vector<ResourceItem> items;
    for (int i = 0; i < 4000; ++i) {
        Format format;
        format.id = ID("r" + std::to_string(i));
        items.emplace_back(format);
    }
    const FCPXML document(FCPXMLVersion::v1_11, std::nullopt, Resources(std::move(items)));
    for (auto _ : state) {
        for (int i = 0; i < 4000; ++i)
            benchmark::DoNotOptimize(document.value(ID("r" + std::to_string(i))));
    }
}

// The goals of the document model against bare libxml2 on the same text: time at most this
// many times libxml2's, and memory at most this many times the document.
constexpr double kTimeGoal = 1.25;
constexpr double kMemoryGoal = 4.0;

std::string libxml2ReadWrite(const std::string& text) {
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()),
                                       "roundtrip.fcpxml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    xmlChar* buffer = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(document, &buffer, &size, "UTF-8", 1);
    std::string written(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
    xmlFree(buffer);
    xmlFreeDoc(document);
    return written;
}

std::string modelReadWrite(const std::string& text) {
    return FCPXML::fromXMLString(text).toXMLString();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

constexpr std::string_view kPeakOption = "--read-write-peak";

// The document of `megabytes` MB in a file of its own, written once for the runs that measure
// memory (removed as the program ends).
const std::string& documentFile(int megabytes) {
    struct Files {
        std::map<int, std::string> paths;
        ~Files() {
            for (const auto& [size, path] : paths) std::remove(path.c_str());
        }
    };
    static Files files;
    std::string& path = files.paths[megabytes];
    if (!path.empty()) return path;
    std::string pattern = "/tmp/bench_fcpxml_roundtrip_XXXXXX";
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) return path;
    ::close(descriptor);
    std::ofstream(pattern, std::ios::binary) << generatedDocument(megabytes);
    return path = pattern;
}

// The peak resident memory of one read and write of the document of `megabytes` MB in a
// process of its own (this program started again with --read-write-peak), as a multiple of the
// document's size; -1 when that run failed. `libxml2` measures the bare libxml2 round trip.
// That process reads the document from a file: had it made the document with the model
// itself, the round trip would reuse the memory the making left in the model's pools.
double readWritePeak(int megabytes, bool libxml2) {
    const std::string& path = documentFile(megabytes);
    if (path.empty()) return -1;
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe " +
                                std::string(kPeakOption) + " " + path +
                                (libxml2 ? " libxml2" : " model");
    std::FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) return -1;
    double multiple = -1;
    const bool read = std::fscanf(child, "%lf", &multiple) == 1;
    if (::pclose(child) != 0 || !read) return -1;
    return multiple;
}

// Reading and writing the document with the model against libxml2 parsing and saving it, the
// two alternating (so that a busy machine slows both alike); the ratio of their medians and the
// peak memory of each as a multiple of the document, each beside its goal.
void BM_ReadWriteAgainstLibxml2(benchmark::State& state) {
    const std::string& text = generatedDocument(static_cast<int>(state.range(0)));
    std::vector<double> modelMs, libxml2Ms;
    const auto timed = [](auto&& work, std::vector<double>& into) {
        const auto start = std::chrono::steady_clock::now();
        std::string written = work();
        into.push_back(std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now() - start)
                           .count());
        benchmark::DoNotOptimize(written.data());
    };
    for (auto _ : state) {
        timed([&] { return modelReadWrite(text); }, modelMs);
        timed([&] { return libxml2ReadWrite(text); }, libxml2Ms);
    }
    const double model = median(modelMs), bare = median(libxml2Ms);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["model_ms"] = model;
    state.counters["libxml2_ms"] = bare;
    state.counters["time_vs_libxml2"] = model / bare;
    state.counters["time_goal"] = kTimeGoal;
    state.counters["memory_x_document"] = readWritePeak(static_cast<int>(state.range(0)), false);
    state.counters["libxml2_memory_x_document"] =
        readWritePeak(static_cast<int>(state.range(0)), true);
    state.counters["memory_goal"] = kMemoryGoal;
}

BENCHMARK(BM_ReadWriteAgainstLibxml2)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LeadingComments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceLookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeParseRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ParseSerialise)->Unit(benchmark::kMillisecond);

}  // namespace

// --write-document PATH [MB] writes the generated document (of 10 MB, or about MB: below 10
// any whole number, above it a multiple of 10) and runs nothing else.
int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--write-document") == 0) {
        const int megabytes = argc == 4 ? std::atoi(argv[3]) : 10;
        if (megabytes < 1 || (megabytes > 10 && megabytes % 10 != 0)) return 1;
        std::ofstream(argv[2], std::ios::binary) << generatedDocument(megabytes);
        return 0;
    }
    // --read-write-peak PATH model|libxml2: one round trip of the document in the file;
    // prints its peak memory over what the process held before it (the text read), as a
    // multiple of the document's size.
    if (argc == 4 && argv[1] == kPeakOption) {
        std::ifstream file(argv[2], std::ios::binary | std::ios::ate);
        std::string text(static_cast<std::size_t>(file.tellg()), '\0');
        file.seekg(0);
        if (text.empty() || !file.read(text.data(), static_cast<std::streamsize>(text.size())))
            return 1;
        const bool libxml2 = std::strcmp(argv[3], "libxml2") == 0;
        const std::int64_t before = korvel::bench::residentBytes();
        korvel::bench::resetPeakResident();
        const std::string written = libxml2 ? libxml2ReadWrite(text) : modelReadWrite(text);
        benchmark::DoNotOptimize(written.data());
        std::printf("%.3f\n", static_cast<double>(korvel::bench::peakResidentBytes() - before) /
                                  static_cast<double>(text.size()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
