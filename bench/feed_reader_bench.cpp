// The feed reader against the two parsers a reader could be built on, over the same buffer in
// the same run: pugixml's own parse (default options, and the structure-only options our XML
// reader asks for) and expat's (no handlers, so it only tokenises and checks). The reader's
// figure (BM_FeedReader) includes everything `feed` does after the file is read: pugixml's
// parse, our element tree of views into it, and the record list with every field decoded
// into the list's text. 20 clinics is a real state's feed (about 4 KB); 1,000 shows how the
// time grows with the document. The references are parsers alone, nothing decoded or kept.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <pugixml.hpp>

#include <map>
#include <memory>
#include <string>

#include "bench/feed_document.h"
#include "clinics/feed_reader.h"

namespace {

const std::string& feedOf(std::size_t clinics) {
    static std::map<std::size_t, std::string> cache;
    auto it = cache.find(clinics);
    if (it == cache.end()) it = cache.emplace(clinics, vl::bench::makeClinicFeed(clinics)).first;
    return it->second;
}

// The reader the app uses, with its limits (both feeds are well within them).
const vl::XmlReader& readerFor(const std::string&) {
    static const std::unique_ptr<vl::XmlReader> app = vl::makeXmlReader();
    return *app;
}

void BM_FeedReader(benchmark::State& state) {
    const auto clinics = static_cast<std::size_t>(state.range(0));
    const std::string& doc = feedOf(clinics);
    const vl::XmlReader& reader = readerFor(doc);
    for (auto _ : state) {
        auto records = vl::rss::feedFromDocument(reader, doc);
        if (!records || records->size() != clinics) {
            state.SkipWithError("the reader did not read every clinic");
            break;
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
    state.counters["KB"] = static_cast<double>(doc.size()) / 1e3;
}

// The element tree alone, nothing decoded, without the record list: where the tree's time goes.
void BM_XmlReaderTree(benchmark::State& state) {
    const std::string& doc = feedOf(static_cast<std::size_t>(state.range(0)));
    const vl::XmlReader& reader = readerFor(doc);
    for (auto _ : state) {
        auto root = reader.parse(doc);
        if (!root) {
            state.SkipWithError("the reader refused the feed");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void pugixmlParse(benchmark::State& state, unsigned options) {
    const std::string& doc = feedOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document parsed;
        const pugi::xml_parse_result result = parsed.load_buffer(doc.data(), doc.size(), options, pugi::encoding_utf8);
        if (!result) {
            state.SkipWithError(result.description());
            break;
        }
        benchmark::DoNotOptimize(parsed.first_child());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_PugixmlParse(benchmark::State& state) { pugixmlParse(state, pugi::parse_default); }

void BM_PugixmlMinimalParse(benchmark::State& state) {
    pugixmlParse(state, pugi::parse_minimal | pugi::parse_cdata | pugi::parse_fragment);
}

void BM_ExpatParse(benchmark::State& state) {
    const std::string& doc = feedOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        const XML_Status status = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), XML_TRUE);
        XML_ParserFree(parser);
        if (status != XML_STATUS_OK) {
            state.SkipWithError("expat refused the feed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

}  // namespace

BENCHMARK(BM_FeedReader)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlReaderTree)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlParse)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlMinimalParse)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpatParse)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);
