/*
 * Keeps requirement rows in one vector and answers each lookup and count by scanning it afresh. No
 * index or tally is stored, so a changed status or type shows up in the next answer without
 * further upkeep. The active row is remembered by id and not by position, and its index is worked
 * out on request.
 */
#include "qelshim/shim/requirement_rows.h"

#include <algorithm>
#include <utility>

namespace {

// Every status but Done counts as outstanding, so required rows that are Done, Idle and
// NeedsAction give 2.
size_t countOutstanding(const std::vector<RequirementRow>& rows, RequirementType type) {
    return std::ranges::count_if(
        rows, [type](const RequirementRow& row) { return row.type == type && row.status != StepStatus::Done; });
}

}  // namespace

// Assigning a fresh object also resets activeId and timeLimit, not just the rows.
void RequirementRowList::Clear() {
    *this = {};
}

void RequirementRowList::Append(RequirementRow row) {
    rows.push_back(std::move(row));
}

const RequirementRow* RequirementRowList::FindById(uint32_t id) const {
    const auto found = std::ranges::find(rows, id, &RequirementRow::id);
    return found != rows.end() ? &*found : nullptr;
}

// Replaces the whole row in place, so its position and the pointers to it stay valid. An unknown
// id changes nothing and returns false.
bool RequirementRowList::UpdateById(const RequirementRow& row) {
    const auto found = std::ranges::find(rows, row.id, &RequirementRow::id);
    if (found == rows.end()) {
        return false;
    }
    *found = row;
    return true;
}

int32_t RequirementRowList::IndexOfActive() const {
    const RequirementRow* const active = activeId != kNoStep ? FindById(activeId) : nullptr;
    // The distance from the start of the vector is the index: an active third row gives 2.
    return active != nullptr ? static_cast<int32_t>(active - rows.data()) : -1;
}

const RequirementRow* RequirementRowList::RowAt(int32_t index) const {
    // The sign is tested first, so the -1 from IndexOfActive gives null here.
    return index >= 0 && std::cmp_less(index, rows.size()) ? &rows[index] : nullptr;
}

size_t RequirementRowList::CountRequired() const {
    return std::ranges::count(rows, RequirementType::Required, &RequirementRow::type);
}

size_t RequirementRowList::CountOptional() const {
    return std::ranges::count(rows, RequirementType::Optional, &RequirementRow::type);
}

size_t RequirementRowList::CountOutstandingRequired() const {
    return countOutstanding(rows, RequirementType::Required);
}

size_t RequirementRowList::CountOutstandingOptional() const {
    return countOutstanding(rows, RequirementType::Optional);
}

size_t RequirementRowList::CountManual() const {
    // Automatic and manual rows add up to the whole list, whatever their type.
    return rows.size() - CountAutomatic();
}

size_t RequirementRowList::CountAutomatic() const {
    return std::ranges::count_if(rows, &RequirementRow::automatic);
}
