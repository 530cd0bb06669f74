#include <windows.h>

#include <userenv.h>
#include <winioctl.h>

#include <gmock/gmock.h>

#include <string_view>
#include <tuple>

#include "build_settings.h"
#include "libcommon/rk_status.h"
#include "libqelcommon/miscutils.h"
#include "support/fake_sessions.h"
#include "support/log_capture.h"
#include "support/test_child.h"
#include "support/time_stamp_swap.h"

namespace {

using testing::ElementsAre;

// Callers know the kinds of volume by these numbers.
static_assert(kVolumeOnUsb == 0);
static_assert(kVolumeBlocked == 1);
static_assert(kVolumeOther == 2);

constexpr char kDestination[] = R"(-dst "C:\a folder\bundle.zip")";

class LaunchAsUser : public testing::Test {
protected:
    const TimeStampSwap timeStamps;
    const TestChild child{"child.exe", kChildByMaker};
    LogCapture log;
};

TEST_F(LaunchAsUser, StartsTheSignedProgramHiddenInTheUsersSession) {
    const struct {
        bool argsAsOne;
        std::vector<std::string> arguments;
    } cases[] = {
        {true, {"-dst", R"(C:\a folder\bundle.zip)"}},
        {false, {"-dst", R"(C:\a)", R"(folder\bundle.zip)"}},
    };
    for (const auto& [argsAsOne, arguments] : cases) {
        const FakeSessions sessions{{{FakeSessions::kConsole, WTSActive, L"user"}}};
        uint32_t pid = 0;
        ASSERT_EQ(LaunchProcessAsUser(child.path(), kDestination, build_settings::kSignerName, &pid, argsAsOne), RK_OK);
        const ChildReport report = child.awaitReport();
        EXPECT_EQ(report.pid, pid);
        EXPECT_EQ(report.showMode, SW_HIDE);
        EXPECT_EQ(report.arguments, arguments);
    }
    EXPECT_THAT(log.messages(RK_WARN),
                ElementsAre("Failed to set required token privileges", "Failed to set required token privileges"))
        << "a test runs as a user";
}

// Windows hands back the new process and its first thread; both are closed by the time the call returns.
// The fixture sees to the rest: the sessions to the user's token, the child to the hold on its file.
TEST_F(LaunchAsUser, GivesBackTheHandlesOfWhatItStarts) {
    const FakeSessions sessions{{{FakeSessions::kConsole, WTSActive, L"user"}}};
    std::vector<HANDLE> held;
    const IMPORT_SWAP(CreateProcessAsUserW) start{[&](auto... arguments) {
        const BOOL result = IMPORT_SWAP(CreateProcessAsUserW)::real(arguments...);
        const PROCESS_INFORMATION* started = std::get<sizeof...(arguments) - 1>(std::tuple{arguments...});
        held = {started->hProcess, started->hThread};
        return result;
    }};
    uint32_t pid = 0;
    ASSERT_EQ(LaunchProcessAsUser(child.path(), "", build_settings::kSignerName, &pid, true), RK_OK);
    ASSERT_EQ(held.size(), 2u);
    for (const HANDLE handle : held) {
        DWORD flags = 0;
        EXPECT_FALSE(GetHandleInformation(handle, &flags)) << "a handle stays open";
    }
    EXPECT_EQ(child.awaitReport().pid, pid);
}

TEST_F(LaunchAsUser, TheVerifiedProgramCannotBeSwappedBeforeItStarts) {
    const FakeSessions sessions{{{FakeSessions::kConsole, WTSActive, L"user"}}};
    bool attacked = false;
    const IMPORT_SWAP(CreateProcessAsUserW)
        start{[&](HANDLE token, const wchar_t* application, wchar_t* line, auto... rest) {
            attacked = true;
            EXPECT_FALSE(CopyFileA(builtFile(kUnsignedChild).c_str(), child.path(), FALSE));
            EXPECT_FALSE(MoveFileA(child.path(), (child.folder() + "\\aside.exe").c_str()));
            return IMPORT_SWAP(CreateProcessAsUserW)::real(token, application, line, rest...);
        }};
    uint32_t pid = 0;
    ASSERT_EQ(LaunchProcessAsUser(child.path(), "", build_settings::kSignerName, &pid, true), RK_OK);
    EXPECT_TRUE(attacked);
    EXPECT_EQ(child.awaitReport().pid, pid);
}

TEST_F(LaunchAsUser, RefusesAnotherSignerBeforeAskingForTheUser) {
    const FakeSessions sessions{{}};
    uint32_t pid = 99;
    EXPECT_EQ(LaunchProcessAsUser(child.path(), "", kOtherSigner, &pid, true), RK_E_CERTIFICATE);
    EXPECT_EQ(LaunchProcessAsUser(nullptr, "", nullptr, &pid, true), RK_FAILED);
    EXPECT_EQ(pid, 99u);
    EXPECT_FALSE(log.has(RK_ALL, "user token"));
}

TEST_F(LaunchAsUser, WithNobodyLoggedOnNoPrivilegeIsTouched) {
    const FakeSessions sessions{{}};
    uint32_t pid = 99;
    EXPECT_EQ(LaunchProcessAsUser(child.path(), "", build_settings::kSignerName, &pid, true), RK_FAILED);
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to get user token"));
    EXPECT_FALSE(log.has(RK_WARN, "privileges"));
    EXPECT_EQ(pid, 99u);
}

TEST_F(LaunchAsUser, NeedsNeitherArgumentsNorAPlaceForTheProcessId) {
    const FakeSessions sessions{{{FakeSessions::kConsole, WTSActive, L"user"}}};
    ASSERT_EQ(LaunchProcessAsUser(child.path(), nullptr, build_settings::kSignerName, nullptr, false), RK_OK);
    EXPECT_THAT(child.awaitReport().arguments, testing::IsEmpty());
}

TEST_F(LaunchAsUser, WithoutAnEnvironmentOrAProcessNothingStarts) {
    const FakeSessions sessions{{{FakeSessions::kConsole, WTSActive, L"user"}}};
    uint32_t pid = 99;
    {
        const IMPORT_SWAP(CreateEnvironmentBlock) noEnvironment{[](auto...) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }};
        EXPECT_EQ(LaunchProcessAsUser(child.path(), "", build_settings::kSignerName, &pid, true), RK_FAILED);
    }
    {
        const IMPORT_SWAP(CreateProcessAsUserW) refused{[](auto...) {
            SetLastError(ERROR_PRIVILEGE_NOT_HELD);
            return FALSE;
        }};
        EXPECT_EQ(LaunchProcessAsUser(child.path(), "", build_settings::kSignerName, &pid, true), RK_FAILED);
    }
    EXPECT_EQ(pid, 99u);
    EXPECT_TRUE(log.has(RK_ERROR, "Failed to create the environment block"));
    EXPECT_TRUE(log.has(RK_ERROR, "Error while calling CreateProcessAsUser 522"));
}

TEST_F(LaunchAsUser, ALineThatDoesNotFitIsNotRunCut) {
    const FakeSessions sessions{{{FakeSessions::kConsole, WTSActive, L"user"}}};
    uint32_t pid = 99;
    const std::string longWord(1024, 'x');
    EXPECT_EQ(LaunchProcessAsUser(child.path(), longWord.c_str(), build_settings::kSignerName, &pid, true), RK_FAILED);
    EXPECT_EQ(LaunchProcessAsUser(child.path(), longWord.c_str(), build_settings::kSignerName, &pid, false), RK_FAILED);
    // Nor is a line of more words than a program may have beside its name, short as they are.
    std::string words;
    for (int i = 0; i < 255; ++i) {
        words += "w ";
    }
    EXPECT_EQ(LaunchProcessAsUser(child.path(), words.c_str(), build_settings::kSignerName, &pid, false), RK_FAILED);
    EXPECT_EQ(pid, 99u);
    EXPECT_EQ(LaunchProcessAsUser(child.path(), words.c_str(), build_settings::kSignerName, &pid, true), RK_OK)
        << "as one argument they fit";
    EXPECT_EQ(child.awaitReport().pid, pid);
}

// The null device stands in for the volume C:, which Windows opens for administrators only and Wine only once
// its mount manager runs. The tests fake what the volume answers, and any device's handle takes the question.
HANDLE openInPlaceOfTheVolume(const wchar_t* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                              DWORD disposition, DWORD flags, HANDLE model) {
    const wchar_t* const opened = std::wstring_view{name} == L"\\\\.\\C:" ? L"\\\\.\\NUL" : name;
    return IMPORT_SWAP(CreateFileW)::real(opened, access, share, security, disposition, flags, model);
}

TEST(UsbStatus, TellsTheBusOfAVolume) {
    const IMPORT_SWAP(CreateFileW) volume{openInPlaceOfTheVolume};
    LogCapture log;
    EXPECT_EQ(GetUSBStatus("Q:"), kVolumeOther);
    EXPECT_TRUE(log.has(RK_WARN, "Error 0x2 while calling CreateFile"));
    log.clear();
    EXPECT_EQ(GetUSBStatus("C:\\long\\name"), kVolumeOther) << "a cut name is never opened";
    EXPECT_THAT(log.messages(), ElementsAre("The drive name C:\\long\\name is too long to be a volume's"));

    const struct {
        BOOL answered;
        STORAGE_BUS_TYPE bus;
        int32_t status;
        std::vector<std::string> records;
    } cases[] = {
        {TRUE, BusTypeUsb, kVolumeOnUsb, {"USB device found at C:"}},
        // Any other bus is another kind of volume: the unknown one, and those on either side of USB.
        {TRUE, BusTypeUnknown, kVolumeOther, {}},
        {TRUE, BusTypeFibre, kVolumeOther, {}},
        {TRUE, BusTypeRAID, kVolumeOther, {}},
        {FALSE, BusTypeUsb, kVolumeOther, {"Error 0x1 while calling DeviceIoControl for Drive C: "}},
    };
    for (const auto& [answered, bus, status, records] : cases) {
        const IMPORT_SWAP(DeviceIoControl)
            query{[&](HANDLE, DWORD code, void*, DWORD, void* out, DWORD size, DWORD*, auto) {
                EXPECT_EQ(code, IOCTL_STORAGE_QUERY_PROPERTY);
                EXPECT_GE(size, sizeof(STORAGE_DEVICE_DESCRIPTOR));
                static_cast<STORAGE_DEVICE_DESCRIPTOR*>(out)->BusType = bus;
                SetLastError(ERROR_INVALID_FUNCTION);
                return answered;
            }};
        log.clear();
        EXPECT_EQ(GetUSBStatus("C:"), status) << bus;
        EXPECT_EQ(log.messages(RK_ERROR | RK_WARN | RK_INFO), records) << bus;
    }
}

// A volume that cannot be read may still be written, and then its bus is asked.
TEST(UsbStatus, OnlyAVolumeThatRefusesBothWaysIsBlocked) {
    const IMPORT_SWAP(DeviceIoControl) onUsb{[](HANDLE, DWORD, void*, DWORD, void* out, auto...) {
        static_cast<STORAGE_DEVICE_DESCRIPTOR*>(out)->BusType = BusTypeUsb;
        return TRUE;
    }};
    for (const bool writable : {false, true}) {
        const LogCapture log;
        std::vector<DWORD> asked;
        const IMPORT_SWAP(CreateFileW) denied{[&](const wchar_t* name, DWORD access, auto... rest) {
            asked.push_back(access);
            if (writable && access == GENERIC_WRITE) {
                return openInPlaceOfTheVolume(name, access, rest...);
            }
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }};
        EXPECT_EQ(GetUSBStatus("C:"), writable ? kVolumeOnUsb : kVolumeBlocked);
        EXPECT_THAT(asked, ElementsAre(GENERIC_READ, GENERIC_WRITE));
        EXPECT_EQ(log.has(RK_WARN, "Found a blocked volume at C: "), !writable);
    }
}

}  // namespace
