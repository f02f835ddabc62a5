#pragma once

// Names of parameterised cases, made of what GoogleTest accepts.

#include <cctype>
#include <string>

// The case's name with every character but letters and digits as "_".
inline std::string TestNameOf(std::string name)
{
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// For INSTANTIATE_TEST_SUITE_P: the parameter's `name`.
struct ByCaseName
{
    template <typename Info> std::string operator()(const Info &info) const
    {
        return TestNameOf(info.param.name);
    }
};
