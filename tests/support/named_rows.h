#pragma once

// Parameterised suites show each row by its name, in ctest and in failure messages alike. A row
// struct carries a `name` (letters, digits and underscores) and prints as it:
//
//     struct CodecRow {
//         const char* name;
//         ...
//         friend void PrintTo(const CodecRow& row, std::ostream* out) { *out << row.name; }
//     };
//     INSTANTIATE_TEST_SUITE_P(Rows, CodecTable, testing::ValuesIn(rows), test::RowName());

#include <gtest/gtest.h>

#include <string>

namespace sorvane::test {

// Names each instantiated test after its row's `name`.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return std::string(row.param.name);
    }
};

} // namespace sorvane::test
