/*
 * Translates between the enumerations and the words in the XML by position in constant arrays.
 * nameOf and idAttributeOf use the enumerator's number as an index; controlKindNamed and
 * noticeTypeNamed search for the word and turn its position back into an enumerator. Both ways
 * hold only while names and enumerators stand in the same order, so a new one goes into both at
 * the same place.
 */
#include "qelshim/xmlui/vocabulary.h"

#include <algorithm>
#include <array>

#include "qelshim/xmlui/names.h"

namespace {

// Each table is indexed by its enumeration.

constexpr auto kControlKinds = std::to_array<const char*>({
    "label",          "button",   "autosizebutton", "checkbox",   "combobox",   "popup",         "textbox",
    "passwordbox",    "textarea", "radiogroup",     "menuitem",   "traystate",  "progressmeter", "closebutton",
    "outlinelistbox", "listbox",  "timer",          "webbrowser", "webbrowser",
});
// None comes last, so its number equals the count of the names before it. This catches a missing
// or extra name, but not two that are swapped.
static_assert(kControlKinds.size() == static_cast<size_t>(UiControlKind::None));

constexpr auto kNoticeStates =
    std::to_array<const char*>({"Error", "Attention", "NonCompliant", "Transition", "Neutral", "Trusted", "Good"});

constexpr auto kNoticeTypes = std::to_array<const char*>({"setup", "popup", "update", "quit", "apilog", "refresh_ui"});
static_assert(kNoticeTypes.size() == static_cast<size_t>(UiNoticeType::None));

constexpr auto kEvents = std::to_array<const char*>({
    names::kOnPress,
    names::kOnSelect,
    names::kOnDoubleClick,
    names::kOnPressEnter,
    names::kOnOK,
    names::kOnCancel,
    names::kOnClose,
    names::kOnError,
});

// Same order as kEvents, since one UiEventKind indexes both.
constexpr auto kEventIds = std::to_array<const char*>({
    names::kOnPressID,
    names::kOnSelectID,
    names::kOnDoubleClickID,
    names::kOnPressEnterID,
    names::kOnOKID,
    names::kOnCancelID,
    names::kOnCloseID,
    names::kOnErrorID,
});

template <typename Table, typename Number>
const char* nameIn(const Table& table, Number number) {
    // A negative number becomes a huge index, so the one comparison below covers both ends. None
    // is the table's size and gives "".
    const auto index = static_cast<size_t>(number);
    return index < table.size() ? table[index] : "";
}

// The table's size, which is the enumeration's None, for an unknown name.
template <typename Number, typename Table>
Number numberIn(const Table& table, std::string_view name) {
    // Compares the characters, not the pointers, and by case. "timer" is found at 16, which is
    // Timer; "webbrowser" stops at the first of its two entries, 17.
    return static_cast<Number>(std::find(table.begin(), table.end(), name) - table.begin());
}

}  // namespace

const char* nameOf(UiControlKind kind) {
    return nameIn(kControlKinds, kind);
}

const char* nameOf(UiNoticeState state) {
    return nameIn(kNoticeStates, state);
}

const char* nameOf(UiNoticeType type) {
    return nameIn(kNoticeTypes, type);
}

const char* nameOf(UiEventKind event) {
    return nameIn(kEvents, event);
}

const char* idAttributeOf(UiEventKind event) {
    return nameIn(kEventIds, event);
}

UiControlKind controlKindNamed(std::string_view name) {
    return numberIn<UiControlKind>(kControlKinds, name);
}

UiNoticeType noticeTypeNamed(std::string_view name) {
    return numberIn<UiNoticeType>(kNoticeTypes, name);
}
