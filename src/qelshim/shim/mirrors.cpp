// The running account that the host gets of the traffic with the agent: "apilog" for what comes in,
// "eventlog" for what goes out. Nothing in the shim depends on it.
#include <concepts>

#include "qelshim/shim/qelshim.h"

namespace {

constexpr char kIncoming[] = "apilog";
constexpr char kOutgoing[] = "eventlog";

// One attribute: a text as it is, a number in decimal, a flag as 1 or 0.
class Field {
public:
    Field(const char* name, TextRef text) : m_name(name), m_text(text) {}
    template <std::integral Number>
    Field(const char* name, Number number) : m_name(name), m_digits(std::to_string(number)) {}

    void setOn(XmlNode& element) const { element.SetAttribute(m_name, m_digits.empty() ? m_text : m_digits); }

private:
    const char* m_name;
    TextRef m_text = nullptr;
    std::string m_digits;
};

void setFields(XmlNode element, std::initializer_list<Field> fields) {
    for (const Field& field : fields) {
        field.setOn(element);
    }
}

// The entries of a list follow the main element as its siblings.
class Mirror : public XmlUINotice {
public:
    Mirror(const char* tag, TextRef element, std::initializer_list<Field> fields)
        : XmlUINotice(UiNoticeType::ApiLog, tag, kModuleId) {
        add(element, fields);
    }

    void add(TextRef element, std::initializer_list<Field> fields) { setFields(AddNode(element.get()), fields); }
};

Mirror sentMirror(std::initializer_list<Field> fields) {
    return {kOutgoing, "sendaction", fields};
}

}  // namespace

// The three flags are constant here, whatever the record says; hosts know them that way.
void CQelApiShim::apilogStatusNotification(const StepStatusMsg& record) {
    sendXmlNotice(Mirror{kIncoming,
                         "statusnotification",
                         {{"status", record.Status},
                          {"compliant", record.Compliant},
                          {"remStatus", record.RemStatus},
                          {"phase", record.Phase},
                          {"step", record.StepNumber},
                          {"progress", record.Progress},
                          {"attention", false},
                          {"cancelable", false},
                          {"restartable", false},
                          {"description1", record.Description1},
                          {"description2", record.Description2}}});
}

// Buttons with the same value share one element.
void CQelApiShim::apilogPopupNotification(PopupStyle style, int32_t step, int32_t buttonCount, const std::string& body,
                                          const PopupButtons& buttons) {
    Mirror mirror{kIncoming,
                  "popupnotification",
                  {{"style", numberOf(style)}, {"step", step}, {"buttonCount", buttonCount}, {"text", body}}};
    for (const PopupButton& button : buttons) {
        const std::string id = std::to_string(button.value);
        setFields(mirror.GetOrCreateControl(UiControlKind::Button, id.c_str()), {{"text", button.label}});
    }
    sendXmlNotice(mirror);
}

// "manual" is 1 for a requirement that is automatic; hosts know it that way.
void CQelApiShim::apilogRequirementList(const RequirementListMsg& list, const std::string& prefix) {
    Mirror mirror{kIncoming,
                  prefix + "notification",
                  {{"timelimit", list.TimeLimit},
                   {"nagoption", list.NagOption != 0},
                   {"domaintag", list.DomainTag},
                   {"itemcount", list.Items.size()}}};
    const std::string element = prefix + "item";
    for (const RequirementItem& item : list.Items) {
        mirror.add(element, {{"step", item.id},
                             {"name", item.name},
                             {"desc", item.description},
                             {"required", item.enforce == 0},
                             {"manual", item.manual == 0},
                             {"complete", item.status == 0}});
    }
    sendXmlNotice(mirror);
}

void CQelApiShim::apilogAvAsList(const ProductListMsg& list) {
    Mirror mirror{kIncoming,
                  "avaslistnotification",
                  {{"vorlaneversion", list.vorlane_sdk_version}, {"itemcount", list.products.size()}}};
    for (const ProductInfo& product : list.products) {
        mirror.add("avasitem", {{"name", product.name},
                                {"type", product.feature},
                                {"ver", product.version},
                                {"defver", product.def_version},
                                {"defdate", product.def_date}});
    }
    sendXmlNotice(mirror);
}

void CQelApiShim::apilogCertDlgNotification(const CertRequestMsg& request) {
    Mirror mirror{
        kIncoming,
        "certdlgnotification",
        {{"style", request.Style}, {"allowimport", request.AllowCertImport != 0}, {"servername", request.ServerName}}};
    for (const std::string& problem : request.CertProblems) {
        mirror.add("certitem", {{"problem", problem}});
    }
    sendXmlNotice(mirror);
}

void CQelApiShim::apilogPreferencesNotification(const PreferenceListMsg& list) {
    Mirror mirror{kIncoming, "preferencesnotification", {{"count", list.PreferenceVector.size()}}};
    for (const PreferenceItem& item : list.PreferenceVector) {
        mirror.add("prefitem", {{"type", item.Type},
                                {"id", item.ID},
                                {"text", item.Text},
                                {"checked", item.Checked != 0},
                                {"disabled", item.Disabled != 0}});
    }
    sendXmlNotice(mirror);
}

void CQelApiShim::apilogIpcNotification(IpcEventCode code) {
    sendXmlNotice(Mirror{kIncoming, "ipcnotification", {{"event", numberOf(code)}}});
}

void CQelApiShim::apilogEventNotification(UiEventCode code) {
    sendXmlNotice(Mirror{kIncoming, "eventnotification", {{"id", numberOf(code)}}});
}

void CQelApiShim::eventlogUserAction(UserActionCode action, int32_t step) {
    sendXmlNotice(sentMirror({{"event", "action"}, {"id", numberOf(action)}, {"step", step}}));
}

void CQelApiShim::eventlogCertReply(const CertReply& reply) {
    sendXmlNotice(sentMirror({{"event", "certreply"},
                              {"type", numberOf(reply.type)},
                              {"connect", reply.connect},
                              {"import", reply.importCert},
                              {"unblock", reply.unblock}}));
}

void CQelApiShim::eventlogPopupReply(int32_t button, int32_t step, const char* reply) {
    sendXmlNotice(sentMirror({{"event", "popupreply"}, {"id", button}, {"step", step}, {"str", reply}}));
}

void CQelApiShim::eventlogPreference(const char* id, bool checked) {
    sendXmlNotice(sentMirror({{"event", "preference"}, {"id", id}, {"checked", checked}}));
}

void CQelApiShim::eventlogStart() {
    sendXmlNotice(sentMirror({{"event", "start"}}));
}

void CQelApiShim::eventlogStop() {
    sendXmlNotice(sentMirror({{"event", "stop"}}));
}
