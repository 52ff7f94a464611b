#pragma once
// State dumps read back as JSON for the tests (nlohmann/json, a test-only dependency): a test
// then asks for a field instead of searching the dump's text, and a dump that is not valid
// JSON fails the test that reads it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace vl::test {

// The dump parsed; a parse error (bad escaping, bytes that are not UTF-8) fails the test and
// gives null.
inline nlohmann::json parseDump(std::string_view dump) {
    try {
        return nlohmann::json::parse(dump);
    } catch (const nlohmann::json::parse_error& e) {
        ADD_FAILURE() << "the dump is not valid JSON: " << e.what();
        return nullptr;
    }
}

// The dump's object with `name`, or null.
inline nlohmann::json objectNamed(const nlohmann::json& dump, std::string_view name) {
    for (const nlohmann::json& o : dump.value("objects", nlohmann::json::array()))
        if (o.value("name", "") == name) return o;
    return nullptr;
}

}  // namespace vl::test
