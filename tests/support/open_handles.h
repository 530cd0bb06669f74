#pragma once

#include <functional>

// How many handles the process has open, sockets included. Wine's GetProcessHandleCount always says 0.
int countOpenHandles();

// How many handles each round leaves open, over many rounds. The few that the system opens only once,
// whenever it first needs them, do not count.
int handlesLostBy(const std::function<void()>& round);
