// Reading and writing a large FCPXML document with the document model, against a bare
// libxml2 parse and serialisation of the same text, measured side by side. The document is
// real editing content repeated to size: the clip-bearing content of documents the editing
// application exported, of our own export and of a scene's cut, each copy with ids of its own
// (generatedDocument); BM_DocumentValidAgainstDTD checks a small one against the format's DTD.
// BM_ReadWriteAgainstLibxml2/10 and /100 (documents of 10 and 100 MB) alternate the two and
// print the ratio of their median times and each one's peak memory as a multiple of the
// document and in MB (the maximum resident set of a process of its own), beside the goals
// (time_goal, memory_goal). Peak memory of a whole conversion is measured with the tool on the
// same document:
//     bench_fcpxml_roundtrip --write-document big.fcpxml
//     /usr/bin/time -v zephrane-convert big.fcpxml out.fcpxml --version 1.14
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_memory.h"
#include "bench_shooting_day.h"
#include "bench_size.h"
#include "core/platform/user_defaults.h"
#include "zephrane/document/fcpxml.h"

namespace {

using namespace zephrane;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return file ? text.str() : std::string();
}

// A shooting day of 16 matched groups as our export writes it, with multicam clips.
std::string exportedShootingDay() {
    const std::vector<korvel::SyncGroup> groups = korvel::bench::shootingDay(16);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("korvel-bench-roundtrip-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string text;
    {
        korvel::UserDefaults defaults(folder / "defaults.json");
        korvel::ExportSettings::DefaultsInput input;
        input.eventName = "Day 1";
        input.sourceVideo = groups.front().video;
        input.generateMulticam = true;
        input.groups = groups;
        const korvel::ExportSettings settings =
            korvel::ExportSettings::fromUserDefaults(defaults, input);
        text = korvel::FCPXMLExporter::exportDocument(groups, {}, settings, defaults).fcpxmlString;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return text;
}

// The documents whose editing content the benchmark's document repeats, each read by the model
// and written for 1.14: the documents the editing application exported (the shared test data:
// compound, ref- and asset-clips, gaps, transitions, filters with their params, markers,
// keywords, metadata, smart collections), a shooting day as our export writes it (synchronized
// and multicam clips, audio roles, volume adjustments) and a scene's cut (scene_edit.fcpxml
// beside this file: titles with text styles, keyframed transform, crop, blend and volume,
// video and audio filters with keyframed params, multicam sources, markers, ratings).
const std::vector<std::string>& editingSources() {
    static const std::vector<std::string> sources = [] {
        std::vector<std::string> texts;
        const std::filesystem::path samples =
            std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-samples";
        for (const char* name : {"fcpx_clips.fcpxml", "fcpx_event.fcpxml", "fcpx_library.fcpxml",
                                 "fcpx_project.fcpxml"}) {
            std::string text = fileText(samples / name);
            if (text.empty())
                std::fprintf(stderr,
                             "bench_fcpxml_roundtrip: no %s: the document has less of "
                             "the editing application's content\n",
                             (samples / name).c_str());
            else
                texts.push_back(std::move(text));
        }
        texts.push_back(exportedShootingDay());
        texts.push_back(fileText(KORVEL_BENCH_SCENE_EDIT));
        if (texts.back().empty())
            std::fprintf(stderr, "bench_fcpxml_roundtrip: cannot read %s\n",
                         KORVEL_BENCH_SCENE_EDIT);
        std::erase_if(texts, [](const std::string& text) { return text.empty(); });
        for (std::string& text : texts)
            text = FCPXML::fromXMLString(text).toXMLString(FCPXMLVersion::v1_14);
        return texts;
    }();
    return sources;
}

bool named(const xmlChar* name, const char* expected) {
    return std::strcmp(reinterpret_cast<const char*>(name), expected) == 0;
}

// Gives every id of the elements from `node` on (and of all below them) the prefix, and every
// reference to one with it; so do the uids of assets, media, events and projects (an effect's
// uid names the effect and stays). Events get the copy's number after their name.
void freshIds(xmlNodePtr node, const std::string& prefix, const std::string& copy) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const bool ownUid = named(node->name, "asset") || named(node->name, "media") ||
                            named(node->name, "event") || named(node->name, "project");
        for (xmlAttrPtr attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            const xmlChar* name = attribute->name;
            const bool reference = named(name, "id") || named(name, "ref") ||
                                   named(name, "format") || named(name, "projectRef") ||
                                   named(name, "tracking") || named(name, "dataLocator") ||
                                   (ownUid && named(name, "uid"));
            const bool eventName = named(node->name, "event") && named(name, "name");
            if (!reference && !eventName) continue;
            xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
            const std::string old = value != nullptr ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            const std::string fresh = reference ? prefix + old : old + " " + copy;
            xmlSetProp(node, name, reinterpret_cast<const xmlChar*>(fresh.c_str()));
        }
        freshIds(node->children, prefix, copy);
    }
}

// Appends one copy of a source's editing content, its ids with `prefix`: the items of its
// resources to `resources`, and its events (and smart collections) to `library`; clips and
// projects outside an event go into an event of their own.
void appendCopy(const std::string& source, const std::string& prefix, const std::string& copy,
                std::string& resources, std::string& library) {
    xmlDocPtr document =
        xmlReadMemory(source.data(), static_cast<int>(source.size()), "source.fcpxml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (document == nullptr) return;
    xmlNodePtr root = xmlDocGetRootElement(document);
    xmlNodePtr loose = nullptr;
    for (xmlNodePtr node = root->children, next = nullptr; node != nullptr; node = next) {
        next = node->next;
        if (node->type != XML_ELEMENT_NODE || named(node->name, "resources") ||
            named(node->name, "library") || named(node->name, "event") ||
            named(node->name, "import-options"))
            continue;
        if (loose == nullptr)
            loose = xmlNewDocNode(document, nullptr, reinterpret_cast<const xmlChar*>("event"),
                                  nullptr);
        xmlUnlinkNode(node);
        xmlAddChild(loose, node);
    }
    if (loose != nullptr) {
        xmlNewProp(loose, reinterpret_cast<const xmlChar*>("name"),
                   reinterpret_cast<const xmlChar*>("Clips"));
        xmlAddChild(root, loose);
    }
    freshIds(root->children, prefix, copy);
    xmlBufferPtr buffer = xmlBufferCreate();
    const auto dump = [&](xmlNodePtr node, std::string& into) {
        if (node->type != XML_ELEMENT_NODE) return;
        xmlBufferEmpty(buffer);
        xmlNodeDump(buffer, document, node, 2, 1);
        into += "        ";
        into.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                    static_cast<std::size_t>(xmlBufferLength(buffer)));
        into += '\n';
    };
    // Indented by four spaces a level, as the editing application and our writer do.
    const char* const indent = xmlTreeIndentString;
    xmlTreeIndentString = "    ";
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
        if (named(node->name, "resources") || named(node->name, "library")) {
            for (xmlNodePtr item = node->children; item != nullptr; item = item->next)
                dump(item, named(node->name, "resources") ? resources : library);
        } else if (named(node->name, "event")) {
            dump(node, library);
        }
    }
    xmlTreeIndentString = indent;
    xmlBufferFree(buffer);
    xmlFreeDoc(document);
}

// About `megabytes` MB of FCPXML 1.14 (a fiftieth of it, at least one copy, in a smoke run): the
// editing content of editingSources() again and again, each copy with ids of its own, the
// resources of all in one list and their events in one library.
const std::string& generatedDocument(int megabytes = 10) {
    static std::map<int, std::string> documents;
    std::string& text = documents[megabytes];
    if (!text.empty()) return text;
    const std::size_t target = korvel::bench::sized<std::size_t>(
        static_cast<std::size_t>(megabytes) * 1000000, static_cast<std::size_t>(megabytes) * 20000);
    std::string resources, library;
    for (int copy = 0; copy == 0 || resources.size() + library.size() < target; ++copy) {
        const std::vector<std::string>& sources = editingSources();
        for (std::size_t source = 0; source < sources.size(); ++source)
            appendCopy(sources[source],
                       "c" + std::to_string(copy) + "s" + std::to_string(source) + "_",
                       "#" + std::to_string(copy + 1), resources, library);
    }
    text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n"
        "<fcpxml version=\"1.14\">\n    <resources>\n" +
        resources +
        "    </resources>\n"
        "    <library location=\"file:///Users/editor/Movies/Feature.fcpbundle/\">\n" +
        library + "    </library>\n</fcpxml>\n";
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

// The benchmark's document is a valid FCPXML 1.14 document: one of about 1 MB (in a smoke run
// the smallest) is checked against the format's DTD, as `xmllint --dtdvalid` does; libxml2
// prints what it finds wrong.
void BM_DocumentValidAgainstDTD(benchmark::State& state) {
    const std::filesystem::path dtdPath =
        std::filesystem::path(KORVEL_SHARED_TESTDATA) / "fcpxml-dtd" / "FCPXMLv1_14.dtd";
    xmlDtdPtr dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(dtdPath.c_str()));
    if (dtd == nullptr) {
        state.SkipWithError(("cannot read the DTD " + dtdPath.string()).c_str());
        return;
    }
    const std::string& text = generatedDocument(1);
    bool valid = true;
    for (auto _ : state) {
        xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()),
                                           "generated.fcpxml", nullptr, XML_PARSE_NONET);
        xmlValidCtxtPtr context = xmlNewValidCtxt();
        valid = document != nullptr && context != nullptr &&
                xmlValidateDtd(context, document, dtd) == 1;
        xmlFreeValidCtxt(context);
        xmlFreeDoc(document);
        if (!valid) break;
    }
    xmlFreeDtd(dtd);
    if (!valid) {
        state.SkipWithError("the generated document does not follow FCPXMLv1_14.dtd");
        return;
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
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

struct Peak {
    double overText = -1;    // the peak over the text held before, as a multiple of the document
    double residentMB = -1;  // the process's maximum resident set, in MB
};

// The peak resident memory of one read and write of the document of `megabytes` MB in a
// process of its own (this program started again with --read-write-peak): its growth over
// what the process held before (the text read), as a multiple of the document's size, and the
// process's whole maximum resident set, the text and the program included. The process reports
// both from its own high-water mark: the kernel's count for an ended child (ru_maxrss) starts
// from the resident set of the process that started it, which here holds the document
// already. Negative figures when that run failed. `libxml2` measures the bare libxml2 round
// trip. That process reads the document from a file: had it made the document with the model
// itself, the round trip would reuse the memory the making left in the model's pools.
Peak readWritePeak(int megabytes, bool libxml2) {
    const std::string& path = documentFile(megabytes);
    if (path.empty()) return {};
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe " +
                                std::string(kPeakOption) + " " + path +
                                (libxml2 ? " libxml2" : " model");
    std::FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) return {};
    Peak peak;
    double peakBytes = -1;
    const bool read = std::fscanf(child, "%lf %lf", &peak.overText, &peakBytes) == 2;
    if (::pclose(child) != 0 || !read) return {};
    peak.residentMB = peakBytes / 1e6;
    return peak;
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
    const Peak ours = readWritePeak(static_cast<int>(state.range(0)), false);
    const Peak theirs = readWritePeak(static_cast<int>(state.range(0)), true);
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    state.counters["memory_x_document"] = ours.overText;
    state.counters["peak_MB"] = ours.residentMB;
    state.counters["peak_x_document"] = ours.residentMB > 0 ? ours.residentMB / megabytes : -1;
    state.counters["libxml2_memory_x_document"] = theirs.overText;
    state.counters["libxml2_peak_MB"] = theirs.residentMB;
    state.counters["memory_goal"] = kMemoryGoal;
}

BENCHMARK(BM_ReadWriteAgainstLibxml2)
    ->Arg(10)
    ->Arg(100)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DocumentValidAgainstDTD)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeadingComments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceLookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeParseRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ParseSerialise)->Unit(benchmark::kMillisecond);

}  // namespace

// --write-document PATH [MB] writes the generated document (of about 10 MB, or about MB) and
// runs nothing else.
int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--write-document") == 0) {
        const int megabytes = argc == 4 ? std::atoi(argv[3]) : 10;
        if (megabytes < 1) return 1;
        std::ofstream(argv[2], std::ios::binary) << generatedDocument(megabytes);
        return 0;
    }
    // --read-write-peak PATH model|libxml2: one round trip of the document in the file;
    // prints its peak memory over what the process held before it (the text read), as a
    // multiple of the document's size, and its whole peak resident memory in bytes.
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
        const std::int64_t peak = korvel::bench::peakResidentBytes();
        std::printf("%.3f %lld\n",
                    static_cast<double>(peak - before) / static_cast<double>(text.size()),
                    static_cast<long long>(peak));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
