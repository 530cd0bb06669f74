// The statistics list, its one-line overview, and the list of security products.
#include <windows.h>

#include "libcommoncpp/string_utils.h"
#include "qelshim/shim/qelshim.h"

namespace {

constexpr StatisticName kComplianceGroup{ids::kStatGroupComplianceInfo, HostText::ComplianceGroup};
constexpr StatisticName kCurrentStatus{ids::kStatIdCurrentStatus, HostText::CurrentStatus};
constexpr StatisticName kUsagePolicy{ids::kStatIdAcceptableUsagePolicy, HostText::UsagePolicy};
constexpr StatisticName kLastCheck{ids::kStatIdLastCheck, HostText::LastCheck};
constexpr StatisticName kOutstandingRequired{ids::kStatIdOutstandingReq, HostText::OutstandingRequired};
constexpr StatisticName kOutstandingOptional{ids::kStatIdOutstandingOptionals, HostText::OutstandingOptional};
constexpr StatisticName kModuleVersion{ids::kStatIdModuleVersion, HostText::ModuleVersion};

constexpr StatisticName kConnectionGroup{ids::kStatGroupConnectionInfo, HostText::ConnectionGroup};
constexpr StatisticName kPolicyServer{ids::kStatIdPolicyServer, HostText::PolicyServer};

constexpr HostText kProductColumns[] = {HostText::ProductNameColumn, HostText::ProductTypeColumn,
                                        HostText::ProductVersionColumn, HostText::DefinitionVersionColumn,
                                        HostText::DefinitionDateColumn};
constexpr HostText kReportColumns[] = {HostText::ReportNameColumn, HostText::ReportStatusColumn,
                                       HostText::ReportKindColumn};

// Two columns: a title and a value.
XmlNode setStatisticsList(XmlUINotice& notice, const char* id, ListContent content) {
    return setListControl(notice, UiControlKind::OutlineListBox, id, content).SetAttribute(names::kNumColumns, "2");
}

// Empty when the text cannot be converted.
std::string threadAnsiToUtf8(const std::string& ansi) {
    std::wstring wide(ansi.size() + 1, L'\0');
    const int size = static_cast<int>(wide.size());
    return MultiByteToWideChar(CP_THREAD_ACP, 0, ansi.c_str(), -1, wide.data(), size) != 0 ? WideToUtf8(wide) : "";
}

}  // namespace

// A null title leaves the group's title as it is.
void CQelApiShim::appendStatistics(const XmlNode& list, const char* groupId, TextRef groupTitle,
                                   std::initializer_list<Statistic> rows) {
    const XmlNode group = list.AppendChild(names::kListgroup).SetAttribute(names::kId, groupId);
    if (groupTitle) {
        appendLabelled(group, names::kListrowcolumn, groupTitle);
    }
    for (const Statistic& row : rows) {
        const XmlNode line = group.AppendChild(names::kListrow).SetAttribute(names::kId, row.name.id);
        appendLabelled(line, names::kListrowcolumn, text(row.name.title));
        appendLabelled(line, names::kListrowcolumn, row.value);
    }
}

void CQelApiShim::sendStatistics(const StatisticName& group, std::initializer_list<Statistic> rows) {
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    appendStatistics(setStatisticsList(notice, ids::kStatOutlinelistbox, kChangedRows), group.id, text(group.title),
                     rows);
    sendXmlNotice(notice);
}

XmlUICtrl CQelApiShim::setHeadedList(XmlUINotice& notice, const char* id, std::span<const HostText> columns) {
    XmlUICtrl list = setListControl(notice, UiControlKind::ListBox, id, kWholeList);
    const XmlNode head =
        list.SetAttribute(names::kNumColumns, std::to_string(columns.size())).AppendChild(names::kListhead);
    for (const HostText column : columns) {
        appendLabelled(head, names::kListheader, text(column));
    }
    return list;
}

std::string CQelApiShim::overviewTitle(const std::string& statusText) const {
    return text(HostText::ModuleName) + " (" + statusText + ")";
}

void CQelApiShim::sendStatisticsLayout() {
    XmlUINotice overview = newNotice(UiNoticeType::Setup);
    appendStatistics(setStatisticsList(overview, ids::kOverviewStatOutlinelistbox, kWholeList), ids::kStatGroupQel,
                     overviewTitle(text(HostText::ComplianceUnknown)), {{kLastCheck, kBlank}});
    sendXmlNotice(overview);

    XmlUINotice notice = newNotice(UiNoticeType::Setup);
    notice.AddNode(names::kPreferences);
    const XmlNode list = setStatisticsList(notice, ids::kStatOutlinelistbox, kWholeList);
    appendStatistics(list, kComplianceGroup.id, text(kComplianceGroup.title),
                     {
                         {kCurrentStatus, kBlank},
                         {kUsagePolicy, text(HostText::UsagePolicyUnanswered)},
                         {kLastCheck, kBlank},
                         {kOutstandingRequired, kBlank},
                         {kOutstandingOptional, kBlank},
                         {kModuleVersion, kBlank},
                     });
    appendStatistics(list, kConnectionGroup.id, text(kConnectionGroup.title), {{kPolicyServer, kBlank}});
    setHeadedList(notice, ids::kAvAsListbox, kProductColumns);
    setHeadedList(notice, ids::kSystemCheckListbox, kReportColumns);
    sendXmlNotice(notice);
}

std::string CQelApiShim::complianceStatusText(Compliance compliant, AssessmentPhase phase) const {
    if (compliant == Compliance::NotCompliant) {
        return text(HostText::NotCompliant);
    }
    const bool passed = compliant == Compliance::Compliant || phase == AssessmentPhase::Reassessing ||
                        phase == AssessmentPhase::Monitoring;
    return text(passed ? HostText::Compliant : HostText::ComplianceUnknown);
}

// Without a list to count in, the two numbers stay what they were.
void CQelApiShim::updateComplianceStatistics(Compliance compliant, StepStatus status, AssessmentPhase phase) {
    const bool remediating = m_postureReqs.activeId >= 0;
    if (remediating || status == StepStatus::Done) {
        const RequirementRowList& list = remediating ? m_postureReqs : m_reportReqs;
        const auto countText = [this](size_t count) {
            return count > 0 ? std::to_string(count) : text(HostText::None);
        };
        m_strOutstandingRequired = countText(list.CountOutstandingRequired());
        m_strOutstandingOptional = countText(list.CountOutstandingOptional());
    } else if (compliant == Compliance::NotAssessed) {
        m_strOutstandingRequired = m_strOutstandingOptional = text(HostText::Unknown);
    }
    const std::string statusText = complianceStatusText(compliant, phase);
    sendStatistics(kComplianceGroup, {{kCurrentStatus, statusText},
                                      {kOutstandingRequired, m_strOutstandingRequired},
                                      {kOutstandingOptional, m_strOutstandingOptional}});
    updateOverviewStatistics(statusText);
}

void CQelApiShim::updatePolicyServer(const std::string& server) {
    if (server.empty()) {
        resetStatistics();
    } else {
        sendStatistics(kConnectionGroup, {{kPolicyServer, threadAnsiToUtf8(server)}});
    }
}

void CQelApiShim::resetStatistics() {
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    const XmlNode list = setStatisticsList(notice, ids::kStatOutlinelistbox, kChangedRows);
    appendStatistics(
        list, kComplianceGroup.id, text(kComplianceGroup.title),
        {{kCurrentStatus, text(HostText::ComplianceUnknown)}, {kUsagePolicy, text(HostText::NotAvailable)}});
    appendStatistics(list, kConnectionGroup.id, text(kConnectionGroup.title), {{kPolicyServer, kBlank}});
    sendXmlNotice(notice);
}

void CQelApiShim::updateAupStatistic(bool accepted) {
    const HostText answer = accepted ? HostText::UsagePolicyAccepted : HostText::UsagePolicyDeclined;
    sendStatistics(kComplianceGroup, {{kUsagePolicy, text(answer)}});
}

void CQelApiShim::updateModuleVersion(const std::string& version) {
    sendStatistics(kComplianceGroup, {{kModuleVersion, version}});
}

void CQelApiShim::updateLastCheck(const std::string& lastCheck) {
    m_strLastCheck = lastCheck;
    sendStatistics(kComplianceGroup, {{kLastCheck, lastCheck}});
    updateOverviewStatistics("");
}

void CQelApiShim::updateOverviewStatistics(const std::string& statusText) {
    const std::string title = overviewTitle(statusText);
    XmlUINotice notice = newNotice(UiNoticeType::Update);
    appendStatistics(setStatisticsList(notice, ids::kOverviewStatOutlinelistbox, kChangedRows), ids::kStatGroupQel,
                     statusText.empty() ? nullptr : title.c_str(), {{kLastCheck, m_strLastCheck}});
    sendXmlNotice(notice);
}

int32_t CQelApiShim::AvAsListNotification(const ProductListMsg* list) {
    const Guard guard{m_lock, Callback};
    if (!guard) {
        return kResultOk;
    }
    if (!list->vorlane_sdk_version.empty()) {
        updateModuleVersion(list->vorlane_sdk_version);
    }
    apilogAvAsList(*list);

    XmlUINotice notice = newNotice(UiNoticeType::Update);
    const XmlUICtrl box = setHeadedList(notice, ids::kAvAsListbox, kProductColumns);
    const XmlNode rows = list->products.empty() ? XmlNode{} : box.AppendChild(names::kListrows);
    for (size_t index = 0; const ProductInfo& product : list->products) {
        XmlNode row = rows.AppendChild(names::kListrow);
        row.SetAttribute(names::kId, "id_avas_row_" + std::to_string(index++));
        for (const TextRef cell : std::initializer_list<TextRef>{product.name, product.feature, product.version,
                                                                 product.def_version, product.def_date}) {
            appendLabelled(row, names::kListitem, cell);
        }
    }
    sendXmlNotice(notice);
    return kResultOk;
}
