// The records that the agent's modules exchange among themselves. The plug-in never sees one; they are
// here so that both sides share one definition of the protocol.
#pragma once

#include "qelshim/ipcmsg/records.h"

struct OsInfoMsg {
    std::string os_type{};
    std::string os_version{};
    std::string os_build{};
    std::string os_arch{};
    uint32_t is_64bit = 0;
    std::string vorlane_version{};
    std::string vorlane_status{};
    IPC_RECORD(0x41, os_type, os_version, os_build, os_arch, is_64bit, vorlane_version, vorlane_status)
};

struct ModuleEventMsg {
    int32_t sm = 0;
    int32_t return_code = 0;
    std::string ev_str{};
    uint32_t interval = 0;
    IPC_RECORD(0x42, sm, return_code, ev_str, interval)
};

struct PostureSessionParamsMsg {
    uint32_t login_mode = 0;
    std::string sso_user{};
    std::string cas_name{};
    std::string posture_port{};
    std::string posture_path{};
    std::string backup_servers{};
    std::string local_addr{};
    std::string dyn_url{};
    std::string session_id{};
    std::string posture_domain{};
    std::string posture_status{};
    std::string strPublicKey{};
    int32_t pra_enabled = 0;
    IPC_RECORD(0x43, login_mode, sso_user, cas_name, posture_port, posture_path, backup_servers, local_addr, dyn_url,
               session_id, posture_domain, posture_status, strPublicKey, pra_enabled)
};

struct ServerDiscoveryInfoMsg {
    std::string zem_fqdn{};
    std::string posture_port{};
    std::string posture_path{};
    std::string posture_domain{};
    std::string posture_status{};
    std::string session_id{};
    std::string config_uri{};
    std::string vtpack_uri{};
    std::string vtpack_port{};
    std::string vtpack_ver{};
    int32_t pra_enabled = 0;
    IPC_RECORD(0x44, zem_fqdn, posture_port, posture_path, posture_domain, posture_status, session_id, config_uri,
               vtpack_uri, vtpack_port, vtpack_ver, pra_enabled)
};

struct UserSessionInfoMsg {
    int32_t pra_enabled = 0;
    int32_t logoff_exit = 0;
    std::string cas_name{};
    std::string dyn_url{};
    std::string user_key{};
    std::string mac_addr{};
    std::string user_name{};
    IPC_RECORD(0x45, pra_enabled, logoff_exit, cas_name, dyn_url, user_key, mac_addr, user_name)
};

struct SessionStatusMsg {
    std::string status{};
    uint32_t duration = 0;
    std::string user_name{};
    std::string client_mac{};
    std::string user_info{};
    int32_t logoff_exit = 0;
    int32_t pra_enabled = 0;
    IPC_RECORD(0x46, status, duration, user_name, client_mac, user_info, logoff_exit, pra_enabled)
};

struct IpConfigRequestMsg {
    int32_t release_delay = 0;
    int32_t renew_delay = 0;
    std::string op{};
    std::string mac{};
    IPC_RECORD(0x47, release_delay, renew_delay, op, mac)
};

struct RemediationItem {
    int32_t item = 0;
    std::string str{};
    int32_t isElevationAllowed = 0;
    int32_t nRemediationTimeLeft = 0;
    IPC_RECORD(0x4B, item, str, isElevationAllowed, nRemediationTimeLeft)
};

struct CheckReportMsg {
    int32_t id = 0;
    int32_t status = 0;
    int32_t index = 0;
    int32_t count = 0;
    int32_t isMonitorReq = 0;
    std::string report{};
    std::vector<RequirementItem> items{};
    std::vector<ProductInfo> products{};
    IPC_RECORD(0x4E, id, status, index, count, isMonitorReq, report, items, products)
};

struct ReportStatusMsg {
    int32_t id = 0;
    int32_t status = 0;
    std::string url{};
    std::string report{};
    IPC_RECORD(0x52, id, status, url, report)
};

struct HttpRequestMsg {
    std::string url{};
    std::string method{};
    std::string pkt{};
    std::string path{};
    int32_t type = 0;
    IPC_RECORD(0x58, url, method, pkt, path, type)
};

struct HttpResponseMsg {
    int32_t success = 0;
    std::string pkt{};
    int32_t type = 0;
    IPC_RECORD(0x59, success, pkt, type)
};

struct DownloadStatusMsg {
    std::string name{};
    std::string remote_url{};
    std::string local_path{};
    std::string reason{};
    std::string status_message{};
    int32_t result = 0;
    int32_t percent = 0;
    IPC_RECORD(0x5A, name, remote_url, local_path, reason, status_message, result, percent)
};

struct FileDataMsg {
    std::string strFilename{};
    std::string strData{};
    IPC_RECORD(0x5D, strFilename, strData)
};

struct PropertyItem {
    int32_t m_id = 0;
    std::string m_strVal{};
    uint64_t m_nValue = 0;
    IPC_RECORD(0x5F, m_id, m_strVal, m_nValue)
};

struct RescanOptionsMsg {
    int32_t manualRescan = 0;
    int32_t stopPeriodicProbe = 0;
    IPC_RECORD(0x60, manualRescan, stopPeriodicProbe)
};

struct SyncProbeInfoMsg {
    std::string m_strCurrHeadEnd{};
    std::string m_strSyncUrl{};
    std::string m_strSyncPort{};
    std::string m_strSyncProbeList{};
    std::string m_strClientMAC{};
    std::string m_strSessionId{};
    IPC_RECORD(0x61, m_strCurrHeadEnd, m_strSyncUrl, m_strSyncPort, m_strSyncProbeList, m_strClientMAC, m_strSessionId)
};
