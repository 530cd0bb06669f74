#pragma once

#include <gtest/gtest.h>

#include <source_location>

// The first or the last element of a list that a test expects to hold something. Where front() and back() of
// an empty list are undefined and may crash the program or read garbage, these fail the test at the caller's
// line and give an element that holds nothing.
enum class ListEnd { First, Last };

template <typename List>
typename List::value_type endOf(const List& list, ListEnd end, const std::source_location& where) {
    if (list.empty()) {
        ADD_FAILURE_AT(where.file_name(), where.line())
            << "The list is empty, where its " << (end == ListEnd::First ? "first" : "last") << " element was expected";
        return {};
    }
    return end == ListEnd::First ? list.front() : list.back();
}

template <typename List>
typename List::value_type firstOf(const List& list, std::source_location where = std::source_location::current()) {
    return endOf(list, ListEnd::First, where);
}

template <typename List>
typename List::value_type lastOf(const List& list, std::source_location where = std::source_location::current()) {
    return endOf(list, ListEnd::Last, where);
}
