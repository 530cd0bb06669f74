#include "qelshim/shim/name_registry.h"

#include <gtest/gtest.h>

namespace {

TEST(NameRegistry, ADirectNameWinsAndThenTheGroupThatSortsFirst) {
    NameRegistry registry;
    registry.Add("x", UiEventCode::Quit, "b");
    registry.Add("x", UiEventCode::Help, "a");
    EXPECT_EQ(registry.Lookup("x"), UiEventCode::Help);
    registry.RemoveGroup("a");
    EXPECT_EQ(registry.Lookup("x"), UiEventCode::Quit);

    registry.Add("x", UiEventCode::Retry, nullptr);
    registry.Add("x", UiEventCode::Done, nullptr);
    registry.RemoveGroup(nullptr);
    EXPECT_EQ(registry.Lookup("x"), UiEventCode::Done);

    registry.Insert(nullptr, UiEventCode::Done, "b");
    EXPECT_EQ(registry.Lookup(nullptr), UiEventCode::NotRegistered);
    EXPECT_EQ(registry.Lookup("X"), UiEventCode::NotRegistered);
}

}  // namespace
