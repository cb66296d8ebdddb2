// Reading and writing a large FCPXML document with the document model, against a bare
// libxml2 parse and serialisation of the same text, measured side by side. The document is
// real editing content repeated to size: the clip-bearing content of documents the editing
// application exported, of our own export and of a scene's cut, each copy with ids of its own
// (generatedDocument); BM_DocumentValidAgainstDTD checks a small one against the format's DTD.
// BM_ReadWriteAgainstLibxml2/10 and /100 (documents of 10 and 100 MB) time and weigh what
// zephrane-convert does, file to file (reading the document from a file and writing it to
// another, each run a process of its own), against bare libxml2 reading and writing the same
// file (libxml2_file_to_file.c), the two alternated; they print the ratio of the median times
// and each one's peak memory as a multiple of the document and in MB, beside the goals
// (time_goal, memory_goal). The document alone:
//     bench_fcpxml_roundtrip --write-document big.fcpxml [MB]
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <unistd.h>

#include <algorithm>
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

// The goals of the converter against bare libxml2 on the same file: time at most this many
// times libxml2's, and memory at most this many times the document.
constexpr double kTimeGoal = 1.25;
constexpr double kMemoryGoal = 4.0;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A file of the benchmark's own in the temporary folder, removed as the program ends.
struct TemporaryFiles {
    std::vector<std::string> paths;
    ~TemporaryFiles() {
        for (const std::string& path : paths) std::remove(path.c_str());
    }
    std::string make(const std::string& text) {
        std::string pattern = "/tmp/bench_fcpxml_roundtrip_XXXXXX";
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0) return {};
        ::close(descriptor);
        std::ofstream(pattern, std::ios::binary) << text;
        paths.push_back(pattern);
        return pattern;
    }
};

TemporaryFiles& temporaryFiles() {
    static TemporaryFiles files;
    return files;
}

// The document of `megabytes` MB in a file of its own (0: the smallest document), written once.
const std::string& documentFile(int megabytes) {
    static std::map<int, std::string> paths;
    std::string& path = paths[megabytes];
    if (path.empty())
        path = temporaryFiles().make(megabytes > 0
                                         ? generatedDocument(megabytes)
                                         : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<!DOCTYPE fcpxml>\n<fcpxml version=\"1.14\"/>\n");
    return path;
}

// One run of a program, a process of its own: its wall and CPU time and its peak resident
// memory (the kernel's maximum resident set of the process).
struct Run {
    double wallMs = -1;
    double cpuMs = -1;
    double peakMB = -1;
};

// Runs the program with its arguments through run_measured (see run_measured.c); a run that
// failed has negative figures.
Run measuredRun(const std::vector<std::string>& command) {
    std::string line = KORVEL_RUN_MEASURED;
    for (const std::string& argument : command) line += " '" + argument + "'";
    std::FILE* runner = ::popen(line.c_str(), "r");
    if (runner == nullptr) return {};
    double wall = 0, cpu = 0, peakKB = 0;
    const bool read = std::fscanf(runner, "%lf %lf %lf", &wall, &cpu, &peakKB) == 3;
    if (::pclose(runner) != 0 || !read) return {};
    return {wall * 1e3, cpu * 1e3, peakKB * 1024 / 1e6};
}

// What the converter does with a document: read from the file, written for 1.14 to another.
Run converterRun(const std::string& input, const std::string& output) {
    return measuredRun({KORVEL_ZEPHRANE_CONVERT, input, output, "--version", "1.14"});
}

Run libxml2Run(const std::string& input, const std::string& output) {
    return measuredRun({KORVEL_LIBXML2_FILE_TO_FILE, input, output});
}

// The converter file to file against bare libxml2 reading and writing the same file, the two
// alternated (so that a busy machine slows both alike): the ratio of their median times, and
// the peak memory of each beyond what the same program needs for the smallest document, as a
// multiple of the document, each beside its goal.
void BM_ReadWriteAgainstLibxml2(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    const std::string& input = documentFile(megabytes);
    const double documentMB = static_cast<double>(generatedDocument(megabytes).size()) / 1e6;
    const std::string output = input + ".written.fcpxml";
    temporaryFiles().paths.push_back(output);
    // What each program needs for the smallest document: the program itself, its libraries.
    const std::string& smallest = documentFile(0);
    const Run converterBase = converterRun(smallest, output);
    const Run libxml2Base = libxml2Run(smallest, output);
    std::vector<double> converterMs, converterCpuMs, converterMB, libxml2Ms, libxml2CpuMs, libxml2MB;
    for (auto _ : state) {
        const Run converter = converterRun(input, output);
        const Run libxml2 = libxml2Run(input, output);
        if (converter.wallMs < 0 || libxml2.wallMs < 0 || converterBase.wallMs < 0 ||
            libxml2Base.wallMs < 0) {
            state.SkipWithError("zephrane-convert or libxml2_file_to_file failed");
            return;
        }
        converterMs.push_back(converter.wallMs);
        converterCpuMs.push_back(converter.cpuMs);
        converterMB.push_back(converter.peakMB);
        libxml2Ms.push_back(libxml2.wallMs);
        libxml2CpuMs.push_back(libxml2.cpuMs);
        libxml2MB.push_back(libxml2.peakMB);
    }
    const double converterPeak = median(converterMB), libxml2Peak = median(libxml2MB);
    state.counters["MB"] = documentMB;
    state.counters["tool_ms"] = median(converterMs);
    state.counters["tool_cpu_ms"] = median(converterCpuMs);
    state.counters["libxml2_ms"] = median(libxml2Ms);
    state.counters["libxml2_cpu_ms"] = median(libxml2CpuMs);
    state.counters["time_vs_libxml2"] = median(converterMs) / median(libxml2Ms);
    state.counters["cpu_vs_libxml2"] = median(converterCpuMs) / median(libxml2CpuMs);
    state.counters["time_goal"] = kTimeGoal;
    state.counters["memory_x_document"] = (converterPeak - converterBase.peakMB) / documentMB;
    state.counters["peak_MB"] = converterPeak;
    state.counters["peak_x_document"] = converterPeak / documentMB;
    state.counters["libxml2_memory_x_document"] = (libxml2Peak - libxml2Base.peakMB) / documentMB;
    state.counters["libxml2_peak_MB"] = libxml2Peak;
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
