/*
 * Builds clinic records whose text lies in one shared block, and compares and looks up their
 * thumbnail attributes. The builder appends each value to that block and keeps spans into it, so a
 * record is small and its thumbnail is just a run of entries in a common attribute array. The
 * calls go in order: begin a record, set its fields, begin, fill and end its thumbnail, then
 * finish, which gives every record its share of the block.
 */
#include "clinics/clinic_record.h"

#include <algorithm>

namespace vl {

std::optional<std::string_view> ClinicThumbnail::find(std::string_view name) const {
    for (const Entry e : *this) {
        if (e.name == name) return e.value;
    }
    return std::nullopt;
}

// Entries are compared by position, which works because endThumbnail() has sorted both sides by
// name.
bool ClinicThumbnail::operator==(const ClinicThumbnail& other) const {
    if (m_count != other.m_count) return false;
    for (std::size_t i = 0; i < m_count; ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    return true;
}

// The listed entries must be in name order too, or equal sets compare as different.
bool ClinicThumbnail::operator==(std::initializer_list<Entry> entries) const {
    if (entries.size() != m_count) return false;
    std::size_t i = 0;
    for (const Entry& e : entries) {
        if ((*this)[i++] != e) return false;
    }
    return true;
}

ClinicThumbnail ClinicRecord::thumbnail() const {
    ClinicThumbnail t;
    // A bare pointer: the thumbnail is valid only while some record still shares this text.
    t.m_text = m_text.get();
    t.m_first = m_thumbnailFirst;
    t.m_count = m_thumbnailCount;
    return t;
}

bool ClinicRecord::operator==(const ClinicRecord& other) const {
    for (std::size_t i = 0; i < kClinicFieldCount; ++i) {
        const auto f = static_cast<ClinicField>(i);
        if (field(f) != other.field(f)) return false;
    }
    return thumbnail() == other.thumbnail();
}

ClinicRecord ClinicRecord::make(std::span<const FieldValue> fields, std::span<const ClinicThumbnail::Entry> thumbnail) {
    // The sizes are summed first so that the text is reserved once.
    std::size_t bytes = 0;
    for (const FieldValue& f : fields) bytes += f.value.size();
    for (const ClinicThumbnail::Entry& e : thumbnail) bytes += e.name.size() + e.value.size();
    ClinicRecordListBuilder builder(bytes, 1);
    builder.beginRecord();
    const auto append = [&builder](std::string_view s) {
        const std::uint32_t from = builder.mark();
        builder.text().append(s);
        return ClinicTextSpan{from, builder.mark() - from};
    };
    for (const FieldValue& f : fields) {
        const std::uint32_t from = builder.mark();
        builder.text().append(f.value);
        builder.setField(f.field, from);
    }
    if (!thumbnail.empty()) {
        builder.beginThumbnail();
        for (const ClinicThumbnail::Entry& e : thumbnail) {
            const ClinicTextSpan name = append(e.name);
            builder.addThumbnailAttribute(name, append(e.value));
        }
        builder.endThumbnail();
    }
    // The record outlives the builder and the list because it holds its own share of the text.
    return std::move(builder.finish().front());
}

ClinicRecordListBuilder::ClinicRecordListBuilder(std::size_t textCapacity, std::size_t records)
    : m_text(std::make_shared<ClinicRecordText>()) {
    m_text->text.reserve(textCapacity);
    m_records.reserve(records);
}

void ClinicRecordListBuilder::beginThumbnail() {
    ClinicRecord& r = m_records.back();
    // A record's attributes must stay adjacent, so one thumbnail is ended before the next begins.
    // With 3 attributes stored so far, this one starts at index 3.
    r.m_thumbnailFirst = static_cast<std::uint32_t>(m_text->attributes.size());
    r.m_thumbnailCount = 0;
}

void ClinicRecordListBuilder::addThumbnailAttribute(ClinicTextSpan name, ClinicTextSpan value) {
    ClinicRecord& r = m_records.back();
    const std::string_view n = m_text->view(name);
    // A thumbnail has a few attributes: a repeated name is found by looking at each.
    for (std::uint32_t i = 0; i < r.m_thumbnailCount; ++i) {
        ClinicRecordText::Attribute& a = m_text->attributes[r.m_thumbnailFirst + i];
        if (m_text->view(a.name) == n) {
            // The last value wins: "a"=1 then "a"=2 leaves one entry with 2, and the count stays
            // the same.
            a.value = value;
            return;
        }
    }
    m_text->attributes.push_back({name, value});
    ++r.m_thumbnailCount;
}

void ClinicRecordListBuilder::endThumbnail() {
    const ClinicRecord& r = m_records.back();
    const auto first = m_text->attributes.begin() + r.m_thumbnailFirst;
    const ClinicRecordText& text = *m_text;
    // Only this record's run is sorted; the runs of earlier records keep their places.
    std::sort(first, first + r.m_thumbnailCount,
              [&text](const ClinicRecordText::Attribute& a, const ClinicRecordText::Attribute& b) {
                  return text.view(a.name) < text.view(b.name);
              });
}

ClinicRecordList ClinicRecordListBuilder::finish() {
    // The builder gives up its text here, so nothing can be added afterwards.
    std::shared_ptr<const ClinicRecordText> shared = std::move(m_text);
    for (ClinicRecord& r : m_records) r.m_text = shared;
    return std::move(m_records);
}

}  // namespace vl
