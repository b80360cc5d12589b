#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace sorvane::test {

// The name of a table row as a test name: letters and digits kept, anything else an underscore.
struct RowName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const
    {
        std::string name = row.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

} // namespace sorvane::test
