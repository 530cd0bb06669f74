#include "qelshim/shim/name_registry.h"

void NameRegistry::Add(const std::string& name, UiEventCode code, const char* group) {
    Insert(name.c_str(), code, group);
}

void NameRegistry::Insert(const char* name, UiEventCode code, const char* group) {
    if (name != nullptr) {
        (group != kNoGroup ? grouped[group] : direct)[name] = code;
    }
}

UiEventCode NameRegistry::Lookup(const char* name) const {
    if (name == nullptr) {
        return UiEventCode::NotRegistered;
    }
    if (const auto found = direct.find(name); found != direct.end()) {
        return found->second;
    }
    for (const auto& [group, names] : grouped) {
        if (const auto found = names.find(name); found != names.end()) {
            return found->second;
        }
    }
    return UiEventCode::NotRegistered;
}

void NameRegistry::RemoveGroup(const char* group) {
    if (group != kNoGroup) {
        grouped.erase(group);
    }
}
