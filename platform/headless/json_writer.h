#pragma once
// A small streaming JSON writer: enough for the state dump, strict about escaping.

#include <string>
#include <string_view>
#include <vector>

namespace vl {

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The key of the next value inside an object.
    JsonWriter& key(std::string_view k);
    JsonWriter& value(std::string_view s);
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& value(double n);  // NaN and infinities are written as null
    JsonWriter& value(int n) { return value(static_cast<double>(n)); }
    JsonWriter& value(bool b);
    JsonWriter& null();
    const std::string& str() const { return m_out; }

private:
    void separate();
    std::string m_out;
    std::vector<bool> m_first;  // per open container: no element written yet
    bool m_afterKey = false;
};

// JSON string literal for `s` (quotes included). Bytes that are not valid UTF-8 become U+FFFD.
std::string jsonQuote(std::string_view s);
// A number as JSON: shortest form that reads back the same, whole numbers without a point.
std::string jsonNumber(double n);

}  // namespace vl
