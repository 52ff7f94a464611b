// The feed reader against the two parsers a reader could be built on, over the same buffer in
// the same run: pugixml's own parse (default options, and the structure-only options our XML
// reader asks for) and expat's (no handlers, so it only tokenises and checks). The reader's
// figure (BM_FeedReader) includes everything `feed` does after the file is read: the checks
// of the document, the one pass over its markup, and the record list with every field
// decoded into the list's text. A generated feed is plain markup, so it is read by the
// one-pass reader; BM_FeedReaderTree is the same list through the XmlReader's element tree
// (pugixml's parse, our tree of views into it), the way documents the one pass leaves
// undecided are read.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <pugixml.hpp>

#include <limits>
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

// The app's reader refuses documents over the 4 MiB download cap; the 100,000-clinic feed
// (about 110 MB) is read by the same reader with the size and node limits lifted.
const vl::XmlReader& readerFor(const std::string& document) {
    static const std::unique_ptr<vl::XmlReader> app = vl::makeXmlReader();
    static const std::unique_ptr<vl::XmlReader> unlimited =
        vl::makeXmlReader(vl::XmlLimits{.maxDocumentBytes = std::numeric_limits<std::size_t>::max(),
                                        .maxDepth = 256,
                                        .maxNodes = std::numeric_limits<std::size_t>::max()});
    return document.size() <= app->limits().maxDocumentBytes ? *app : *unlimited;
}

void BM_FeedReader(benchmark::State& state) {
    const auto clinics = static_cast<std::size_t>(state.range(0));
    const std::string& doc = feedOf(clinics);
    const vl::XmlReader& reader = readerFor(doc);
    // Untimed: what is measured gives the records the element tree gives.
    if (vl::rss::feedFromDocument(reader, doc) != vl::rss::feedFromTree(reader, doc)) {
        state.SkipWithError("the one-pass reader and the element tree disagree");
        return;
    }
    for (auto _ : state) {
        auto records = vl::rss::feedFromDocument(reader, doc);
        if (!records || records->size() != clinics) {
            state.SkipWithError("the reader did not read every clinic");
            break;
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
    state.counters["MB"] = static_cast<double>(doc.size()) / 1e6;
}

void BM_FeedReaderTree(benchmark::State& state) {
    const auto clinics = static_cast<std::size_t>(state.range(0));
    const std::string& doc = feedOf(clinics);
    const vl::XmlReader& reader = readerFor(doc);
    for (auto _ : state) {
        auto records = vl::rss::feedFromTree(reader, doc);
        if (!records || records->size() != clinics) {
            state.SkipWithError("the reader did not read every clinic");
            break;
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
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

BENCHMARK(BM_FeedReader)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedReaderTree)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlReaderTree)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlMinimalParse)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatParse)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
