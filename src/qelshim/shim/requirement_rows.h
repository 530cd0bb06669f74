#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qelshim/shim/codes.h"

enum class RequirementGlyph : uint32_t { MissingRequired = 0, MissingOptional = 1, InProgress = 2, Met = 5 };

enum class RequirementType : uint32_t { Required = 0, Optional = 1 };

// One requirement as the UI shows it.
struct RequirementRow {
    uint32_t id = 0;
    RequirementGlyph glyph = RequirementGlyph::MissingRequired;
    std::string name{};
    std::string description{};
    StepStatus status = StepStatus::Idle;  // Done once it is met.
    std::string statusText{};
    RequirementType type = RequirementType::Required;
    bool automatic = false;  // The agent can remediate it by itself.
};

// Pointers to rows hold until the next Clear or Append.
struct RequirementRowList {
    std::vector<RequirementRow> rows;  // In the agent's order.
    int32_t activeId = kNoStep;
    uint32_t timeLimit = 0;

    void Clear();
    void Append(RequirementRow row);

    // Where ids repeat, these mean the first row with the id.
    const RequirementRow* FindById(uint32_t id) const;
    bool UpdateById(const RequirementRow& row);
    // -1 when no row is active.
    int32_t IndexOfActive() const;

    // Null for an index out of range.
    const RequirementRow* RowAt(int32_t index) const;

    size_t CountRequired() const;
    size_t CountOptional() const;
    size_t CountOutstandingRequired() const;
    size_t CountOutstandingOptional() const;
    size_t CountManual() const;
    size_t CountAutomatic() const;
};
