#include "clinics/feed_reader.h"

#include <memory>
#include <string>

namespace vl::rss {

namespace {

const XmlReader& sharedReader() {
    static const std::unique_ptr<XmlReader> reader = makeXmlReader();
    return *reader;
}

// The text fields by element name. "media:thumbnail" is handled on its own: it gives a map.
using TextField = std::optional<std::string> ClinicRecord::*;
struct FieldName {
    std::string_view element;
    TextField field;
};
constexpr FieldName kTextFields[] = {
    {"title", &ClinicRecord::title},
    {"description", &ClinicRecord::description},
    {"link", &ClinicRecord::link},
    {"guid", &ClinicRecord::guid},
    {"enclosure", &ClinicRecord::enclosure},
    {"googlemap", &ClinicRecord::googlemap},
    {"pubDate", &ClinicRecord::pubDate},
    {"descriptionB", &ClinicRecord::descriptionB},
    {"comments", &ClinicRecord::comments},
    {"dc:creator", &ClinicRecord::dc_creator},
    {"content:encoded", &ClinicRecord::content_encoded},
};

// Fills `record` (a new one, in place in the list) from the item's children.
void fillRecord(ClinicRecord& record, const XmlElement& item) {
    for (const XmlElement& child : item.children()) {
        const std::string_view name = child.name();
        if (name == "media:thumbnail") {
            record.thumbnail = child.attributeMap();
            continue;
        }
        for (const FieldName& f : kTextFields) {
            // Last occurrence wins, also when it has no text: the field then reads absent.
            if (name == f.element) {
                record.*f.field = child.value();
                break;
            }
        }
    }
}

std::optional<ClinicRecordList> records(const XmlElement& root) {
    if (root.children().empty()) return std::nullopt;
    const XmlElement& channel = root.children().front();
    ClinicRecordList list;
    list.reserve(channel.children().size());  // at most one record per child
    for (const XmlElement& child : channel.children()) {
        if (child.name() == "item") fillRecord(list.emplace_back(), child);
    }
    return list;
}

}  // namespace

std::optional<ClinicRecordList> recordsFromTree(const XmlElement& root) { return records(root); }

std::optional<ClinicRecordList> feed(const XmlReader& reader, std::string_view fileName,
                                     const std::filesystem::path& directory) {
    const std::optional<XmlDocument> doc = reader.readFile(directory, fileName);
    if (!doc) return std::nullopt;
    return records(doc->root());
}

std::optional<ClinicRecordList> feed(std::string_view fileName, const std::filesystem::path& directory) {
    return feed(sharedReader(), fileName, directory);
}

std::optional<ClinicRecordList> feedFromDocument(const XmlReader& reader, std::string_view document) {
    const std::optional<XmlDocument> doc = reader.parse(document);
    if (!doc) return std::nullopt;
    return records(doc->root());
}

std::optional<ClinicRecordList> feedFromDocument(std::string_view document) {
    return feedFromDocument(sharedReader(), document);
}

}  // namespace vl::rss
