#pragma once

#include <cstdint>
#include <map>
#include <string>

// What an event means. The host sees these numbers in the mirror notices.
enum class UiEventCode : int32_t {
    CertChangeSettings = 3,
    CertKeepSafe = 4,
    CertConnect = 5,
    CertCancel = 6,
    RemediationCancel = 7,
    RemediationClose = 8,
    RemediationHide = 9,
    RequirementStart = 10,
    OpenLink = 11,
    Retry = 12,
    RequirementSkip = 13,
    SkipAll = 14,
    Done = 15,
    SaveAsOk = 16,
    SaveAsCancel = 17,
    CancelConfirmed = 18,
    CancelWithdrawn = 19,
    UsagePolicyAccept = 20,
    UsagePolicyDecline = 21,
    TileCancel = 22,
    TryAgain = 23,
    Details = 24,
    Help = 25,
    Preference = 26,
    PopupButton1 = 27,
    PopupButton2 = 28,
    PopupButton3 = 29,
    SaveReport = 30,
    Rescan = 31,
    Quit = 32,
    Close = 33,
    NotRegistered = 34,
};

// From the handler names that the host reports to what they mean. The names of a popup are registered
// in a group, under the popup's id, and go with it; names without a group stay for good.
class NameRegistry {
public:
    static constexpr const char* kNoGroup = nullptr;

    // A name that is already there gets the new code.
    void Add(const std::string& name, UiEventCode code, const char* group);
    void Insert(const char* name, UiEventCode code, const char* group);

    // A name without a group wins; between groups, the one that sorts first.
    UiEventCode Lookup(const char* name) const;

    void RemoveGroup(const char* group);

private:
    using Names = std::map<std::string, UiEventCode, std::less<>>;

    Names direct;
    std::map<std::string, Names> grouped;
};
