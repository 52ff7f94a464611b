#include "clinics/feed_reader.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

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

// A value out of a tree the reader may take apart (moved) or one it only reads (copied).
template <class T>
decltype(auto) take(T& value) {
    if constexpr (std::is_const_v<T>) return (value);
    else return std::move(value);
}

// `Element` is const XmlElement for a caller's tree, XmlElement for the reader's own, whose
// values then move into the records instead of being copied.
template <class Element>
ClinicRecord recordFromItem(Element& item) {
    ClinicRecord record;
    for (auto& child : item.children) {
        if (child.name == "media:thumbnail") {
            record.thumbnail = take(child.attributes);
            continue;
        }
        for (const FieldName& f : kTextFields) {
            // Last occurrence wins, also when it has no text: the field then reads absent.
            if (child.name == f.element) {
                record.*f.field = take(child.value);
                break;
            }
        }
    }
    return record;
}

template <class Element>
std::optional<ClinicRecordList> records(Element& root) {
    if (root.children.empty()) return std::nullopt;
    auto& channel = root.children.front();
    ClinicRecordList list;
    list.reserve(channel.children.size());  // at most one record per child
    for (auto& child : channel.children) {
        if (child.name == "item") list.push_back(recordFromItem(child));
    }
    return list;
}

}  // namespace

std::optional<ClinicRecordList> recordsFromTree(const XmlElement& root) { return records(root); }

std::optional<ClinicRecordList> feed(const XmlReader& reader, std::string_view fileName,
                                     const std::filesystem::path& directory) {
    std::optional<XmlElement> root = reader.readFile(directory, fileName);
    if (!root) return std::nullopt;
    return records(*root);
}

std::optional<ClinicRecordList> feed(std::string_view fileName, const std::filesystem::path& directory) {
    return feed(sharedReader(), fileName, directory);
}

std::optional<ClinicRecordList> feedFromDocument(const XmlReader& reader, std::string_view document) {
    std::optional<XmlElement> root = reader.parse(document);
    if (!root) return std::nullopt;
    return records(*root);
}

std::optional<ClinicRecordList> feedFromDocument(std::string_view document) {
    return feedFromDocument(sharedReader(), document);
}

}  // namespace vl::rss
