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

ClinicRecord recordFromItem(const XmlElement& item) {
    ClinicRecord record;
    for (const XmlElement& child : item.children) {
        if (child.name == "media:thumbnail") {
            record.thumbnail = child.attributes;
            continue;
        }
        for (const FieldName& f : kTextFields) {
            // Last occurrence wins, also when it has no text: the field then reads absent.
            if (child.name == f.element) {
                record.*f.field = child.value;
                break;
            }
        }
    }
    return record;
}

}  // namespace

std::optional<ClinicRecordList> recordsFromTree(const XmlElement& root) {
    if (root.children.empty()) return std::nullopt;
    const XmlElement& channel = root.children.front();
    ClinicRecordList records;
    for (const XmlElement& child : channel.children) {
        if (child.name == "item") records.push_back(recordFromItem(child));
    }
    return records;
}

std::optional<ClinicRecordList> feed(const XmlReader& reader, std::string_view fileName,
                                     const std::filesystem::path& directory) {
    const std::optional<XmlElement> root = reader.readFile(directory, fileName);
    if (!root) return std::nullopt;
    return recordsFromTree(*root);
}

std::optional<ClinicRecordList> feed(std::string_view fileName, const std::filesystem::path& directory) {
    return feed(sharedReader(), fileName, directory);
}

std::optional<ClinicRecordList> feedFromDocument(const XmlReader& reader, std::string_view document) {
    const std::optional<XmlElement> root = reader.parse(document);
    if (!root) return std::nullopt;
    return recordsFromTree(*root);
}

std::optional<ClinicRecordList> feedFromDocument(std::string_view document) {
    return feedFromDocument(sharedReader(), document);
}

}  // namespace vl::rss
