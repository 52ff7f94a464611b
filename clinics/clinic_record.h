#pragma once
// A clinic as the maker's feed describes it: one record per `item` of a state's feed. Every
// field but `thumbnail` is the decoded text of the item's child element of the same name
// (`dc_creator` from "dc:creator", `content_encoded` from "content:encoded"), or absent when
// the item has no such element or it holds no text. `thumbnail` carries the attributes of
// "media:thumbnail" and is empty when there is none.
//
// What the clinic finder does with them: `title` is the clinic's name, `description` its
// location, `link` its telephone number (dialled as "tel:" + link), `guid` its booking page,
// `enclosure` its own web page and `googlemap` its map address. The other fields are carried
// along and not shown.
//
// Storage: the texts of every record of one list live in one buffer the list's records share
// (a feed of a thousand clinics is a handful of allocations, not fifteen a record). A record
// holds offsets into it and a shared reference to it, so a record copied out of its list
// stays valid after the list is gone. Records never change once made.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vl {

// The text fields, in the order of the record's accessors.
enum class ClinicField : std::uint8_t {
    title,
    description,
    link,
    guid,
    enclosure,
    googlemap,
    pubDate,
    descriptionB,
    comments,
    dc_creator,
    content_encoded,
};
inline constexpr std::size_t kClinicFieldCount = 11;

// A piece of a list's shared text: `size` kAbsent marks a field that has no value.
struct ClinicTextSpan {
    static constexpr std::uint32_t kAbsent = UINT32_MAX;
    std::uint32_t offset = 0;
    std::uint32_t size = kAbsent;
};

// What the records of one list share: their texts, and the thumbnail attributes of them all
// (each record's sorted by name, one per name).
struct ClinicRecordText {
    struct Attribute {
        ClinicTextSpan name;
        ClinicTextSpan value;
    };
    std::string text;
    std::vector<Attribute> attributes;

    std::string_view view(ClinicTextSpan span) const { return {text.data() + span.offset, span.size}; }
};

// The attributes of a record's "media:thumbnail": names in byte order, each once.
class ClinicThumbnail {
public:
    struct Entry {
        std::string_view name;
        std::string_view value;
        bool operator==(const Entry&) const = default;
    };

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    Entry operator[](std::size_t i) const {
        const ClinicRecordText::Attribute& a = m_text->attributes[m_first + i];
        return {m_text->view(a.name), m_text->view(a.value)};
    }
    // The value of the attribute `name`; none when the thumbnail has no such attribute.
    std::optional<std::string_view> find(std::string_view name) const;

    class Iterator {
    public:
        Iterator(const ClinicThumbnail* owner, std::size_t i) : m_owner(owner), m_i(i) {}
        Entry operator*() const { return (*m_owner)[m_i]; }
        Iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_i == other.m_i; }

    private:
        const ClinicThumbnail* m_owner;
        std::size_t m_i;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, m_count}; }

    bool operator==(const ClinicThumbnail& other) const;
    bool operator==(std::initializer_list<Entry> entries) const;

private:
    friend class ClinicRecord;
    const ClinicRecordText* m_text = nullptr;
    std::uint32_t m_first = 0;
    std::uint32_t m_count = 0;
};

class ClinicRecord {
public:
    // A field and its text, for making a record by hand.
    struct FieldValue {
        ClinicField field;
        std::string_view value;
    };

    ClinicRecord() = default;  // every field absent, no thumbnail

    // A record of its own (not part of a list) with the given fields, a field given twice
    // taking its last value, and the given thumbnail attributes (last wins per name).
    static ClinicRecord make(std::span<const FieldValue> fields,
                             std::span<const ClinicThumbnail::Entry> thumbnail = {});
    static ClinicRecord make(std::initializer_list<FieldValue> fields,
                             std::initializer_list<ClinicThumbnail::Entry> thumbnail = {}) {
        return make(std::span(fields.begin(), fields.size()), std::span(thumbnail.begin(), thumbnail.size()));
    }

    std::optional<std::string_view> field(ClinicField f) const {
        const ClinicTextSpan span = m_fields[static_cast<std::size_t>(f)];
        if (span.size == ClinicTextSpan::kAbsent) return std::nullopt;
        return m_text->view(span);
    }

    std::optional<std::string_view> title() const { return field(ClinicField::title); }
    std::optional<std::string_view> description() const { return field(ClinicField::description); }
    std::optional<std::string_view> link() const { return field(ClinicField::link); }
    std::optional<std::string_view> guid() const { return field(ClinicField::guid); }
    std::optional<std::string_view> enclosure() const { return field(ClinicField::enclosure); }
    std::optional<std::string_view> googlemap() const { return field(ClinicField::googlemap); }
    std::optional<std::string_view> pubDate() const { return field(ClinicField::pubDate); }
    std::optional<std::string_view> descriptionB() const { return field(ClinicField::descriptionB); }
    std::optional<std::string_view> comments() const { return field(ClinicField::comments); }
    std::optional<std::string_view> dc_creator() const { return field(ClinicField::dc_creator); }
    std::optional<std::string_view> content_encoded() const { return field(ClinicField::content_encoded); }
    ClinicThumbnail thumbnail() const;

    // Equal when every field and the thumbnail hold the same texts, wherever they are stored.
    bool operator==(const ClinicRecord& other) const;

private:
    friend class ClinicRecordListBuilder;

    std::shared_ptr<const ClinicRecordText> m_text;
    std::array<ClinicTextSpan, kClinicFieldCount> m_fields{};
    std::uint32_t m_thumbnailFirst = 0;
    std::uint32_t m_thumbnailCount = 0;
};

// The records in the order of their items. Clinics are numbered from 1 (the list's row
// index): clinic n is element n - 1.
using ClinicRecordList = std::vector<ClinicRecord>;

// Makes a record list: the records are filled one after the other, their texts appended to
// the shared text as they are read. Offsets are 32 bits: the text may not reach 4 GiB
// (callers keep documents far below that).
class ClinicRecordListBuilder {
public:
    // `textCapacity`: the text expected in all (no more is reserved); `records`: a guess.
    ClinicRecordListBuilder(std::size_t textCapacity, std::size_t records);

    // Starts the next record; the calls below fill it.
    void beginRecord() { m_records.emplace_back(); }
    bool hasRecord() const { return !m_records.empty(); }

    // The shared text, to append a value to; a value is the bytes from a mark to the end.
    std::string& text() { return m_text->text; }
    std::uint32_t mark() const { return static_cast<std::uint32_t>(m_text->text.size()); }

    // The current record's field `f` becomes the text from `from` to the end of the text.
    void setField(ClinicField f, std::uint32_t from) {
        m_records.back().m_fields[static_cast<std::size_t>(f)] = {from, mark() - from};
    }
    void clearField(ClinicField f) { m_records.back().m_fields[static_cast<std::size_t>(f)] = {}; }

    // A new thumbnail for the current record, replacing any before it: attributes are added
    // in document order with addThumbnailAttribute (a repeated name keeps its last value)
    // and endThumbnail puts them in name order.
    void beginThumbnail();
    void addThumbnailAttribute(ClinicTextSpan name, ClinicTextSpan value);
    void endThumbnail();

    // The list; the builder is spent.
    ClinicRecordList finish();

private:
    std::shared_ptr<ClinicRecordText> m_text;
    ClinicRecordList m_records;
};

}  // namespace vl
