// The setters: each writes one control into a notice that is being built. A second call with the same id
// overwrites the attributes of the first. A null id, text or color writes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "qelshim/shim/codes.h"
#include "qelshim/xmlui/control_ids.h"
#include "qelshim/xmlui/names.h"
#include "qelshim/xmlui/xml_ui_notice.h"

enum Visibility { kShown, kHidden };
enum Availability { kEnabled, kDisabled };

constexpr Visibility shownIf(bool shown) {
    return shown ? kShown : kHidden;
}

constexpr Availability disabledIf(bool disabled) {
    return disabled ? kDisabled : kEnabled;
}

inline constexpr char kBlack[] = "black";
inline constexpr char kRed[] = "red";

// The text of a label that keeps its place but says nothing.
inline constexpr char kBlank[] = " ";

inline constexpr int32_t kFullProgress = 100;

// A notice in this module's name.
XmlUINotice newNotice(UiNoticeType type, const char* tag = nullptr);

XmlUICtrl setButtonControl(XmlUINotice& notice, const char* id, TextRef text, Visibility visibility,
                           Availability availability);
void setLabelControl(XmlUINotice& notice, const char* id, TextRef value, Visibility visibility,
                     Availability availability, TextRef color = kBlack);
void setTooltipLabelControl(XmlUINotice& notice, const char* id, TextRef value, TextRef tooltip, Visibility visibility,
                            Availability availability, TextRef color = kBlack);
// Each call also adds the text to the host's message history.
void setHistoryLabelControl(XmlUINotice& notice, const char* id, const std::string& text, Visibility visibility,
                            Availability availability, TextRef color = kBlack);
// The host counts the seconds down by itself.
void setTimerControl(XmlUINotice& notice, const char* id, TextRef seconds, Visibility visibility,
                     Availability availability);
void setTrayStateControl(XmlUINotice& notice, TextRef value);
void setProgressMeterControl(XmlUINotice& notice, const char* id, int32_t value, int32_t upper, Visibility visibility);

// What every popup starts as: its style for an id, a title and a text.
void setMessagePopup(XmlUINotice& notice, PopupStyle style, TextRef title, TextRef body);

// Whether a list in a notice is the whole list, or changes to the rows that the host already has.
enum ListContent { kWholeList, kChangedRows };

XmlUICtrl setListControl(XmlUINotice& notice, UiControlKind kind, const char* id, ListContent content);

// Appends a header, a cell or a title: an element that holds only a label.
void appendLabelled(const XmlNode& parent, const char* element, TextRef label);

// "01:01:01" for 3661; "" for a negative number.
std::string formatSeconds(int64_t seconds);
