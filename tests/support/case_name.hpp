#ifndef CASE_NAME_HPP
#define CASE_NAME_HPP

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Tables of cases name each case by its `name` member, both in test names and
// in failure messages.
template <class Case> std::string case_name(const testing::TestParamInfo<Case>& c)
{
    return c.param.name;
}

template <class Case> void print_case(const Case& c, std::ostream* os)
{
    *os << c.name;
}

#endif
