/*
 * Turns a feed's bytes into a record list: the document is parsed into an element tree, and one
 * walk over that tree copies the wanted texts into a ClinicRecordListBuilder. Every `feed` and
 * `feedFromDocument` overload ends in the `feedFromDocument` that takes a reader, so the size
 * check and the tree walk exist once. A failure at any step comes back as nullopt, which callers
 * must keep apart from an empty list.
 */
#include "clinics/feed_reader.h"

#include <memory>
#include <string>
#include <utility>

namespace vl::rss {

namespace {

// The function-local static is built on the first call, and the language makes that initialisation
// safe when several threads arrive together.
const XmlReader& sharedReader() {
    static const std::unique_ptr<XmlReader> reader = makeXmlReader();
    return *reader;
}

// The recognised element names of an item and the field each one fills: the one table of them.
// "media:thumbnail" is handled on its own: it gives a map.
struct FieldName {
    std::string_view element;
    ClinicField field;
};
constexpr FieldName kTextFields[] = {
    {"title", ClinicField::title},
    {"description", ClinicField::description},
    {"link", ClinicField::link},
    {"guid", ClinicField::guid},
    {"enclosure", ClinicField::enclosure},
    {"googlemap", ClinicField::googlemap},
    {"pubDate", ClinicField::pubDate},
    {"descriptionB", ClinicField::descriptionB},
    {"comments", ClinicField::comments},
    {"dc:creator", ClinicField::dc_creator},
    {"content:encoded", ClinicField::content_encoded},
};

// Fills the builder's current record from the item's children.
void fillRecord(ClinicRecordListBuilder& builder, const XmlElement& item) {
    // Returns offsets, not pointers, because a later append may reallocate the shared text. With
    // 10 bytes already stored, appending "url" gives {10, 3}.
    const auto append = [&builder](std::string_view s) {
        const std::uint32_t from = builder.mark();
        builder.text().append(s);
        return ClinicTextSpan{from, builder.mark() - from};
    };
    for (const XmlElement& child : item.children()) {
        const std::string_view name = child.name();
        if (name == "media:thumbnail") {
            builder.beginThumbnail();
            for (const auto& [attribute, value] : child.attributeMap()) {
                const ClinicTextSpan n = append(attribute);
                builder.addThumbnailAttribute(n, append(value));
            }
            builder.endThumbnail();
            continue;
        }
        for (const FieldName& f : kTextFields) {
            // Last occurrence wins, also when it has no text: the field then reads absent.
            if (name == f.element) {
                if (const std::optional<std::string> value = child.value()) {
                    const std::uint32_t from = builder.mark();
                    builder.text().append(*value);
                    // The field's size is measured from `from` to the end of the text, so nothing
                    // else may be appended before this call. An earlier occurrence's bytes stay in
                    // the text, unreferenced.
                    builder.setField(f.field, from);
                } else {
                    builder.clearField(f.field);
                }
                break;
            }
        }
    }
}

std::optional<ClinicRecordList> records(const XmlElement& root) {
    // Guards `front()`, which needs a child: `<rss/>` gives nullopt, while `<rss><channel/></rss>`
    // gives an empty list.
    if (root.children().empty()) return std::nullopt;
    const XmlElement& channel = root.children().front();
    // At most one record per child; the text grows as it is read.
    ClinicRecordListBuilder builder(0, channel.children().size());
    for (const XmlElement& child : channel.children()) {
        if (child.name() != "item") continue;
        // Must come before `fillRecord`, whose builder calls write to the last record.
        builder.beginRecord();
        fillRecord(builder, child);
    }
    return builder.finish();
}

}  // namespace

std::optional<ClinicRecordList> feed(const XmlReader& reader, std::string_view fileName,
                                     const std::filesystem::path& directory) {
    const std::optional<std::string> document = readDocumentFile(directory, fileName, reader.limits().maxDocumentBytes);
    if (!document) return std::nullopt;
    return feedFromDocument(reader, *document);
}

std::optional<ClinicRecordList> feed(std::string_view fileName, const std::filesystem::path& directory) {
    return feed(sharedReader(), fileName, directory);
}

std::optional<ClinicRecordList> feedFromDocument(const XmlReader& reader, std::string_view document) {
    // Equality is refused too, since a span size of 4294967295 is `kAbsent`.
    if (document.size() >= kMaxDocumentBytes) return std::nullopt;
    const std::optional<XmlDocument> doc = reader.parse(document);
    if (!doc) return std::nullopt;
    // The texts are copied out, so the list outlives both `doc` and `document`.
    return records(doc->root());
}

std::optional<ClinicRecordList> feedFromDocument(std::string_view document) {
    return feedFromDocument(sharedReader(), document);
}

}  // namespace vl::rss
