#pragma once

#include <gmock/gmock.h>

#include <optional>

#include "loaded_plugin.h"
#include "qelshim/ipcmsg/message_types.h"
#include "qelshim/ipcmsg/records.h"
#include "support/bytes.h"
#include "support/config_file.h"
#include "support/fake_agent.h"
#include "support/fake_host.h"
#include "support/wait.h"

// The DLL between a host and an agent that the test plays.
class EndToEndTest : public testing::Test {
protected:
    void start(uint32_t launchMode = kLaunchModeAgent) {
        host.registerWith(*plugin);
        plugin->SetLaunchMode(launchMode);
        agent.emplace(agentPortFor(launchMode));
        ASSERT_EQ(plugin->Start(), kResultOk);
        acceptPlugin();
    }

    void acceptPlugin() {
        agent->accept();
        EXPECT_EQ(agent->nextPacket(), (AgentPacket{MSG_US_NEW_CONNECTION, bytes("5c 21 05000000") + "en-us"}));
    }

    // Packets are handled in order, so all earlier ones are done when this one shows.
    [[nodiscard]] bool catchUp() {
        const std::string mark = "mark " + std::to_string(++m_marks) + ".";
        agent->send(MSG_SU_STEP_STATUS, StepStatusMsg{.Status = 16, .Description1 = mark});
        return host.waitFor("<timer id='qel_grace_period_timer' value='" + mark);
    }

    const PluginDll dll;
    ConfigFile config{dll.module()};
    FakeHost host;
    std::optional<FakeAgent> agent;
    PluginDll::Owner plugin = dll.create();

private:
    int m_marks = 0;
};
