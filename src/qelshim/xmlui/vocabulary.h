// The numbered words of the UI protocol. The tables are constant, so any thread may use them.
#pragma once

#include <cstdint>
#include <string_view>

enum class UiControlKind : int32_t {
    Label,
    Button,
    AutoSizeButton,
    CheckBox,
    ComboBox,
    Popup,
    TextBox,
    PasswordBox,
    TextArea,
    RadioGroup,
    MenuItem,
    TrayState,
    ProgressMeter,
    CloseButton,
    OutlineListBox,
    ListBox,
    Timer,
    WebBrowser,
    SecondWebBrowser,  // Has the name of the first, and so is read back as the first.
    None,
};

enum class UiNoticeState : int32_t { Error, Attention, NonCompliant, Transition, Neutral, Trusted, Good };

enum class UiNoticeType : int32_t { Setup, Popup, Update, Quit, ApiLog, RefreshUi, None };

enum class UiEventKind : int32_t { OnPress, OnSelect, OnDoubleClick, OnPressEnter, OnOK, OnCancel, OnClose, OnError };

// "" for a number that has no name.
const char* nameOf(UiControlKind kind);
const char* nameOf(UiNoticeState state);
const char* nameOf(UiNoticeType type);
const char* nameOf(UiEventKind event);

// The attribute that names the control whose state the host sends along with the event.
const char* idAttributeOf(UiEventKind event);

// None for an unknown name.
UiControlKind controlKindNamed(std::string_view name);
UiNoticeType noticeTypeNamed(std::string_view name);
