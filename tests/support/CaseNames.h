// Names for the cases of parameterised tests. A case type with a `name` member shows that name
// as the test's suffix (caseName, given to INSTANTIATE_TEST_SUITE_P) and wherever GoogleTest
// prints the case: the test list, ctest's test names and failure messages (PrintTo). A test
// file brings both into its own namespace with
//     using test::caseName;
//     using test::PrintTo;
// so GoogleTest finds PrintTo next to the case type instead of dumping the case's bytes.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace tavix::test {

template <typename Case>
concept NamedCase = requires(const Case& c) {
    std::string_view(c.name);
};

// The case's name with every character GoogleTest does not accept in a name turned into '_'.
template <NamedCase Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name(std::string_view(info.param.name));
    for (char& c : name) {
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!allowed) c = '_';
    }
    return name.empty() ? std::to_string(info.index) : name;
}

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
    *out << std::string_view(c.name);
}

}  // namespace tavix::test
