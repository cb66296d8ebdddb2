// Reading and writing a large FCPXML document with the document model, against a bare
// libxml2 parse and serialisation of the same text, measured side by side. Peak memory of a
// whole conversion is measured with the tool on the same document:
//     bench_fcpxml_roundtrip --write-document big.fcpxml
//     /usr/bin/time -v zephrane-convert big.fcpxml out.fcpxml --version 1.14
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <fstream>
#include <string>

#include "bench_size.h"
#include "zephrane/document/fcpxml.h"

namespace {

using namespace zephrane;

// About 10 MB: formats, assets with a representation and a bookmark each, multicam media,
// and a library of events with collections and projects.
const std::string& generatedDocument() {
    static const std::string text = [] {
        std::vector<ResourceItem> resources;
        for (int i = 0; i < 40; ++i) {
            resources.emplace_back(Format("f" + std::to_string(i), std::nullopt,
                                          Time(1001, 24000 + i), FieldOrder::progressive, 3840,
                                          2160, 1, 1, VideoColorSpace::rec709(), std::nullopt,
                                          std::nullopt, std::nullopt));
        }
        for (int i = 0; i < korvel::bench::sized(20000, 200); ++i) {
            std::string name = "A" + std::to_string(i / 100) + "_C" + std::to_string(i % 100);
            resources.emplace_back(Asset(
                "a" + std::to_string(i), name, "UID" + std::to_string(i * 7919),
                Time(3600 * 24000 + i, 24000), Time(240240 + i, 24000), true,
                IDREF<Format>("f" + std::to_string(i % 40)), true, 1, 1, 2, Hertz{48000},
                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                {MediaRep(MediaRep::Kind::original, std::nullopt,
                          "file:///Volumes/Shoot/Day%201/" + name + ".mov", std::nullopt,
                          Bookmark{"L1ZvbHVtZXMvU2hvb3QvRGF5IDEvQTAwMV9DMDAyLm1vdg=="})}));
        }
        for (int i = 0; i < 500; ++i) {
            resources.emplace_back(Media("m" + std::to_string(i), "Scene " + std::to_string(i),
                                         std::nullopt, std::nullopt, std::nullopt,
                                         MediaItem(Multicam("f0", Time(100, 1), Time(3600, 1),
                                                            TcFormat::ndf, std::nullopt))));
        }
        std::vector<LibraryItem> events;
        for (int e = 0; e < korvel::bench::sized(200, 4); ++e) {
            std::vector<EventItem> items;
            for (int p = 0; p < 20; ++p) {
                items.emplace_back(KeywordCollection("Scene " + std::to_string(p)));
                items.emplace_back(Project("Cut " + std::to_string(p), std::nullopt, std::nullopt,
                                           std::nullopt, Time(600, 1), "f1", Time(3600, 1),
                                           TcFormat::ndf, {}));
            }
            events.emplace_back(
                Event("Day " + std::to_string(e), "event-" + std::to_string(e), std::move(items)));
        }
        FCPXML document(FCPXMLVersion::v1_14, std::nullopt, Resources(std::move(resources)),
                        {FCPXMLItem(Library("file:///Users/editor/Movies/Sync.fcpbundle/",
                                            std::nullopt, std::move(events)))});
        return document.toXMLString();
    }();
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

BENCHMARK(BM_LeadingComments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourceLookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeParseRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ParseSerialise)->Unit(benchmark::kMillisecond);

}  // namespace

// --write-document PATH writes the generated document and runs nothing else.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-document") == 0) {
        std::ofstream(argv[2], std::ios::binary) << generatedDocument();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
