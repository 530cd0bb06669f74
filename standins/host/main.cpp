// A console in place of the VPN client's user interface.
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "english.h"
#include "libcommon/scoped.h"
#include "screen.h"
#include "veltrapass/plugin.h"

namespace {

constexpr char kUsage[] =
    "usage: host [--web-agent] [--raw] [--dll PATH]\n"
    "Loads the plug-in and prints what a user would see (--raw: the notices). Presses each button whose id is\n"
    "on its standard input, once it is offered. Exits with 0 when the assessment ends compliant.\n";

// These are the exit codes of the process. An assessment that ends without a result also counts as
// kNotCompliant.
enum ExitCode { kCompliant = 0, kNotCompliant = 1, kCannotRun = 2 };

// How long the plug-in may stay silent once the input has ended.
constexpr std::chrono::seconds kPatience{60};

struct Options {
    uint32_t launchMode = kLaunchModeAgent;
    bool raw = false;
    std::string dll = "vtzemshim.dll";
};

// Joins three flows: notices from the plug-in, words from the input thread and the loop in run
// that presses buttons. m_mutex guards the screen, the wanted words and the end-of-input flag, and
// m_changed wakes run after each change.
class Console final : public PresentationHost {
public:
    explicit Console(bool raw) : m_screen(raw) {}

    int32_t DeliverNotice(uint32_t /*cookie*/, const char* noticeXml) override {
        // Takes m_mutex, which is not recursive, so no thread may call into the plug-in while
        // holding it if the plug-in could deliver a notice from that call.
        change([&] { m_screen.apply(noticeXml); });
        return kResultOk;
    }

    void PluginDetached(uint32_t /*cookie*/) override {}

    // Reads the handle itself: the runtime's stream would still be locked when the process exits.
    void readInput() {
        std::string word;
        char c = 0;
        DWORD count = 0;
        for (bool more = true; more;) {
            // End of input and a read error both clear more. That last turn still reaches the
            // branch below, so a final word without a line break after it is not lost.
            more = ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &count, nullptr) && count == 1;
            if (more && c > ' ') {
                word += c;
            } else if (!word.empty()) {
                // The exchange moves the word out and leaves it empty for the next one. Several
                // separators in a row therefore add no empty words.
                change([&] { m_wanted.push_back(std::exchange(word, "")); });
            }
        }
        change([&] { m_inputEnded = true; });
    }

    ExitCode run(IPresentationPlugin& plugin) {
        std::unique_lock lock{m_mutex};
        // The screen's state is read under the lock, which run holds except while it waits or
        // sends an event.
        while (m_screen.state() != "Good" && m_screen.state() != "NonCompliant" && m_screen.state() != "Error") {
            if (const std::optional<std::string> event = nextPress()) {
                // The plug-in answers with notices, on this thread.
                lock.unlock();
                plugin.EventNotification(event->c_str());
                lock.lock();
            } else if (m_changed.wait_for(lock, kPatience) == std::cv_status::timeout && m_inputEnded) {
                // Reached when kPatience has passed without a change and no more input can come.
                // While the input is still open, a timeout only starts another wait, and so does a
                // change.
                std::fputs("host: the input has ended and the assessment has no result\n", stderr);
                break;
            }
        }
        return m_screen.state() == "Good" ? kCompliant : kNotCompliant;
    }

private:
    // All writes to the shared members from other threads go through here. The flush makes the
    // printed lines visible at once, even when the output is a pipe.
    template <typename Change>
    void change(Change apply) {
        const std::lock_guard lock{m_mutex};
        apply();
        std::fflush(stdout);
        m_changed.notify_all();
    }

    // The caller must hold m_mutex. Words whose button is not offered yet stay in the list without
    // blocking later ones: with "a" and "b" wanted and only "b" offered, "b" is pressed and "a"
    // waits.
    std::optional<std::string> nextPress() {
        for (auto id = m_wanted.begin(); id != m_wanted.end(); ++id) {
            if (std::optional<std::string> event = m_screen.press(*id)) {
                // Erasing invalidates the iterator, so the function must return without advancing
                // it.
                m_wanted.erase(id);
                return event;
            }
        }
        return std::nullopt;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Screen m_screen;
    std::list<std::string> m_wanted;
    bool m_inputEnded = false;
};

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--web-agent") {
            options.launchMode = kLaunchModeWebAgent;
        } else if (option == "--raw") {
            options.raw = true;
        } else if (option == "--dll" && i + 1 < argc) {
            // Takes the following argument as the path and skips it in the loop. A --dll with
            // nothing after it fails the condition above and is reported as a bad option.
            options.dll = argv[++i];
        } else {
            std::fprintf(stderr, "host: bad option %s\n%s", argv[i], kUsage);
            return std::nullopt;
        }
    }
    return options;
}

ExitCode runPlugin(IPresentationPlugin& plugin, const Options& options) {
    // Never deleted: its input thread may still be waiting when the process exits.
    auto* const console = new Console{options.raw};
    EnglishStrings strings;
    plugin.Register("posture", 1, console, &strings);
    // Covers the failed start as well as the normal end. It is declared after strings and so runs
    // before strings is destroyed, while the registered table still exists.
    const ScopeExit unregister{[&] { plugin.Unregister(); }};
    plugin.SetLaunchMode(options.launchMode);
    if (const int32_t result = plugin.Start(); result != kResultOk) {
        std::fprintf(stderr, "host: the plug-in did not start (%d)\n", result);
        return kCannotRun;
    }
    // Started only once the plug-in runs, and detached because ReadFile may block with no end,
    // which would make a join hang.
    std::thread{&Console::readInput, console}.detach();
    const ExitCode outcome = console->run(plugin);
    plugin.Stop(0);
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        return kCannotRun;
    }
    // Declared before disposal, so the library is still loaded when dispose runs its code at the
    // end of main.
    const UniqueModule dll{LoadLibraryA(options->dll.c_str())};
    if (!dll) {
        std::fprintf(stderr, "host: cannot load %s (Windows error %lu)\n", options->dll.c_str(), GetLastError());
        return kCannotRun;
    }
    const auto create = functionCast<decltype(&CreatePlugin)>(GetProcAddress(dll.get(), "CreatePlugin"));
    const auto dispose = functionCast<decltype(&DisposePlugin)>(GetProcAddress(dll.get(), "DisposePlugin"));
    // The plug-in is created only if it can also be disposed of: when either export is absent,
    // create is not called.
    Plugin* const plugin = create != nullptr && dispose != nullptr ? create(kPresentationInterfaceId) : nullptr;
    if (plugin == nullptr) {
        std::fprintf(stderr, "host: %s is not a presentation plug-in\n", options->dll.c_str());
        return kCannotRun;
    }
    const ScopeExit disposal{[&] { dispose(plugin); }};
    // The cast relies on the interface id passed to create above; the two must change together.
    return runPlugin(*static_cast<IPresentationPlugin*>(plugin), *options);
}
